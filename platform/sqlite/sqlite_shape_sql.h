// The SQL a reshaped SQLite result is read with: the conditions of a filter, and the order
// of a sort or a grouping with the condition "beyond this row" that reads next to a row by
// its values (keyset reading), never by passing over the rows before it.
//
// An order is a list of terms, each an SQL expression and a direction, whose values tell
// every row apart (its last terms are a key). SQLite puts nulls before every value going up
// and after every value going down, and "beyond" follows it: for a term read going up, the
// rows beyond a value v are those above it ("> v"), and beyond a null every value ("IS NOT
// NULL"); going down, those below v or null ("< v OR IS NULL"), and beyond a null nothing.
// A row lies beyond another when its first term that differs lies beyond. The SQL depends on
// which values are null, so each pattern of nulls is a statement of its own. Pure text work
// and binding; nothing here fails but the binding's own codes.
#ifndef CLIENTES_PLATFORM_SQLITE_SQLITE_SHAPE_SQL_H_
#define CLIENTES_PLATFORM_SQLITE_SQLITE_SHAPE_SQL_H_

#include <sqlite3.h>

#include <string>
#include <vector>

#include "platform/data/database.h"

namespace clientes {

struct OrderTerm {
  std::string expression;
  bool descending = false;
};

// "e1, e2 DESC, ..." for reading in the order (forward) or against it (backward).
std::string OrderClause(const std::vector<OrderTerm>& terms, Direction direction);

// The condition that a row lies beyond the row whose terms have `values`, in `direction`
// (its own values too, with `include`). A non-null values[i] is parameter first_parameter + i
// (BindBeyond binds them); a null one is written into the SQL.
std::string BeyondCondition(const std::vector<OrderTerm>& terms,
                            const std::vector<FieldValue>& values, Direction direction,
                            bool include, int first_parameter);
void BindBeyond(sqlite3_stmt* statement, const std::vector<FieldValue>& values,
                int first_parameter);
// Which of `values` are null, as a number (bit i for values[i]): what BeyondCondition's text
// depends on besides its other arguments.
uint64_t NullPattern(const std::vector<FieldValue>& values);

// The condition that a row's terms have `values` (nulls equal), with parameters as above.
std::string SameValues(const std::vector<OrderTerm>& terms, const std::vector<FieldValue>& values,
                       int first_parameter);

// A filter's conditions in SQL over the columns as SQL names them: the text (empty for no
// condition) and the values of its parameters, numbered from kConditionParameter on. The
// user's text and the values always go as parameters; a kEngine condition is the user's SQL
// itself, on lines of its own within parentheses.
struct SqlConditions {
  std::string sql;
  std::vector<FieldValue> values;
};
inline constexpr int kConditionParameter = 900;
SqlConditions ConditionsSql(const std::vector<RowCondition>& conditions,
                            const std::vector<std::string>& columns,
                            const std::vector<ColumnInfo>& kinds);
void BindConditions(sqlite3_stmt* statement, const SqlConditions& conditions);

// "WHERE a AND b" of the parts that are not empty, or "".
std::string WhereClause(const std::vector<std::string>& parts);

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_SQLITE_SQLITE_SHAPE_SQL_H_

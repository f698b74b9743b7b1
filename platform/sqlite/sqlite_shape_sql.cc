/*
 * Builds the SQL text that orders rows, resumes reading next to a given row and filters, and binds
 * the values that text refers to. Values stay out of the text as numbered parameters, so each
 * binding function must get the same values and first number as the text it serves. Nulls are
 * written into the text instead, so the text changes with which values are null. A condition in
 * SQL is the exception: it is copied in as it stands.
 */
#include "platform/sqlite/sqlite_shape_sql.h"

#include "platform/sqlite/sqlite_text_search.h"
#include "platform/sqlite/sqlite_values.h"

namespace clientes {
namespace {

// Whether term i is read going up in `direction`.
bool GoingUp(const OrderTerm& term, Direction direction) {
  // Reading backward flips each term: a descending term read backward goes up.
  return term.descending == (direction == Direction::kBackward);
}

bool IsNull(const FieldValue& value) { return std::holds_alternative<std::monostate>(value); }

std::string Parameter(int number) { return "?" + std::to_string(number); }

// In SQL "= NULL" matches no row, so a null is tested with IS NULL and its parameter number goes
// unused.
std::string Equal(const OrderTerm& term, const FieldValue& value, int parameter) {
  return IsNull(value) ? term.expression + " IS NULL"
                       : term.expression + " = " + Parameter(parameter);
}

}  // namespace

std::string OrderClause(const std::vector<OrderTerm>& terms, Direction direction) {
  std::string clause;
  for (const OrderTerm& term : terms) {
    if (!clause.empty()) clause += ", ";
    clause += term.expression + (GoingUp(term, direction) ? "" : " DESC");
  }
  return clause;
}

// One alternative per term: all earlier terms equal, this one beyond. SQLite sorts nulls below
// every value, so going up from a null reaches any non-null, and going down from a value reaches
// smaller ones and nulls. For a, b ascending, values ('x', null), forward, first parameter 1: ((a
// > ?1) OR (a = ?1 AND b IS NOT NULL)).
std::string BeyondCondition(const std::vector<OrderTerm>& terms,
                            const std::vector<FieldValue>& values, Direction direction,
                            bool include, int first_parameter) {
  std::string any;
  std::string same;  // the terms before i all equal
  const auto add = [&any, &same](const std::string& part) {
    if (!any.empty()) any += " OR ";
    any += "(" + (same.empty() ? part : same + " AND " + part) + ")";
  };
  for (size_t i = 0; i < terms.size(); ++i) {
    const OrderTerm& term = terms[i];
    const int parameter = first_parameter + static_cast<int>(i);
    if (GoingUp(term, direction)) {
      // Going down from a null nothing lies beyond, so that case adds no alternative.
      add(IsNull(values[i]) ? term.expression + " IS NOT NULL"
                            : term.expression + " > " + Parameter(parameter));
    } else if (!IsNull(values[i])) {
      add("(" + term.expression + " < " + Parameter(parameter) + " OR " + term.expression +
          " IS NULL)");
    }
    same += (same.empty() ? "" : " AND ") + Equal(term, values[i], parameter);
  }
  if (include && !same.empty()) any += (any.empty() ? "(" : " OR (") + same + ")";
  // With no alternative left, "0" matches no row.
  return any.empty() ? "0" : "(" + any + ")";
}

void BindBeyond(sqlite3_stmt* statement, const std::vector<FieldValue>& values,
                int first_parameter) {
  for (size_t i = 0; i < values.size(); ++i) {
    // A null has no parameter in the text, but later values keep their numbers by position.
    if (!IsNull(values[i])) {
      BindRawSqliteValue(statement, first_parameter + static_cast<int>(i), values[i]);
    }
  }
}

// Bit i is set when value i is null: (null, 5, null) gives 5. Values past the 64th are not
// recorded.
uint64_t NullPattern(const std::vector<FieldValue>& values) {
  uint64_t pattern = 0;
  for (size_t i = 0; i < values.size() && i < 64; ++i) {
    if (IsNull(values[i])) pattern |= uint64_t{1} << i;
  }
  return pattern;
}

std::string SameValues(const std::vector<OrderTerm>& terms, const std::vector<FieldValue>& values,
                       int first_parameter) {
  std::string same;
  for (size_t i = 0; i < terms.size(); ++i) {
    same += (same.empty() ? "" : " AND ") +
            Equal(terms[i], values[i], first_parameter + static_cast<int>(i));
  }
  return same.empty() ? "1" : same;
}

SqlConditions ConditionsSql(const std::vector<RowCondition>& conditions,
                            const std::vector<std::string>& columns,
                            const std::vector<ColumnInfo>& kinds) {
  SqlConditions sql;
  for (const RowCondition& condition : conditions) {
    // Numbered by values so far, not by condition, since a condition in SQL adds none.
    const std::string next = Parameter(kConditionParameter + static_cast<int>(sql.values.size()));
    std::string part;
    switch (condition.kind) {
      case RowCondition::Kind::kHolds: {
        // As FindRow looks for a text.
        part = HoldsTextCall(columns[condition.column],
                             kConditionParameter + static_cast<int>(sql.values.size()),
                             kinds[condition.column].kind);
        sql.values.emplace_back(condition.text);
        break;
      }
      case RowCondition::Kind::kEquals:
        // IS, unlike =, lets a null equal a null.
        part = columns[condition.column] + " IS " + next;
        sql.values.push_back(condition.value);
        break;
      case RowCondition::Kind::kEngine:
        // Lines of its own, so that a comment that ends it ends before the parenthesis.
        part = "\n" + condition.text + "\n";
        break;
    }
    // The parentheses keep an OR inside one condition from escaping the AND.
    sql.sql += (sql.sql.empty() ? "(" : " AND (") + part + ")";
  }
  return sql;
}

void BindConditions(sqlite3_stmt* statement, const SqlConditions& conditions) {
  for (size_t i = 0; i < conditions.values.size(); ++i) {
    BindRawSqliteValue(statement, kConditionParameter + static_cast<int>(i), conditions.values[i]);
  }
}

// Parts are joined as they are, so one with an outer OR must bring its own parentheses.
std::string WhereClause(const std::vector<std::string>& parts) {
  std::string where;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    where += (where.empty() ? " WHERE " : " AND ") + part;
  }
  return where;
}

}  // namespace clientes

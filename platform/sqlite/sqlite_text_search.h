// The search of a record set's Find inside SQLite: the SQL function
// clientes_holds_text(field, text, kind), registered on a connection, answers whether a
// field's text holds the text as find_text.h says (case folded as Unicode folds it, which
// SQLite's LIKE does for A to Z only), the field read as the column's kind (a FieldKind
// number) and its text the one tabla shows for it, not SQLite's own (a real in its shortest
// form, a logical as T or F, ...). The text is a bound parameter of the statement, folded
// once for all its rows; a null or binary field holds nothing.
#ifndef CLIENTES_PLATFORM_ADO_SQLITE_TEXT_SEARCH_H_
#define CLIENTES_PLATFORM_ADO_SQLITE_TEXT_SEARCH_H_

#include <sqlite3.h>

#include <string>

#include "platform/data/field_value.h"
#include "platform/data/find_text.h"

namespace clientes {

inline constexpr const char* kHoldsTextFunction = "clientes_holds_text";

// Registers the function on `db`; answers SQLite's code.
int RegisterTextSearch(sqlite3* db);

// The function's call on `column`, the text given by parameter `text_parameter`, for a column
// of `kind`.
std::string HoldsTextCall(const std::string& column, int text_parameter, FieldKind kind);

// Whether column i of the statement's current row, read as `kind`, holds the search's text,
// as the function answers it.
bool ColumnHoldsText(const TextSearch& search, sqlite3_stmt* statement, int i, FieldKind kind);

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_ADO_SQLITE_TEXT_SEARCH_H_

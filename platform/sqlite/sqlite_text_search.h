// The search of a record set's Find inside SQLite: the SQL function
// clientes_holds_text(field, text), registered on a connection, answers whether a field's
// text holds the text as find_text.h says (case folded as Unicode folds it, which SQLite's
// LIKE does for A to Z only). The text is a bound parameter of the statement, folded once
// for all its rows; a null or binary field holds nothing.
#ifndef CLIENTES_PLATFORM_ADO_SQLITE_TEXT_SEARCH_H_
#define CLIENTES_PLATFORM_ADO_SQLITE_TEXT_SEARCH_H_

#include <sqlite3.h>

namespace clientes {

inline constexpr const char* kHoldsTextFunction = "clientes_holds_text";

// Registers the function on `db`; answers SQLite's code.
int RegisterTextSearch(sqlite3* db);

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_ADO_SQLITE_TEXT_SEARCH_H_

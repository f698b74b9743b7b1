// Recognises the one query form every engine answers the same way: "SELECT * FROM table".
//
// The table may be a bare name (letters, digits, "_" and any non-ASCII character) or quoted
// as [name], "name" or `name`; keywords are matched without regard to case, blanks may be
// any white space and one trailing ";" is allowed. Anything else is not recognised. Pure text
// work; nothing here can fail.
#ifndef CLIENTES_PLATFORM_DATA_QUERY_TEXT_H_
#define CLIENTES_PLATFORM_DATA_QUERY_TEXT_H_

#include <optional>
#include <string>
#include <string_view>

namespace clientes {

// The table name of a "SELECT * FROM table" query, unquoted; none for any other text.
std::optional<std::string> WholeTableQuery(std::string_view query);

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_DATA_QUERY_TEXT_H_

// What a search of the records looks for: a field that shows a text. A field shows a text
// when its own text holds it, letters A to Z without regard to case (as SQLite's LIKE
// compares them) and every other character as itself. A field's own text is a text's
// characters, a number in decimal (as short as it is exact), a date as "yyyy-mm-dd" with
// " hh:mm:ss" after it when it has a time of day, a logical as 1 or 0; a null field and a
// binary value show nothing.
//
// Plain functions of their arguments; nothing here fails.
#ifndef CLIENTES_PLATFORM_DATA_FIND_TEXT_H_
#define CLIENTES_PLATFORM_DATA_FIND_TEXT_H_

#include <optional>
#include <string>
#include <string_view>

#include "platform/data/field_value.h"

namespace clientes {

// Whether `field_text` holds `text` (UTF-8 both) by the rule above.
bool HoldsText(std::string_view field_text, std::string_view text);

// A field's own text; none for a null or binary value.
std::optional<std::string> OwnText(const FieldValue& value);

// The pattern of SQLite's LIKE that matches a text holding `text`, for "LIKE ? ESCAPE '\'":
// "%", the text with "%", "_" and "\" escaped, "%".
std::string HoldsTextPattern(std::string_view text);

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_DATA_FIND_TEXT_H_

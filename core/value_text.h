// The text of values: what cells, reports and logs show for numbers, dates, logicals and
// strings, and the display length the browse lays columns out by.
#ifndef CLIENTES_CORE_VALUE_TEXT_H_
#define CLIENTES_CORE_VALUE_TEXT_H_

#include <optional>
#include <string>
#include <string_view>

#include "core/value.h"

namespace clientes {

// The kind letter of a value ("C", "N", "U", ...).
char ValType(const Value& v) noexcept;

// Number text. Width and decimals are the number's own unless given: a width replaces it
// (below 1 counts as 10) and sets decimals to 0; decimals below 0 count as 0, above 0 take
// decimals + 1 off the width. Rounded half away from zero on 16 significant digits (an
// integer, and a number made from an exact decimal, on all of its digits); asterisks when the
// integer digits do not fit; "" for width 0.
// REQUIRES: n is a number.
std::string Str(const Value& n, std::optional<int> width = std::nullopt,
                std::optional<int> decimals = std::nullopt);

// Date text in the date format setting; blanks in every digit place for the empty date.
// A value that is not a date raises BASE/1118 "DTOC" (substitutable; a string substitute
// is the result, anything else gives "").
std::string DToC(const Value& date);

// Date text of a date in a given format (the engine behind DToC).
std::string DateText(const Date& date, std::string_view format);

// Display text with picture "" (or nil) or "@D". Nil, arrays, objects, callbacks, hashes
// and pointers raise BASE/1 sub-code 1122 "TRANSFORM" with Args {value, picture},
// substitutable: a string substitute is used as the text, anything else gives "".
std::string Transform(const Value& v, const Value& picture);

// The text followed (PadR) or preceded (PadL) by blanks up to n characters; a longer text is cut to
// its first n characters, for both. n below 0 counts as 0.
std::string PadR(std::string_view text, int n);
std::string PadL(std::string_view text, int n);

// Display length: "L" 1; "N", "C", "D" the length of their text (through Transform when the
// picture is a non-empty text); any other kind 0. A kind that is not a string means the
// value's own kind.
int LenVal(const Value& v, const Value& kind, const Value& picture);

// The text of one value as error reports show arguments: "NIL", the string, the date as
// YYYYMMDD, ".T."/".F.", the number right-aligned in its width, "{ Array of n Items }",
// "{|| Block }", "{ CLASS Object }", a pointer in hex, "{ Hash of n Items }".
std::string CStr(const Value& v);

// Civil date <-> day number (a Julian day number; 0 stays the empty date).
int64_t DayNumber(int year, int month, int day) noexcept;
void CivilDate(int64_t day_number, int& year, int& month, int& day) noexcept;

}  // namespace clientes

#endif  // CLIENTES_CORE_VALUE_TEXT_H_

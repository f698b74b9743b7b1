// How tabla shows a field of any table: the width of its column, which comes from the
// field's type and declared size and grows with the numbers it has to show, the text its
// column gives the browse for a record, the name of its type, and the whole value for the
// value box.
//
// Types are ADO data-type numbers (Field.Type). A cell shows what the field holds, never
// something it could be taken for:
// - a text as it is, every character as the terminal shows it (widths in screen cells), a
//   control character as its visible picture (a NUL as "␀", a line feed as "␊"), cut to its
//   column with "…" at its end;
// - a number right-aligned and whole: an integer in all its digits, a floating value in the
//   shortest form that reads back as the same number (a currency with at least 2 decimals),
//   in fixed notation where that fits the column and in scientific notation where it does
//   not ("5e-324", "1e+300"); the column widens to a number that fits neither way (asterisks
//   only past kMaxNumberWidth);
// - a date as yyyy-mm-dd, with hh:mm:ss after it when it has a time of day;
// - a logical as T or F;
// - binary data as x'...' with its bytes in hex, cut with "…" like a text;
// - a null as a dim "⌀" (VisiData's mark), so that it differs from an empty text.
// Values are program values as the automation bridge gives them (text in UTF-8). Nothing
// here fails.
#ifndef CLIENTES_TABLA_FIELD_DISPLAY_H_
#define CLIENTES_TABLA_FIELD_DISPLAY_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "core/value.h"

namespace clientes::tabla {

inline constexpr int kMaxTextWidth = 40;
// The widest a column grows to show a number whole.
inline constexpr int kMaxNumberWidth = 40;
// The most characters of a text a cell is given: a column of kMaxTextWidth cells shows
// fewer, the rest tells it whether the text goes on past what it shows.
inline constexpr int kCellCharacters = 4 * kMaxTextWidth + 1;

// ADO data-type numbers tabla tells apart.
namespace ado {
inline constexpr int kSmallInt = 2, kInteger = 3, kSingle = 4, kDouble = 5, kCurrency = 6,
                     kDate = 7, kBoolean = 11, kVariant = 12, kUnsignedTinyInt = 17, kBigInt = 20,
                     kGuid = 72, kNumeric = 131, kVarWChar = 202, kLongVarWChar = 203,
                     kVarBinary = 204, kLongVarBinary = 205;
}  // namespace ado

// The column's width for a field of `type` declared `defined_size` long named `name`: the
// type's width, at least as wide as the name (up to kMaxTextWidth), in screen cells.
int ColumnWidth(int type, int64_t defined_size, std::string_view name);

// What the column of `width` gives the browse for the field's value `value`: a text of at
// most `width` cells, aligned in them (a number that needs a wider column as asterisks).
// A mark that stands for no value (a null) is told apart by IsMark.
Value CellValue(const Value& value, int type, int width);

// The width a column needs to show `value` whole: for a number, its shortest text (at most
// kMaxNumberWidth); 0 for the rest, which a column cuts.
int NeededWidth(const Value& value, int type);

// Whether a cell's text is a mark rather than the value's own text (drawn dim).
bool IsMark(const Value& cell);

// A name or other text as one line of at most `width` cells: control characters as their
// pictures, cut with "…" at its end.
std::string FittedText(std::string_view text, int width);

// "Text (50)", "Long Integer", "Date/Time", ...
std::string TypeName(int type, int64_t defined_size);

// The whole value of a field of `type` that is not binary data, as the value box shows it.
std::string WholeValueText(const Value& value, int type = ado::kVariant);

// A text with every control character but the line feed (and a carriage return before it)
// as its visible picture, as the value box shows a text.
std::string WithVisibleControls(std::string_view text);

// The text of a date (yyyy-mm-dd, and hh:mm:ss when it has a time of day).
std::string DateTimeText(const Date& date);

// A server's estimate of a number of records, as the list of tables shows it: "~" and the
// number to two figures, with K, M or G for thousands, millions or milliards ("~1.2M").
std::string EstimateText(int64_t rows);

// Bytes as hex digits, two a byte.
std::string HexDigits(std::string_view bytes);

}  // namespace clientes::tabla

#endif  // CLIENTES_TABLA_FIELD_DISPLAY_H_

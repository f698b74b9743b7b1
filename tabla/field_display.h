// How tabla shows a field of any table: the widths its type and declared size allow its
// column (column_widths.h chooses among them from the values shown), the text its column
// gives the browse for a record, the cells that text takes whole, the name of its type, and
// the whole value for the value box.
//
// Types are ADO data-type numbers (Field.DeclaredType: kVariant for a field of no declared
// type, whatever it holds). A cell shows what the field holds, never
// something it could be taken for:
// - a text as it is, every character as the terminal shows it (widths in screen cells), a
//   control character as its visible picture (a NUL as "␀", a line feed as "␊"), cut to its
//   column with "…" at its end;
// - a number right-aligned and whole: an integer in all its digits, a decimal in all of
//   its own, a floating value in the shortest form that reads back as the same number, plain
//   where that takes at most 20 characters and in scientific notation where it does not
//   ("5e-324", "1e+300"), whatever the column's width, so that a search finds the text the
//   cell shows (platform/data/find_text.h writes both); a currency with at least 2 decimals,
//   a real in a field of no declared type with its point ("4.0"); the column widens to a
//   number it cannot show (asterisks only past kMaxNumberWidth);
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
// The widest a cell is ever drawn, whatever its field holds.
inline constexpr int kWidestCell = 512;
// The widest a column grows to show a number whole.
inline constexpr int kMaxNumberWidth = 40;
// The most characters of a text a cell is given: a column of kWidestCell cells shows fewer,
// the rest tells it whether the text goes on past what it shows.
inline constexpr int kCellCharacters = 4 * kWidestCell + 1;

// ADO data-type numbers tabla tells apart.
namespace ado {
inline constexpr int kSmallInt = 2, kInteger = 3, kSingle = 4, kDouble = 5, kCurrency = 6,
                     kDate = 7, kBoolean = 11, kVariant = 12, kUnsignedTinyInt = 17, kBigInt = 20,
                     kGuid = 72, kNumeric = 131, kVarWChar = 202, kLongVarWChar = 203,
                     kVarBinary = 204, kLongVarBinary = 205;
}  // namespace ado

// The most cells a field of `type` declared `defined_size` long can show: its type's width,
// a text's declared characters, twice a binary field's declared bytes; kWidestCell for a
// field of no declared size.
int TypeWidth(int type, int64_t defined_size);

// The widest column a field of `type` declared `defined_size` long named `name` takes
// without asking: the type's width, at least as wide as the name, both up to kMaxTextWidth,
// in screen cells.
int ColumnWidth(int type, int64_t defined_size, std::string_view name);

// What the column of `width` gives the browse for the field's value `value`: a text of at
// most `width` cells, aligned in them (a number that needs a wider column as asterisks).
// A mark that stands for no value (a null) is told apart by IsMark.
Value CellValue(const Value& value, int type, int width);

// The cells the cell of `value` takes when its column shows it whole: a number in its
// shortest form (at most kMaxNumberWidth), a text's cells with its control characters as
// pictures, binary data as x'...', a date's text, one for a logical or a null's mark; at
// most kWidestCell.
int NeededWidth(const Value& value, int type);

// Whether the cell of `value` shows a number, which a column shows whole or as asterisks
// rather than cut: a number, or a decimal's exact text in a field of a numeric type.
bool ShowsNumber(const Value& value, int type);

// Whether a cell's text is a mark rather than the value's own text (drawn dim).
bool IsMark(const Value& cell);

// A name or other text as one line of at most `width` cells: control characters as their
// pictures, cut with "…" at its end.
std::string FittedText(std::string_view text, int width);

// "Text (50)", "Long Integer", "Date/Time", ...
std::string TypeName(int type, int64_t defined_size);

// The whole value of a field of `type` that is not binary data, as the value box shows it (a
// null as "⌀ NULL (no value)", which the box draws dim).
std::string WholeValueText(const Value& value, int type = ado::kVariant);

// A text with every control character but the line feed (and a carriage return before it)
// as its visible picture, as the value box shows a text.
std::string WithVisibleControls(std::string_view text);

// The text of a date (yyyy-mm-dd, and hh:mm:ss when it has a time of day).
std::string DateTimeText(const Date& date);

// A server's estimate of a number of records, as the list of tables shows it: "~" and the
// number to two figures, with K, M or G for thousands, millions or milliards ("~1.2M").
std::string EstimateText(int64_t rows);

// A size in bytes: "1 byte", "0 bytes", "16 bytes".
std::string ByteCountText(int64_t bytes);

// Bytes as hex digits, two a byte.
std::string HexDigits(std::string_view bytes);

}  // namespace clientes::tabla

#endif  // CLIENTES_TABLA_FIELD_DISPLAY_H_

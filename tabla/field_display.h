// How tabla shows a field of any table: the widths its type and declared size allow its
// column (column_widths.h chooses among them from the values shown), the value its column
// gives the browse for a record, the name of its type, and the whole value for the value
// box.
//
// Types are ADO data-type numbers (Field.Type). Cells show: a text as it is (cut to its
// column); a number right-aligned with the decimals it
// needs (a currency at least 2), as asterisks when it does not fit; a date as yyyy-mm-dd,
// with hh:mm:ss after it when it has a time of day; a logical as T or F; binary data as its
// first bytes in hex; a null as blank. Values are program values as the automation bridge
// gives them (text in UTF-8). Nothing here fails.
#ifndef CLIENTES_TABLA_FIELD_DISPLAY_H_
#define CLIENTES_TABLA_FIELD_DISPLAY_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "core/value.h"

namespace clientes::tabla {

inline constexpr int kMaxTextWidth = 40;
// The widest a cell is ever drawn, whatever its field holds: fields are read this far.
inline constexpr int kWidestCell = 512;

// ADO data-type numbers tabla tells apart.
namespace ado {
inline constexpr int kSmallInt = 2, kInteger = 3, kSingle = 4, kDouble = 5, kCurrency = 6,
                     kDate = 7, kBoolean = 11, kVariant = 12, kUnsignedTinyInt = 17, kBigInt = 20,
                     kGuid = 72, kNumeric = 131, kVarWChar = 202, kLongVarWChar = 203,
                     kVarBinary = 204, kLongVarBinary = 205;
}  // namespace ado

// The most a field of `type` declared `defined_size` long can show: its type's width, a
// text's declared characters, twice a binary field's declared bytes; kWidestCell for a
// field of no declared size.
int TypeWidth(int type, int64_t defined_size);

// The widest column a field of `type` declared `defined_size` long named `name` takes
// without asking: the type's width, at least as wide as the name, both up to kMaxTextWidth.
int ColumnWidth(int type, int64_t defined_size, std::string_view name);

// What the column of `width` gives the browse for the field's value `value`.
Value CellValue(const Value& value, int type, int width);

// "Text (50)", "Long Integer", "Date/Time", ...
std::string TypeName(int type, int64_t defined_size);

// The whole value of a field that is not text or binary data, as the value box shows it.
std::string WholeValueText(const Value& value);

// The text of a date (yyyy-mm-dd, and hh:mm:ss when it has a time of day).
std::string DateTimeText(const Date& date);

// Bytes as hex digits, two a byte.
std::string HexDigits(std::string_view bytes);

}  // namespace clientes::tabla

#endif  // CLIENTES_TABLA_FIELD_DISPLAY_H_

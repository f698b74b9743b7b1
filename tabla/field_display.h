// How tabla shows a field of any table: the width of its column, which comes from the
// field's type and declared size (never from one record), the value its column gives the
// browse for a record, the name of its type, and the whole value for the value box.
//
// Types are ADO data-type numbers (Field.Type). Cells show: a text as it is (the column at
// most kMaxTextWidth wide; a longer text is cut); a number right-aligned with the decimals it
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

// ADO data-type numbers tabla tells apart.
namespace ado {
inline constexpr int kSmallInt = 2, kInteger = 3, kSingle = 4, kDouble = 5, kCurrency = 6,
                     kDate = 7, kBoolean = 11, kVariant = 12, kUnsignedTinyInt = 17, kBigInt = 20,
                     kGuid = 72, kNumeric = 131, kVarWChar = 202, kLongVarWChar = 203,
                     kVarBinary = 204, kLongVarBinary = 205;
}  // namespace ado

// The column's width for a field of `type` declared `defined_size` long named `name`: the
// type's width, at least as wide as the name (up to kMaxTextWidth).
int ColumnWidth(int type, int64_t defined_size, std::string_view name);

// What the column of `width` gives the browse for the field's value `value`.
Value CellValue(const Value& value, int type, int width);

// "Text (50)", "Long Integer", "Date/Time", ...
std::string TypeName(int type, int64_t defined_size);

// The whole value of a field that is not text or binary data, as the value box shows it.
std::string WholeValueText(const Value& value);

// The text of a date (yyyy-mm-dd, and hh:mm:ss when it has a time of day).
std::string DateTimeText(const Date& date);

// A server's estimate of a number of records, as the list of tables shows it: "~" and the
// number to two figures, with K, M or G for thousands, millions or milliards ("~1.2M").
std::string EstimateText(int64_t rows);

// Bytes as hex digits, two a byte.
std::string HexDigits(std::string_view bytes);

}  // namespace clientes::tabla

#endif  // CLIENTES_TABLA_FIELD_DISPLAY_H_

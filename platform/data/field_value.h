// The typed values and column descriptions that the database engines deliver.
//
// An engine reports each column's declared kind (FieldKind) and each field as a FieldValue
// whose alternative is the value's own type; the automation objects turn the alternative into
// the VARIANT type (std::monostate: VT_NULL, bool: VT_BOOL, uint8_t: VT_UI1, int16_t: VT_I2,
// int32_t: VT_I4, int64_t: VT_I8, float: VT_R4, double: VT_R8, Currency: VT_CY, Decimal:
// VT_DECIMAL, DateTime: VT_DATE, std::string (UTF-8): VT_BSTR, Bytes: VT_ARRAY|VT_UI1). Plain
// values; nothing here can fail.
#ifndef CLIENTES_PLATFORM_DATA_FIELD_VALUE_H_
#define CLIENTES_PLATFORM_DATA_FIELD_VALUE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace clientes {

// Currency: a 64-bit count of ten-thousandths.
struct Currency {
  int64_t ten_thousandths = 0;
  friend bool operator==(const Currency&, const Currency&) = default;
};

// Decimal: a 96-bit unsigned mantissa, a power-of-ten scale (0..28) and a sign.
struct Decimal {
  uint32_t high = 0;
  uint64_t low = 0;
  uint8_t scale = 0;
  bool negative = false;
  friend bool operator==(const Decimal&, const Decimal&) = default;
};

// DateTime: days since 30 December 1899, the fraction being the time of day.
struct DateTime {
  double days = 0.0;
  friend bool operator==(const DateTime&, const DateTime&) = default;
};

using Bytes = std::vector<uint8_t>;

using FieldValue = std::variant<std::monostate, bool, uint8_t, int16_t, int32_t, int64_t, float,
                                double, Currency, Decimal, DateTime, std::string, Bytes>;

// A column's declared kind. kVariant: no declared type; the stored values decide.
enum class FieldKind : uint8_t {
  kVariant,
  kBoolean,
  kByte,
  kInt16,
  kInt32,
  kInt64,
  kSingle,
  kDouble,
  kCurrency,
  kDecimal,
  kDate,
  kText,
  kMemo,
  kGuid,
  kBinary,
  kLongBinary
};

struct ColumnInfo {
  std::string name;  // UTF-8
  FieldKind kind = FieldKind::kVariant;
  int64_t defined_size = 0;
};

// The ADO data-type number reported as a field's Type: by the column's kind, or for kVariant
// by the value at hand (adVariant when it is null or there is none).
int AdoTypeOf(FieldKind kind, const FieldValue* value);

// Cuts a text to its first `characters` characters (UTF-8) and bytes to their first
// `characters` bytes; other values, and shorter ones, stay as they are.
void Shorten(FieldValue& value, size_t characters);

// The ADO DefinedSize of a column of this kind when the column states no length.
int64_t DefaultDefinedSize(FieldKind kind);

// Decimal text ("-12.5", "3", "0.0001") to Decimal; none when it is not a plain decimal number
// or needs more than 96 bits or 28 decimals.
std::optional<Decimal> ParseDecimal(std::string_view text);

// Decimal text to Currency, rounding half away from zero past four decimals; none when it is
// not a number or is out of the currency range.
std::optional<Currency> ParseCurrency(std::string_view text);

// days as a DateTime when the automation date can hold it (1 January 100 to 31 December
// 9999); none for a number beyond that range, NaN or an infinity.
std::optional<DateTime> AutomationDate(double days);

// A count of days from 30 December 1899 on one time line (-0.25 is 29 December, 18:00) as
// a DateTime, whose fraction counts the time of day away from zero (that instant is -1.75);
// none where AutomationDate gives none.
std::optional<DateTime> AutomationDateOfDayCount(double days);

// ISO-8601 text "YYYY-MM-DD", optionally followed by " " or "T" and "HH:MM", ":SS", ".fff"
// and "Z"; none when it is not such a date or the automation date cannot hold it.
std::optional<DateTime> ParseIsoDateTime(std::string_view text);

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_DATA_FIELD_VALUE_H_

#include "tabla/field_display.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/program_text.h"
#include "core/value_text.h"

namespace clientes::tabla {
namespace {

// The fewest decimals, at least `least`, that show a floating value exactly as it reads
// back (at most 10).
int DecimalsOf(double value, int least) {
  if (!std::isfinite(value)) return least;
  char text[64];
  for (int decimals = least; decimals < 10; ++decimals) {
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    if (std::strtod(text, nullptr) == value) return decimals;
  }
  return 10;
}

// A number made to fill a column of `width` (Str then gives `width` characters).
Value NumberInWidth(const Value& value, int type, int width) {
  const Number& given = value.Num();
  Number number = given;
  if (given.is_integer) {
    number.width = width;
    number.decimals = 0;
  } else {
    const int decimals = DecimalsOf(given.floating, type == ado::kCurrency ? 2 : 0);
    number.width = decimals > 0 ? std::max(width - decimals - 1, 1) : width;
    number.decimals = decimals;
  }
  return Value::MakeNumber(number);
}

}  // namespace

int ColumnWidth(int type, int64_t defined_size, std::string_view name) {
  const auto text_width = [&](int64_t characters) {
    return static_cast<int>(std::clamp<int64_t>(characters, 1, kMaxTextWidth));
  };
  int width = kMaxTextWidth;
  switch (type) {
    case ado::kUnsignedTinyInt:
      width = 3;
      break;
    case ado::kBoolean:
      width = 1;
      break;
    case ado::kSmallInt:
      width = 6;
      break;
    case ado::kInteger:
      width = 11;
      break;
    case ado::kBigInt:
      width = 20;
      break;
    case ado::kSingle:
      width = 14;
      break;
    case ado::kDouble:
    case ado::kCurrency:
      width = 16;
      break;
    case ado::kNumeric:
      width = 22;
      break;
    case ado::kDate:
      width = 19;
      break;
    case ado::kGuid:
      width = 38;
      break;
    case ado::kVariant:
      width = 20;
      break;
    case ado::kVarWChar:
      width = text_width(defined_size > 0 ? defined_size : kMaxTextWidth);
      break;
    case ado::kVarBinary:
      width = text_width(defined_size > 0 ? 2 * defined_size : kMaxTextWidth);
      break;
    default:
      break;
  }
  return std::max(width, text_width(static_cast<int64_t>(CharacterCount(name))));
}

Value CellValue(const Value& value, int type, int width) {
  switch (value.kind()) {
    case Kind::kNumber:
      return NumberInWidth(value, type, width);
    case Kind::kDate:
      return Value::String(DateTimeText(value.DateVal()));
    case Kind::kString:
    case Kind::kMemo:
      if (value.ElementTag() != 0) {  // binary data, as far as the cell shows it
        const std::string& bytes = value.Str();
        return Value::String(HexDigits(std::string_view(bytes).substr(
            0, std::min(bytes.size(), static_cast<size_t>((width + 1) / 2)))));
      }
      return value;
    default:
      return value;
  }
}

std::string TypeName(int type, int64_t defined_size) {
  switch (type) {
    case ado::kUnsignedTinyInt:
      return "Byte";
    case ado::kBoolean:
      return "Yes/No";
    case ado::kSmallInt:
      return "Integer";
    case ado::kInteger:
      return "Long Integer";
    case ado::kBigInt:
      return "Big Integer";
    case ado::kSingle:
      return "Single";
    case ado::kDouble:
      return "Double";
    case ado::kCurrency:
      return "Currency";
    case ado::kNumeric:
      return "Decimal";
    case ado::kDate:
      return "Date/Time";
    case ado::kGuid:
      return "GUID";
    case ado::kVarWChar:
      return "Text (" + std::to_string(defined_size) + ")";
    case ado::kLongVarWChar:
      return "Memo";
    case ado::kVarBinary:
      return "Binary (" + std::to_string(defined_size) + ")";
    case ado::kLongVarBinary:
      return "Long Binary";
    case ado::kVariant:
      return "any type";
    default:
      return "type " + std::to_string(type);
  }
}

std::string WholeValueText(const Value& value) {
  switch (value.kind()) {
    case Kind::kNil:
      return "(null)";
    case Kind::kNumber: {
      const Number& n = value.Num();
      if (n.is_integer) return std::to_string(n.integer);
      char text[64];
      std::snprintf(text, sizeof text, "%.*f", DecimalsOf(n.floating, 0), n.floating);
      return text;
    }
    case Kind::kDate:
      return DateTimeText(value.DateVal());
    case Kind::kLogical:
      return value.Bool() ? "Yes" : "No";
    case Kind::kString:
    case Kind::kMemo:
      return value.Str();
    default:
      return std::string(1, value.Type());
  }
}

std::string DateTimeText(const Date& date) {
  std::string text = DateText(date, "yyyy-mm-dd");
  // The automation bridge gives a date of no time of day 1 millisecond.
  const int64_t seconds =
      std::clamp<int64_t>((std::max(date.millis - 1, 0) + 500) / 1000, 0, 86399);
  if (seconds > 0) {
    char time[16];
    std::snprintf(time, sizeof time, " %02d:%02d:%02d", static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    text += time;
  }
  return text;
}

std::string EstimateText(int64_t rows) {
  static constexpr std::pair<double, const char*> kUnits[] = {{1e9, "G"}, {1e6, "M"}, {1e3, "K"}};
  const auto value = static_cast<double>(rows);
  for (const auto& [unit, letter] : kUnits) {
    if (value < unit * 0.9995) continue;
    const double in_units = value / unit;
    char text[32];
    // Two figures: one decimal below ten of the unit (rounded there, 9.96 is "~10").
    if (in_units < 9.95) {
      std::snprintf(text, sizeof text, "~%.1f%s", in_units, letter);
    } else {
      std::snprintf(text, sizeof text, "~%.0f%s", in_units, letter);
    }
    return text;
  }
  return "~" + std::to_string(rows);
}

std::string HexDigits(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (unsigned char byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

}  // namespace clientes::tabla

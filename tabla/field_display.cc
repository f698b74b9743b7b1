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

int TypeWidth(int type, int64_t defined_size) {
  const auto sized = [](int64_t cells) {
    return static_cast<int>(std::clamp<int64_t>(cells, 1, kWidestCell));
  };
  switch (type) {
    case ado::kUnsignedTinyInt:
      return 3;
    case ado::kBoolean:
      return 1;
    case ado::kSmallInt:
      return 6;
    case ado::kInteger:
      return 11;
    case ado::kBigInt:
      return 20;
    case ado::kSingle:
      return 14;
    case ado::kDouble:
    case ado::kCurrency:
      return 16;
    case ado::kNumeric:
      return 22;
    case ado::kDate:
      return 19;
    case ado::kGuid:
      return 38;
    case ado::kVariant:
      return 20;
    case ado::kVarWChar:
      return sized(defined_size > 0 ? defined_size : kWidestCell);
    case ado::kVarBinary:
      return sized(defined_size > 0 ? 2 * defined_size : kWidestCell);
    default:
      return kWidestCell;
  }
}

int ColumnWidth(int type, int64_t defined_size, std::string_view name) {
  const auto capped = [](int64_t cells) {
    return static_cast<int>(std::clamp<int64_t>(cells, 1, kMaxTextWidth));
  };
  return std::max(capped(TypeWidth(type, defined_size)),
                  capped(static_cast<int64_t>(CharacterCount(name))));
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

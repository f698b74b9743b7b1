#include "tabla/field_display.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "console/screen_text.h"
#include "core/program_text.h"
#include "core/utf8.h"
#include "core/value_text.h"
#include "platform/data/find_text.h"

namespace clientes::tabla {
namespace {

// The element tag a cell's text carries when it is a mark, not a value's text.
constexpr uint16_t kMarkTag = 0xFFFF;
constexpr std::string_view kNullMark = "\xE2\x8C\x80";  // ⌀
constexpr std::string_view kCutMark = "\xE2\x80\xA6";   // …

bool IsNumericType(int type) {
  switch (type) {
    case ado::kSmallInt:
    case ado::kInteger:
    case ado::kSingle:
    case ado::kDouble:
    case ado::kCurrency:
    case ado::kUnsignedTinyInt:
    case ado::kBigInt:
    case ado::kNumeric:
      return true;
    default:
      return false;
  }
}

enum class Alignment { kLeft, kRight, kCentre };

Alignment AlignmentOf(int type) {
  if (IsNumericType(type)) return Alignment::kRight;
  return type == ado::kBoolean ? Alignment::kCentre : Alignment::kLeft;
}

std::string Aligned(std::string_view text, int width, Alignment alignment) {
  switch (alignment) {
    case Alignment::kRight:
      return PadLCells(text, width);
    case Alignment::kCentre: {
      const int before = std::max(width - static_cast<int>(TextCells(text)) + 1, 0) / 2;
      return PadRCells(std::string(static_cast<size_t>(before), ' ') + std::string(text), width);
    }
    case Alignment::kLeft:
      break;
  }
  return std::string(text);
}

// A control character's visible picture (U+2400 to U+241F, U+2421 for DEL), in UTF-8.
void AppendPicture(unsigned char control, std::string& out) {
  AppendUtf8(control == 0x7F ? U'\u2421' : static_cast<char32_t>(0x2400 + control), out);
}

bool IsControlByte(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// The text with each control character as its picture. The bytes of UTF-8 sequences are
// never control bytes, so the text is read a byte at a time.
std::string WithPictures(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    if (IsControlByte(static_cast<unsigned char>(c))) {
      AppendPicture(static_cast<unsigned char>(c), shown);
    } else {
      shown += c;
    }
  }
  return shown;
}

// `text` in at most `width` cells: whole when it fits and does not go on, else its start
// with "…" after it.
std::string Fitted(std::string_view text, int width, bool goes_on) {
  if (width <= 0) return "";
  if (!goes_on && TextCells(text) <= static_cast<size_t>(width)) return std::string(text);
  return std::string(text.substr(0, PrefixBytesInCells(text, static_cast<size_t>(width - 1)))) +
         std::string(kCutMark);
}

// A number's text in a field of `type`, as the engines' search reads it too
// (platform/data/find_text.h): an integer's digits, an exact decimal's (a currency's with at
// least two decimals), a floating value's shortest form (RealText) or, when `plain`, its
// plain digits however many; a float as the float it is, a real beside the integers of a
// field of no declared type with its point.
std::string NumberTextOf(const Number& number, int type, bool plain) {
  if (number.is_integer) return std::to_string(number.integer);
  std::string text;
  if (number.exact) {
    const ExactDecimal& exact = *number.exact;
    text = DecimalText(Decimal{exact.high, exact.low, exact.scale, exact.negative});
  } else {
    const double value = number.floating;
    const auto single = static_cast<float>(value);
    // A Single shows as the float it is, not as the double it was widened to.
    if (type == ado::kSingle && std::isfinite(value) && static_cast<double>(single) == value) {
      text = plain ? PlainRealText(single) : RealText(single);
    } else {
      text = plain ? PlainRealText(value) : RealText(value);
    }
    if (type == ado::kVariant) text = WithPoint(std::move(text));
  }
  return type == ado::kCurrency ? WithCents(std::move(text)) : text;
}

// A number in `width` cells; asterisks when it does not fit.
std::string NumberText(const Number& number, int type, int width) {
  std::string text = NumberTextOf(number, type, false);
  if (text.size() <= static_cast<size_t>(width)) return text;
  return std::string(static_cast<size_t>(std::max(width, 0)), '*');
}

bool IsBinary(const Value& value) { return value.IsString() && value.ElementTag() != 0; }

// Whether a text in a numeric column is a number's own digits (a decimal given as its exact
// text, "NaN" and the infinities as a server writes them), not a text stored there as it is.
bool IsNumberText(std::string_view text) {
  if (text == "NaN" || text == "Infinity" || text == "-Infinity") return true;
  if (text.starts_with('-')) text.remove_prefix(1);
  const size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  const auto digits = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  return !whole.empty() && digits(whole) && digits(fraction) &&
         (point == std::string_view::npos || !fraction.empty());
}

// Whether a cell's value is a number's text, which is right-aligned.
bool IsNumberTextIn(const Value& value, int type) {
  return value.IsString() && !IsBinary(value) && IsNumericType(type) && IsNumberText(value.Str());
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
                  capped(static_cast<int64_t>(TextCells(name))));
}

Value CellValue(const Value& value, int type, int width) {
  switch (value.kind()) {
    case Kind::kNil:
      return Value::String(Aligned(kNullMark, width, AlignmentOf(type)), kMarkTag);
    case Kind::kNumber:
      return Value::String(PadLCells(NumberText(value.Num(), type, width), width));
    case Kind::kDate:
      return Value::String(Fitted(DateTimeText(value.DateVal()), width, false));
    case Kind::kLogical:
      return Value::String(Aligned(value.Bool() ? "T" : "F", width, Alignment::kCentre));
    case Kind::kString:
    case Kind::kMemo: {
      const std::string& text = value.Str();
      if (IsBinary(value)) return Value::String(Fitted("x'" + HexDigits(text) + "'", width, false));
      // A text given to a cell whole is shorter than the most it is given.
      const bool goes_on = CharacterCount(text) >= static_cast<size_t>(kCellCharacters);
      const std::string shown = Fitted(WithPictures(text), width, goes_on);
      return Value::String(IsNumberTextIn(value, type) ? PadLCells(shown, width) : shown);
    }
    default:
      return Value::String(std::string(1, value.Type()));
  }
}

int NeededWidth(const Value& value, int type) {
  size_t needed = 1;  // a logical, a null's mark
  switch (value.kind()) {
    case Kind::kNumber:
      needed = std::min(NumberTextOf(value.Num(), type, false).size(),
                        static_cast<size_t>(kMaxNumberWidth));
      break;
    case Kind::kDate:
      needed = DateTimeText(value.DateVal()).size();
      break;
    case Kind::kString:
    case Kind::kMemo:
      if (IsBinary(value)) {
        needed = 2 * value.Str().size() + 3;  // x'...'
      } else {
        needed = TextCells(WithPictures(value.Str()));
        if (IsNumberTextIn(value, type)) needed = std::min<size_t>(needed, kMaxNumberWidth);
      }
      break;
    default:
      break;
  }
  return static_cast<int>(std::min<size_t>(needed, kWidestCell));
}

bool ShowsNumber(const Value& value, int type) {
  return value.IsNumber() || (value.IsString() && !IsBinary(value) && IsNumericType(type));
}

bool IsMark(const Value& cell) { return cell.IsString() && cell.ElementTag() == kMarkTag; }

std::string FittedText(std::string_view text, int width) {
  return Fitted(WithPictures(text), width, false);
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

std::string WholeValueText(const Value& value, int type) {
  switch (value.kind()) {
    case Kind::kNil:  // unlike any text, "(null)" included
      return std::string(kNullMark) + " NULL (no value)";
    case Kind::kNumber: {  // its plain digits where they fit the box's widest number
      std::string plain = NumberTextOf(value.Num(), type, true);
      return plain.size() <= static_cast<size_t>(kMaxNumberWidth)
                 ? plain
                 : NumberTextOf(value.Num(), type, false);
    }
    case Kind::kDate:
      return DateTimeText(value.DateVal());
    case Kind::kLogical:
      return value.Bool() ? "Yes" : "No";
    case Kind::kString:
    case Kind::kMemo:
      return WithVisibleControls(value.Str());
    default:
      return std::string(1, value.Type());
  }
}

std::string WithVisibleControls(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (size_t at = 0; at < text.size(); ++at) {
    const auto c = static_cast<unsigned char>(text[at]);
    const bool line_end = c == '\n' || (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n');
    if (IsControlByte(c) && !line_end) {
      AppendPicture(c, shown);
    } else {
      shown += text[at];
    }
  }
  return shown;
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

std::string ByteCountText(int64_t bytes) {
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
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

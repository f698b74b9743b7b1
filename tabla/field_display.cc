/*
 * Turns a field's type and value into column widths and into text for a table cell or a value box.
 * ColumnWidth gives a width from type, declared size and heading, NeededWidth the width at which a
 * number shows whole, and CellValue makes the text for the width it is given. NeededWidth and
 * NumberText both work from FormsOf, so a number fits the width asked for it, up to
 * kMaxNumberWidth. Field text passes through WithPictures before Fitted, so a cut is measured on
 * what is shown. No state is kept between calls.
 */
#include "tabla/field_display.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "console/screen_text.h"
#include "core/program_text.h"
#include "core/utf8.h"
#include "core/value_text.h"

namespace clientes::tabla {
namespace {

// The element tag a cell's text carries when it is a mark, not a value's text.
constexpr uint16_t kMarkTag = 0xFFFF;
constexpr std::string_view kNullMark = "\xE2\x8C\x80";  // ⌀
constexpr std::string_view kCutMark = "\xE2\x80\xA6";   // …

// Decides more than alignment: CellValue and NeededWidth also use it to treat a string in such a
// column as a decimal's exact text.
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

// Left-aligned text comes back without padding; the other two alignments fill the width. When
// centring leaves an odd number of free cells, the + 1 puts the extra one on the left: one cell in
// a width of 4 gets (4 - 1 + 1) / 2 = 2 spaces before it and 1 after. Text wider than the column
// gets no spaces before it.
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
  // The pictures sit in the order of the controls, so a line feed (0x0A) becomes U+240A. DEL lies
  // outside that run and needs its own case.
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
  // Must come before the cut below, where a width of 0 would make width - 1 wrap to a huge size_t.
  if (width <= 0) return "";
  if (!goes_on && TextCells(text) <= static_cast<size_t>(width)) return std::string(text);
  // One cell is kept back for the "…". A double-width character is not split, so the result can be
  // a cell short: seven such characters in 10 cells keep four (8 cells) and the mark, 9 in total.
  return std::string(text.substr(0, PrefixBytesInCells(text, static_cast<size_t>(width - 1)))) +
         std::string(kCutMark);
}

// The shortest text that reads back as `value`, in `format`.
template <typename Floating>
std::string ShortestText(Floating value, std::chars_format format) {
  // Tiny values need more room than large ones: 5e-324 in fixed form is "0.", 323 zeros and the 5,
  // or 326 characters.
  char text[400];  // the fixed form of the largest double has 309 digits
  const std::to_chars_result result = std::to_chars(text, text + sizeof text, value, format);
  return std::string(text, result.ec == std::errc() ? result.ptr : text);
}

// The two forms a number may show in: plain digits, and scientific notation.
struct NumberForms {
  std::string fixed, scientific;
};

// An integer gets its digits as both forms, so it is never shown in scientific notation: when the
// digits do not fit, NumberText goes straight to asterisks.
NumberForms FormsOf(const Number& number, int type) {
  if (number.is_integer) {
    const std::string digits = std::to_string(number.integer);
    return {digits, digits};
  }
  const double value = number.floating;
  const auto single = static_cast<float>(value);
  // A Single shows as the float it is, not as the double it was widened to.
  const bool as_single =
      type == ado::kSingle && std::isfinite(value) && static_cast<double>(single) == value;
  // Printed as a double, the Single 0.1 would read 0.10000000149011612. A value that no float
  // holds exactly keeps its double form even in a Single column.
  NumberForms forms = as_single ? NumberForms{ShortestText(single, std::chars_format::fixed),
                                              ShortestText(single, std::chars_format::scientific)}
                                : NumberForms{ShortestText(value, std::chars_format::fixed),
                                              ShortestText(value, std::chars_format::scientific)};
  // 3.5 has one decimal and becomes "3.50"; 2 has no point and becomes "2.00"; further decimals
  // stay as they are. Infinities and NaN are left out because their text has no decimals to fill.
  // The scientific form is not padded.
  if (type == ado::kCurrency && std::isfinite(value)) {  // at least 2 decimals
    const size_t point = forms.fixed.find('.');
    const size_t decimals = point == std::string::npos ? 0 : forms.fixed.size() - point - 1;
    if (point == std::string::npos) forms.fixed += '.';
    if (decimals < 2) forms.fixed.append(2 - decimals, '0');
  }
  return forms;
}

// The form of a number that fits `width`: fixed where it can, else scientific; asterisks
// when neither does.
std::string NumberText(const Number& number, int type, int width) {
  // Lengths in bytes serve as cells here because both forms are plain ASCII. For example, 1e300
  // has 301 digits in fixed form and shows as "1e+300" in 16 cells, while 0.1 + 0.2 needs 19
  // characters fixed and 22 scientific, so 16 cells show asterisks.
  const NumberForms forms = FormsOf(number, type);
  if (forms.fixed.size() <= static_cast<size_t>(width)) return forms.fixed;
  if (forms.scientific.size() <= static_cast<size_t>(width)) return forms.scientific;
  return std::string(static_cast<size_t>(std::max(width, 0)), '*');
}

// Any nonzero tag counts, kMarkTag included, so this is meant for field values and not for cells
// that CellValue has made.
bool IsBinary(const Value& value) { return value.IsString() && value.ElementTag() != 0; }

}  // namespace

// The result lies between 1 and kMaxTextWidth, since the type widths and the heading's width both
// stay in that range. Wider numbers are not considered here; NeededWidth measures those.
int ColumnWidth(int type, int64_t defined_size, std::string_view name) {
  // Clamps in 64 bits before narrowing, so a declared size beyond the range of int still gives 40.
  // The lower bound gives an empty heading a width of 1.
  const auto text_width = [&](int64_t characters) {
    return static_cast<int>(std::clamp<int64_t>(characters, 1, kMaxTextWidth));
  };
  // Stays in force for types without a case of their own, such as memos and long binary data.
  int width = kMaxTextWidth;
  switch (type) {
    case ado::kUnsignedTinyInt:
      width = 3;
      break;
    case ado::kBoolean:
      width = 1;
      break;
    case ado::kSmallInt:
      // Room for the longest value with its sign: "-32768" here, "-2147483648" (11) for kInteger
      // and "-9223372036854775808" (20) for kBigInt.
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
      // "yyyy-mm-dd hh:mm:ss" is 10 + 1 + 8 characters.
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
  return std::max(width, text_width(static_cast<int64_t>(TextCells(name))));
}

// The kind of the value picks the branch, not the type of the column, so a number in a kVariant
// column is still right-aligned. The type matters for the alignment of a null, the forms of a
// Single or a currency, and text that holds a decimal.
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
      // Tested before the text path, since these bytes are not characters to be counted or
      // pictured. The bytes 00 FF 10 in 4 cells give "x'0…".
      if (IsBinary(value)) return Value::String(Fitted("x'" + HexDigits(text) + "'", width, false));
      // A text given to a cell whole is shorter than the most it is given.
      const bool goes_on = CharacterCount(text) >= static_cast<size_t>(kCellCharacters);
      const std::string shown = Fitted(WithPictures(text), width, goes_on);
      // A decimal given as its exact text is a number: right-aligned.
      return Value::String(IsNumericType(type) ? PadLCells(shown, width) : shown);
    }
    default:
      return Value::String(std::string(1, value.Type()));
  }
}

// Takes the shorter of the two forms, since NumberText accepts either one that fits: 1e-20 is 22
// characters fixed but 5 as "1e-20", so 5 is enough. A currency is measured with its padded
// decimals.
int NeededWidth(const Value& value, int type) {
  size_t needed = 0;
  if (value.IsNumber()) {
    const NumberForms forms = FormsOf(value.Num(), type);
    needed = std::min(forms.fixed.size(), forms.scientific.size());
  } else if (value.IsString() && !IsBinary(value) && IsNumericType(type)) {
    needed = TextCells(value.Str());
  }
  return static_cast<int>(std::min<size_t>(needed, kMaxNumberWidth));
}

// Goes by the tag and not by the characters, so a field whose own text is "⌀" is not taken for a
// null.
bool IsMark(const Value& cell) { return cell.IsString() && cell.ElementTag() == kMarkTag; }

std::string FittedText(std::string_view text, int width) {
  return Fitted(WithPictures(text), width, false);
}

// The names differ from ADO's: kSmallInt is "Integer" and kInteger is "Long Integer". The declared
// size appears for kVarWChar and kVarBinary alone, and an unlisted type shows its number.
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

// Numbers get kMaxNumberWidth cells whatever the column had, so 1e-20 shows in fixed notation here
// although a 16-cell column shows "1e-20". Text is not cut.
std::string WholeValueText(const Value& value, int type) {
  switch (value.kind()) {
    case Kind::kNil:
      return "(null)";
    case Kind::kNumber:
      return NumberText(value.Num(), type, kMaxNumberWidth);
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
    // A carriage return is kept just when a line feed follows it; a lone one, or one that ends the
    // text, becomes a picture.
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
    // Moves to the larger unit where rounding would otherwise give 1000 of the smaller one: 999600
    // is "~1.0M", not "~1000K", while 999499 stays "~999K". The units must be listed from largest
    // to smallest, as the first match returns.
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
  // Read as unsigned char because a negative char, shifted right, would index before the start of
  // kDigits.
  for (unsigned char byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

}  // namespace clientes::tabla

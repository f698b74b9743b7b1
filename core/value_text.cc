#include "core/value_text.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/object.h"
#include "core/program_text.h"
#include "core/raise.h"
#include "core/settings.h"

namespace clientes {

namespace {

constexpr int kMaxNumberWidth = 90;
constexpr size_t kMaxDateFormat = 10;
constexpr int kSignificantDigits = 16;

// The magnitude of a number as decimal digits with the count of digits before the point
// (which may be negative or beyond the digits, as in scientific notation).
struct Decimal {
  std::string digits;
  int point = 0;
  bool negative = false;
  bool finite = true;
};

// The digits of a 96-bit magnitude, divided by ten 32 bits at a time.
std::string DigitsOf(uint32_t high, uint64_t low) {
  uint64_t parts[3] = {high, low >> 32, low & 0xffffffffU};
  std::string digits;
  do {
    uint64_t remainder = 0;
    for (uint64_t& part : parts) {
      const uint64_t current = (remainder << 32) | part;
      part = current / 10;
      remainder = current % 10;
    }
    digits.insert(digits.begin(), static_cast<char>('0' + remainder));
  } while (parts[0] != 0 || parts[1] != 0 || parts[2] != 0);
  return digits;
}

Decimal ToDecimal(const Number& n) {
  Decimal d;
  if (!n.is_integer && n.exact) {
    d.negative = n.exact->negative;
    d.digits = DigitsOf(n.exact->high, n.exact->low);
    d.point = static_cast<int>(d.digits.size()) - n.exact->scale;
    return d;
  }
  if (n.is_integer) {
    d.negative = n.integer < 0;
    // Through unsigned so that the most negative integer keeps its magnitude.
    uint64_t magnitude =
        d.negative ? 0 - static_cast<uint64_t>(n.integer) : static_cast<uint64_t>(n.integer);
    d.digits = std::to_string(magnitude);
    d.point = static_cast<int>(d.digits.size());
    return d;
  }
  if (!std::isfinite(n.floating)) {
    d.finite = false;
    return d;
  }
  d.negative = std::signbit(n.floating);
  // The shortest text that holds 16 significant digits: halves are judged on these, so a
  // binary value just below a decimal half (2.675) rounds as the decimal it stands for.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", kSignificantDigits - 1, std::fabs(n.floating));
  const char* p = buf;
  for (; *p != 'e'; ++p) {
    if (std::isdigit(static_cast<unsigned char>(*p))) d.digits += *p;
  }
  d.point = std::atoi(p + 1) + 1;
  return d;
}

// Integer and fraction digits of 'd' rounded to 'decimals' places, halves away from zero.
void RoundDecimal(const Decimal& d, int decimals, std::string& int_part, std::string& frac) {
  std::string digits = d.digits;
  int point = d.point;
  const int keep = point + decimals;  // digits that stay
  if (keep < 0) {
    digits.clear();
  } else if (keep < static_cast<int>(digits.size())) {
    const bool up = digits[static_cast<size_t>(keep)] >= '5';
    digits.resize(static_cast<size_t>(keep));
    if (up) {
      int i = keep - 1;
      for (; i >= 0 && digits[static_cast<size_t>(i)] == '9'; --i) {
        digits[static_cast<size_t>(i)] = '0';
      }
      if (i >= 0) {
        ++digits[static_cast<size_t>(i)];
      } else {
        digits.insert(digits.begin(), '1');
        ++point;
      }
    }
  }
  // Lay the digits on their places: point places before, 'decimals' after.
  int_part.clear();
  frac.clear();
  for (int i = 0; i < point; ++i) {
    int_part += i < static_cast<int>(digits.size()) ? digits[static_cast<size_t>(i)] : '0';
  }
  for (int i = point; i < point + decimals; ++i) {
    frac += (i >= 0 && i < static_cast<int>(digits.size())) ? digits[static_cast<size_t>(i)] : '0';
  }
  size_t first = int_part.find_first_not_of('0');
  int_part = first == std::string::npos ? "0" : int_part.substr(first);
}

// Number text of width w (the places before the point) and d decimals.
std::string NumberText(const Number& n, int w, int d) {
  if (w == 0) return "";
  const int length = w + (d > 0 ? d + 1 : 0);
  if (length <= 0) return "";
  const Decimal dec = ToDecimal(n);
  if (!dec.finite) return std::string(static_cast<size_t>(length), '*');
  std::string int_part, frac;
  RoundDecimal(dec, d, int_part, frac);
  const bool is_zero = int_part == "0" && frac.find_first_not_of('0') == std::string::npos;
  std::string body = (dec.negative && !is_zero ? "-" : "") + int_part;
  if (static_cast<int>(body.size()) > w) return std::string(static_cast<size_t>(length), '*');
  std::string text(static_cast<size_t>(w) - body.size(), ' ');
  text += body;
  if (d > 0) text += "." + frac;
  return text;
}

// Floor division, so that day numbers before the epoch of the formulas stay correct.
int64_t FloorDiv(int64_t a, int64_t b) noexcept {
  int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// The last 'places' digits of a non-negative number, zero-padded.
std::string LastDigits(int64_t value, size_t places) {
  std::string s = std::to_string(value < 0 ? -value : value);
  if (s.size() < places) s.insert(0, places - s.size(), '0');
  return s.substr(s.size() - places);
}

char ToUpper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

Value ArgumentError(int sub_code, const char* operation, Array args) {
  RuntimeError e;
  e.gen_code = 1;
  e.sub_code = sub_code;
  e.operation = operation;
  e.args = std::move(args);
  return RaiseSubstitutable(std::move(e));
}

std::string SubstituteText(const Value& substitute) {
  return substitute.IsString() ? substitute.Str() : std::string();
}

}  // namespace

char ValType(const Value& v) noexcept { return v.Type(); }

std::string Str(const Value& n, std::optional<int> width, std::optional<int> decimals) {
  const Number& num = n.Num();
  int w = num.width;
  int d = num.decimals;
  if (width) {
    w = *width < 1 ? 10 : *width;
    d = 0;
  }
  w = std::min(w, kMaxNumberWidth);
  if (decimals) {
    if (*decimals <= 0) {
      d = 0;
    } else {
      d = *decimals;
      w -= d + 1;
    }
  }
  return NumberText(num, w, d);
}

int64_t DayNumber(int year, int month, int day) noexcept {
  const int64_t a = FloorDiv(14 - month, 12);
  const int64_t y = static_cast<int64_t>(year) + 4800 - a;
  const int64_t m = month + 12 * a - 3;
  return day + FloorDiv(153 * m + 2, 5) + 365 * y + FloorDiv(y, 4) - FloorDiv(y, 100) +
         FloorDiv(y, 400) - 32045;
}

void CivilDate(int64_t day_number, int& year, int& month, int& day) noexcept {
  if (day_number == 0) {
    year = month = day = 0;
    return;
  }
  // Day numbers from outside sources may be anything; far beyond any calendar in use they
  // are held at about two million years either way, where the arithmetic stays exact.
  constexpr int64_t kFarthestDay = 700'000'000;
  day_number = std::clamp(day_number, -kFarthestDay, kFarthestDay);
  const int64_t a = day_number + 32044;
  const int64_t b = FloorDiv(4 * a + 3, 146097);
  const int64_t c = a - FloorDiv(146097 * b, 4);
  const int64_t d = FloorDiv(4 * c + 3, 1461);
  const int64_t e = c - FloorDiv(1461 * d, 4);
  const int64_t m = FloorDiv(5 * e + 2, 153);
  day = static_cast<int>(e - FloorDiv(153 * m + 2, 5) + 1);
  month = static_cast<int>(m + 3 - 12 * FloorDiv(m, 10));
  year = static_cast<int>(100 * b + d - 4800 + FloorDiv(m, 10));
}

std::string DateText(const Date& date, std::string_view format) {
  format = format.substr(0, std::min(format.size(), kMaxDateFormat));
  int year = 0, month = 0, day = 0;
  CivilDate(date.day, year, month, day);
  bool day_done = false, month_done = false, year_done = false;
  std::string text;
  for (size_t i = 0; i < format.size();) {
    const char c = ToUpper(format[i]);
    size_t run = 1;
    while (i + run < format.size() && ToUpper(format[i + run]) == c) ++run;
    i += run;
    bool* done = c == 'D' ? &day_done : c == 'M' ? &month_done : c == 'Y' ? &year_done : nullptr;
    if (done == nullptr || *done) {
      text.append(run, c);  // copied, letters in upper case
      continue;
    }
    *done = true;
    if (date.IsEmpty()) {
      text.append(run, ' ');
    } else {
      text += LastDigits(c == 'D' ? day : c == 'M' ? month : year, run);
    }
  }
  return text;
}

std::string DToC(const Value& date) {
  if (!date.IsDate()) return SubstituteText(ArgumentError(1118, "DTOC", Array{date}));
  return DateText(date.DateVal(), DateFormatSetting());
}

std::string Transform(const Value& v, const Value& picture) {
  // Only "" and "@D" are pictures this program sets; a date shows the same under both, so
  // every picture is read as the empty one.
  switch (v.kind()) {
    case Kind::kString:
    case Kind::kMemo:
      return v.Str();
    case Kind::kNumber: {
      const Number& n = v.Num();
      return FixedSetting() ? NumberText(n, std::min(n.width, kMaxNumberWidth), DecimalsSetting())
                            : Str(v);
    }
    case Kind::kDate:
      return DateText(v.DateVal(), DateFormatSetting());
    case Kind::kLogical:
      return v.Bool() ? "T" : "F";
    default:
      return SubstituteText(ArgumentError(1122, "TRANSFORM", Array{v, picture}));
  }
}

// Lengths count characters of program text (core/program_text.h): in code page 850 bytes.
std::string PadR(std::string_view text, int n) {
  const size_t len = n < 0 ? 0 : static_cast<size_t>(n);
  std::string s(text.substr(0, PrefixBytes(text, len)));
  s.append(len - std::min(len, CharacterCount(s)), ' ');
  return s;
}

std::string PadL(std::string_view text, int n) {
  const size_t len = n < 0 ? 0 : static_cast<size_t>(n);
  std::string s(text.substr(0, PrefixBytes(text, len)));
  s.insert(0, len - std::min(len, CharacterCount(s)), ' ');
  return s;
}

int LenVal(const Value& v, const Value& kind, const Value& picture) {
  char letter = v.Type();
  if (kind.IsString()) letter = kind.Str().empty() ? '\0' : ToUpper(kind.Str()[0]);
  if (letter == 'L') return 1;
  if (letter != 'N' && letter != 'C' && letter != 'D') return 0;
  const bool has_picture = picture.IsString() && !picture.Str().empty();
  std::string text;
  if (has_picture) {
    text = Transform(v, picture);
  } else if (letter == 'N') {
    text = v.IsNumber() ? Str(v) : Transform(v, picture);
  } else if (letter == 'C') {
    text = v.IsString() ? v.Str() : Transform(v, picture);
  } else {
    text = DToC(v);
  }
  return static_cast<int>(CharacterCount(text));
}

std::string CStr(const Value& v) {
  switch (v.kind()) {
    case Kind::kNil:
      return "NIL";
    case Kind::kString:
    case Kind::kMemo:
      return v.Str();
    case Kind::kDate: {
      if (v.DateVal().IsEmpty()) return std::string(8, ' ');
      int year = 0, month = 0, day = 0;
      CivilDate(v.DateVal().day, year, month, day);
      return LastDigits(year, 4) + LastDigits(month, 2) + LastDigits(day, 2);
    }
    case Kind::kLogical:
      return v.Bool() ? ".T." : ".F.";
    case Kind::kNumber:
      return Str(v);
    case Kind::kArray:
      return "{ Array of " + std::to_string(v.Arr()->size()) + " Items }";
    case Kind::kCallback:
      return "{|| Block }";
    case Kind::kObject:
      return "{ " + v.Obj()->ClassName() + " Object }";
    case Kind::kPointer: {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%" PRIxPTR, reinterpret_cast<uintptr_t>(v.Ptr()));
      return buf;
    }
    case Kind::kHash:
      return "{ Hash of " + std::to_string(v.HashVal()->size()) + " Items }";
  }
  return std::string("Type: ") + v.Type();
}

}  // namespace clientes

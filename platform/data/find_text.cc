/*
 * Turns field values into the text they show and looks for a wanted text in such texts without
 * regard to case. OwnText chooses a formatter by the value's type, and its result can be passed to
 * TextSearch::FoundIn. TextSearch keeps the wanted text already folded, so each lookup has only
 * the field's side left to fold.
 */
#include "platform/data/find_text.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "unicode/case_fold.h"

namespace clientes {
namespace {

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The shortest decimal text that reads back as `value`.
std::string NumberText(double value) {
  char buffer[64];
  // Seventeen significant digits bring back any finite double, so a finite value has its text by
  // the last pass; 444.555 already stops at six.
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
    if (std::strtod(buffer, nullptr) == value) break;
  }
  // Plain decimals rather than an exponent, where the value has a reasonable size.
  if (std::fabs(value) < 1e15 && std::fabs(value) >= 1e-6 && std::strchr(buffer, 'e')) {
    std::snprintf(buffer, sizeof buffer, "%.6f", value);
    std::string text = buffer;
    while (text.back() == '0') text.pop_back();
    // The zeros go first and the point stops them: 100, found above as "1e+02", becomes
    // "100.000000", then "100." and then "100".
    if (text.back() == '.') text.pop_back();
    return text;
  }
  return buffer;
}

std::string CurrencyText(const Currency& money) {
  const bool negative = money.ten_thousandths < 0;
  // Negating as unsigned also works for the lowest int64_t, whose magnitude no int64_t can hold.
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(money.ten_thousandths)
                                      : static_cast<uint64_t>(money.ten_thousandths);
  std::string text = (negative ? "-" : "") + std::to_string(magnitude / 10000);
  // Adding 10000 and dropping the leading 1 keeps the inner zeros: 10050 has the remainder 50,
  // which gives 10050, then "0050", and in the end "1.005".
  std::string fraction = std::to_string(10000 + magnitude % 10000).substr(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  return fraction.empty() ? text : text + "." + fraction;
}

std::string DateText(const DateTime& date) {
  // Days from 30 December 1899; the fraction is the time of day, counted away from zero.
  const double whole = std::trunc(date.days);
  const int64_t day = static_cast<int64_t>(whole);
  // The distance from the whole day is taken without its sign, so -1.75 is day -1 at 64800
  // seconds, 18:00 on 29 December 1899.
  int64_t seconds = std::llround(std::fabs(date.days - whole) * 86400.0);
  int64_t days_from_epoch = day - 25569;  // 1 January 1970 is day 25569
  // A time within the last half second of a day rounds up to 86400, which would print as 24:00:00.
  // It becomes midnight of the next day, which is one day up for negative dates too.
  if (seconds >= 86400) {
    seconds -= 86400;
    ++days_from_epoch;
  }
  // Howard Hinnant's civil_from_days.
  const int64_t z = days_from_epoch + 719468;
  // Division rounds towards zero, so a negative z is first moved down to get the 400-year span it
  // lies in: -1 gives span -1, not 0.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  // The years here begin in March, which puts the leap day last. Months 10 and 11 are therefore
  // January and February, and the next line counts them to the following calendar year.
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04" PRId64 "-%02u-%02u", y, m, d);
  std::string text = buffer;
  if (seconds != 0) {
    std::snprintf(buffer, sizeof buffer, " %02d:%02d:%02d", static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    text += buffer;
  }
  return text;
}

std::string DecimalText(const Decimal& decimal) {
  // The 96-bit mantissa in decimal, by long division.
  uint32_t parts[3] = {static_cast<uint32_t>(decimal.low), static_cast<uint32_t>(decimal.low >> 32),
                       decimal.high};
  std::string digits;
  while (parts[0] != 0 || parts[1] != 0 || parts[2] != 0) {
    uint64_t remainder = 0;
    // Divides the mantissa by 10 from its highest part down, carrying each remainder above the
    // next 32 bits. As the remainder is below 10, each quotient fits its part again. The last
    // remainder is the lowest digit still missing, which is why digits are added in front.
    for (int i = 2; i >= 0; --i) {
      const uint64_t current = (remainder << 32) | parts[i];
      parts[i] = static_cast<uint32_t>(current / 10);
      remainder = current % 10;
    }
    digits.insert(digits.begin(), static_cast<char>('0' + remainder));
  }
  // Leaves at least one digit before the point: mantissa 5 at scale 2 becomes "005" and then
  // "0.05". A zero mantissa has no digits yet and gets its "0" here.
  if (digits.size() <= decimal.scale) digits.insert(0, decimal.scale + 1 - digits.size(), '0');
  std::string text = digits.substr(0, digits.size() - decimal.scale);
  std::string fraction = digits.substr(digits.size() - decimal.scale);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (!fraction.empty()) text += "." + fraction;
  // The fraction has lost its zeros by now, so zero at any scale is "0" and shows no minus sign.
  return (decimal.negative && text != "0" ? "-" : "") + text;
}

}  // namespace

TextSearch::TextSearch(std::string_view text) : folded_(CaseFolded(text)) {}

bool TextSearch::FoundIn(std::string_view field_text) const {
  // Needed for an empty field text: std::search would return its start, which is also its end, and
  // that reads as not found.
  if (folded_.empty()) return true;
  // ASCII, the most of any text, folds a byte at a time, without a copy.
  if (IsAscii(field_text)) {
    // Only the field's bytes are folded here. A wanted text with a byte from 0x80 up cannot match,
    // as ASCII folds to ASCII.
    return std::search(field_text.begin(), field_text.end(), folded_.begin(), folded_.end(),
                       [](char a, char b) { return FoldAscii(a) == b; }) != field_text.end();
  }
  return CaseFolded(field_text).find(folded_) != std::string::npos;
}

// Folds `text` anew on each call; a search through many fields should keep one TextSearch.
bool HoldsText(std::string_view field_text, std::string_view text) {
  return TextSearch(text).FoundIn(field_text);
}

std::optional<std::string> OwnText(const FieldValue& value) {
  struct Visitor {
    std::optional<std::string> operator()(std::monostate) const { return std::nullopt; }
    std::optional<std::string> operator()(bool v) const { return v ? "1" : "0"; }
    // std::to_string takes the byte as an int, so 65 shows as "65" and not as a letter.
    std::optional<std::string> operator()(uint8_t v) const { return std::to_string(v); }
    std::optional<std::string> operator()(int16_t v) const { return std::to_string(v); }
    std::optional<std::string> operator()(int32_t v) const { return std::to_string(v); }
    std::optional<std::string> operator()(int64_t v) const { return std::to_string(v); }
    std::optional<std::string> operator()(float v) const { return NumberText(v); }
    std::optional<std::string> operator()(double v) const { return NumberText(v); }
    std::optional<std::string> operator()(const Currency& v) const { return CurrencyText(v); }
    std::optional<std::string> operator()(const Decimal& v) const { return DecimalText(v); }
    std::optional<std::string> operator()(const DateTime& v) const { return DateText(v); }
    std::optional<std::string> operator()(const std::string& v) const { return v; }
    std::optional<std::string> operator()(const Bytes&) const { return std::nullopt; }
  };
  return std::visit(Visitor{}, value);
}

}  // namespace clientes

/*
 * Maps field kinds and values to ADO type numbers and sizes, shortens long values, and turns text
 * into exact decimals, currency amounts and automation dates. Both number parsers start from
 * SplitDecimal and then build an integer digit by digit, so no binary fraction is involved. Dates
 * go from calendar parts to a day count on an even time line, then to the automation form, and
 * last through a range check. Text that does not fit gives none, never an exception or a nearest
 * value, though currency rounds digits past the fourth decimal.
 */
#include "platform/data/field_value.h"

#include <cctype>
#include <cmath>
#include <limits>

#include "core/utf8.h"

namespace clientes {
namespace {

// ADO data-type numbers.
constexpr int kAdSmallInt = 2, kAdInteger = 3, kAdSingle = 4, kAdDouble = 5, kAdCurrency = 6,
              kAdDate = 7, kAdBoolean = 11, kAdVariant = 12, kAdUnsignedTinyInt = 17,
              kAdBigInt = 20, kAdGuid = 72, kAdNumeric = 131, kAdVarWChar = 202,
              kAdLongVarWChar = 203, kAdVarBinary = 204, kAdLongVarBinary = 205;

// The visitor must accept each alternative of FieldValue, so a new one needs its own overload
// here. A null has no type of its own and counts as a variant.
int AdoTypeOfValue(const FieldValue& value) {
  struct Visitor {
    int operator()(std::monostate) const { return kAdVariant; }
    int operator()(bool) const { return kAdBoolean; }
    int operator()(uint8_t) const { return kAdUnsignedTinyInt; }
    int operator()(int16_t) const { return kAdSmallInt; }
    int operator()(int32_t) const { return kAdInteger; }
    int operator()(int64_t) const { return kAdBigInt; }
    int operator()(float) const { return kAdSingle; }
    int operator()(double) const { return kAdDouble; }
    int operator()(const Currency&) const { return kAdCurrency; }
    int operator()(const Decimal&) const { return kAdNumeric; }
    int operator()(const DateTime&) const { return kAdDate; }
    int operator()(const std::string&) const { return kAdVarWChar; }
    int operator()(const Bytes&) const { return kAdVarBinary; }
  };
  return std::visit(Visitor{}, value);
}

// Days from 1 January 1970 of a Gregorian date (Howard Hinnant's days_from_civil).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day at the very end; January and February
  // therefore belong to the year before.
  y -= m <= 2;
  // An era is 400 years, or 146097 days. Division truncates toward zero, so 399 is taken off
  // negative years first to round down.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of the year counted from 1 March as 0. For 1 January the month index is 10, and (153 * 10
  // + 2) / 5 gives 306, the days from March to December.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the number of days from 1 March of year 0 to 1 January 1970.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// REQUIRES m from 1 to 12, since it indexes the table.
int DaysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Gregorian date and time of day as a count of days from 30 December 1899 on one time line.
double DayCountFromParts(int year, int month, int day, int hour, int minute, double second) {
  const int64_t days =
      DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
      DaysFromCivil(1899, 12, 30);
  // The time of day is added upward on both sides of day 0: 1 January 1900 at noon is 2.5, and 29
  // December 1899 at 18:00 is -0.25.
  return static_cast<double>(days) + (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

// Reads exactly count digits at text[pos] into out; advances pos.
bool ReadDigits(std::string_view text, size_t& pos, size_t count, int& out) {
  // On failure pos stays where it was, but out may already hold some of the digits.
  if (pos + count > text.size()) return false;
  out = 0;
  for (size_t i = 0; i < count; ++i) {
    const char c = text[pos + i];
    if (c < '0' || c > '9') return false;
    out = out * 10 + (c - '0');
  }
  pos += count;
  return true;
}

// Takes the character c at text[pos]; advances pos past it.
bool ReadChar(std::string_view text, size_t& pos, char c) {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

// A 96-bit unsigned number as three 32-bit words, least significant first.
struct Mantissa {
  uint32_t words[3] = {0, 0, 0};
  // this = this * 10 + digit; false on overflow.
  bool PushDigit(unsigned digit) {
    // The carry runs from the lowest word up. What is left after the third word does not fit in 96
    // bits, and the words are then no longer the number.
    uint64_t carry = digit;
    for (uint32_t& w : words) {
      const uint64_t v = static_cast<uint64_t>(w) * 10 + carry;
      w = static_cast<uint32_t>(v);
      carry = v >> 32;
    }
    return carry == 0;
  }
};

// The digits are views into the text given to SplitDecimal and last only as long as it does.
struct DecimalText {
  bool negative = false;
  std::string_view integer_digits;
  std::string_view fraction_digits;
};

// Splits "[+-]digits[.digits]" (blanks around allowed); none when not of that form.
std::optional<DecimalText> SplitDecimal(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  DecimalText parts;
  // The sign must touch the digits: "-5" passes, while "- 5" fails the digit check below.
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    parts.negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const size_t dot = text.find('.');
  parts.integer_digits = text.substr(0, dot);
  if (dot != std::string_view::npos) parts.fraction_digits = text.substr(dot + 1);
  const auto all_digits = [](std::string_view s) {
    for (char c : s) {
      if (c < '0' || c > '9') return false;
    }
    return true;
  };
  // One side of the point may be empty, so "5." and ".5" pass while "." and a lone sign do not. A
  // second point lands in the fraction and fails the digit check.
  if (parts.integer_digits.empty() && parts.fraction_digits.empty()) return std::nullopt;
  if (!all_digits(parts.integer_digits) || !all_digits(parts.fraction_digits)) return std::nullopt;
  return parts;
}

}  // namespace

// Only a variant column looks at the value; for the other kinds the declared kind decides, even
// when the value is null. Without a value a variant column stays a variant.
int AdoTypeOf(FieldKind kind, const FieldValue* value) {
  switch (kind) {
    case FieldKind::kVariant:
      return value ? AdoTypeOfValue(*value) : kAdVariant;
    case FieldKind::kBoolean:
      return kAdBoolean;
    case FieldKind::kByte:
      return kAdUnsignedTinyInt;
    case FieldKind::kInt16:
      return kAdSmallInt;
    case FieldKind::kInt32:
      return kAdInteger;
    case FieldKind::kInt64:
      return kAdBigInt;
    case FieldKind::kSingle:
      return kAdSingle;
    case FieldKind::kDouble:
      return kAdDouble;
    case FieldKind::kCurrency:
      return kAdCurrency;
    case FieldKind::kDecimal:
      return kAdNumeric;
    case FieldKind::kDate:
      return kAdDate;
    case FieldKind::kText:
      return kAdVarWChar;
    case FieldKind::kMemo:
      return kAdLongVarWChar;
    case FieldKind::kGuid:
      return kAdGuid;
    case FieldKind::kBinary:
      return kAdVarBinary;
    case FieldKind::kLongBinary:
      return kAdLongVarBinary;
  }
  return kAdVariant;
}

// Bytes are cut by count and text by characters; other values are left alone.
void Shorten(FieldValue& value, size_t characters) {
  if (auto* bytes = std::get_if<Bytes>(&value)) {
    if (bytes->size() > characters) bytes->resize(characters);
    return;
  }
  auto* text = std::get_if<std::string>(&value);
  // A character takes at least one byte, so a text with no more bytes than the limit needs no
  // decoding.
  if (text == nullptr || text->size() <= characters) return;
  // The cut falls after character number `characters`, counted as the text is shown: a
  // byte that begins no well-formed sequence is a character of its own.
  const std::string_view whole(*text);
  size_t at = 0;
  // Whole sequences are stepped over, so the cut never splits one: "Año" cut to 2 characters keeps
  // 3 bytes, "Añ".
  for (size_t count = 0; count < characters && at < whole.size(); ++count) {
    at += DecodeUtf8(whole.substr(at)).length;
  }
  text->resize(at);
}

int64_t DefaultDefinedSize(FieldKind kind) {
  switch (kind) {
    case FieldKind::kBoolean:
      return 2;
    case FieldKind::kByte:
      return 1;
    case FieldKind::kInt16:
      return 2;
    case FieldKind::kInt32:
      return 4;
    case FieldKind::kInt64:
      return 8;
    case FieldKind::kSingle:
      return 4;
    case FieldKind::kDouble:
    case FieldKind::kCurrency:
      return 8;
    case FieldKind::kDecimal:
      return 19;
    case FieldKind::kDate:
      return 8;
    case FieldKind::kText:
      return 255;
    case FieldKind::kMemo:
      return 536870910;
    case FieldKind::kGuid:
      return 16;
    case FieldKind::kBinary:
      return 510;
    case FieldKind::kLongBinary:
      return 1073741823;
    case FieldKind::kVariant:
      return 16;
  }
  return 0;
}

// Integer and fraction digits run into one mantissa, and the scale records where the point was:
// "-12.50" gives 1250, scale 2, negative. Trailing zeros are kept, so "12.5" and "12.50" differ in
// scale.
std::optional<Decimal> ParseDecimal(std::string_view text) {
  const std::optional<DecimalText> parts = SplitDecimal(text);
  // 28 is the greatest scale an automation decimal can have; a longer fraction is refused rather
  // than rounded.
  if (!parts || parts->fraction_digits.size() > 28) return std::nullopt;
  Mantissa mantissa;
  for (std::string_view digits : {parts->integer_digits, parts->fraction_digits}) {
    for (char c : digits) {
      if (!mantissa.PushDigit(static_cast<unsigned>(c - '0'))) return std::nullopt;
    }
  }
  Decimal result;
  result.low = static_cast<uint64_t>(mantissa.words[1]) << 32 | mantissa.words[0];
  result.high = mantissa.words[2];
  result.scale = static_cast<uint8_t>(parts->fraction_digits.size());
  // Zero never carries a sign, so "-0.00" is stored as plain zero.
  result.negative = parts->negative && (result.low != 0 || result.high != 0);
  return result;
}

std::optional<Currency> ParseCurrency(std::string_view text) {
  const std::optional<DecimalText> parts = SplitDecimal(text);
  if (!parts) return std::nullopt;
  // Magnitude in ten-thousandths, built in unsigned 64 bits with an overflow check.
  constexpr uint64_t kLimit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  uint64_t magnitude = 0;
  const auto push = [&](unsigned digit) {
    // The test is turned around so that it cannot itself overflow: it holds back exactly the
    // digits for which magnitude * 10 + digit would pass kLimit.
    if (magnitude > (kLimit - digit) / 10) return false;
    magnitude = magnitude * 10 + digit;
    return true;
  };
  for (char c : parts->integer_digits) {
    if (!push(static_cast<unsigned>(c - '0'))) return std::nullopt;
  }
  // Exactly four decimals are pushed, with zeros for missing ones: "2.5" becomes 25000.
  for (size_t i = 0; i < 4; ++i) {
    const char c = i < parts->fraction_digits.size() ? parts->fraction_digits[i] : '0';
    if (!push(static_cast<unsigned>(c - '0'))) return std::nullopt;
  }
  // The fifth decimal alone decides the rounding, and on the magnitude, so halves go away from
  // zero: "1.23456" gives 12346 and "-1.00005" gives -10001.
  if (parts->fraction_digits.size() > 4 && parts->fraction_digits[4] >= '5') {
    if (magnitude == kLimit) return std::nullopt;
    ++magnitude;
  }
  const int64_t signed_value = static_cast<int64_t>(magnitude);
  // The magnitude is at most the greatest int64_t, so neither the cast nor the negation can
  // overflow.
  return Currency{parts->negative ? -signed_value : signed_value};
}

std::optional<DateTime> AutomationDate(double days) {
  // 1 January 100 and the day after 31 December 9999; before day 0 the time of day counts
  // away from zero, so the first day reaches down to its last instant.
  constexpr double kFirstDay = -657434.0, kDayAfterLast = 2958466.0;
  // Written as a negated "inside" test so that a NaN, which fails both comparisons, is refused
  // too. 1 January 100 at 18:00 is -657434.75, which is why the lower bound lies a whole day
  // further down.
  if (!(days > kFirstDay - 1.0 && days < kDayAfterLast)) return std::nullopt;
  return DateTime{days};
}

std::optional<DateTime> AutomationDateOfDayCount(double days) {
  // For 29 December 1899 at 18:00 the even count is -0.25: whole is -1, the time of day is 0.75,
  // and the result is -1.75.
  const double whole = std::floor(days);
  // Before 30 December 1899 the day counts down but the time of day still adds its fraction
  // away from zero, as the automation date type stores it.
  return AutomationDate(whole >= 0 ? days : whole - (days - whole));
}

// Takes "yyyy-mm-dd", then optionally " " or "T" with hours and minutes, then optional seconds and
// their fraction. A year below 100 can pass the checks here but is refused by AutomationDate.
std::optional<DateTime> ParseIsoDateTime(std::string_view text) {
  size_t pos = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  double fraction = 0.0;
  if (!ReadDigits(text, pos, 4, year) || !ReadChar(text, pos, '-') ||
      !ReadDigits(text, pos, 2, month) || !ReadChar(text, pos, '-') ||
      !ReadDigits(text, pos, 2, day)) {
    return std::nullopt;
  }
  // The month is checked first because DaysInMonth indexes its table with it.
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return std::nullopt;
  if (pos < text.size() && (text[pos] == ' ' || text[pos] == 'T')) {
    ++pos;
    if (!ReadDigits(text, pos, 2, hour) || !ReadChar(text, pos, ':') ||
        !ReadDigits(text, pos, 2, minute)) {
      return std::nullopt;
    }
    if (pos < text.size() && text[pos] == ':') {
      ++pos;
      if (!ReadDigits(text, pos, 2, second)) return std::nullopt;
      if (pos < text.size() && text[pos] == '.') {
        ++pos;
        // Each digit weighs a tenth of the one before, so ".25" adds 0.2 and 0.05. A point with no
        // digit after it is refused.
        double scale = 0.1;
        const size_t start = pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
          fraction += (text[pos++] - '0') * scale;
          scale /= 10;
        }
        if (pos == start) return std::nullopt;
      }
    }
    if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
    // The "Z" is accepted only after a time and shifts nothing: the clock time is kept as written.
    if (pos < text.size() && text[pos] == 'Z') ++pos;
  }
  // Anything left over, even a trailing blank, makes the whole text invalid.
  if (pos != text.size()) return std::nullopt;
  return AutomationDateOfDayCount(
      DayCountFromParts(year, month, day, hour, minute, second + fraction));
}

}  // namespace clientes

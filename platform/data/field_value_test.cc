/*
 * Checks the parsing, shortening and range functions of field_value.h against tables of cases.
 * Each test walks an array that pairs an input with the result it must give, and a parser's
 * expected std::nullopt means that the text must be refused. The tests share no state, so a new
 * case is one more line in a table.
 */
#include "platform/data/field_value.h"

#include <gtest/gtest.h>

#include <limits>

namespace clientes {
namespace {

// Equality compares mantissa, scale and sign one by one, so the cases fix the representation and
// not just the numeric value: "123.45" must be 12345 at scale 2, and "-0" must lose its sign. The
// 29-digit number that is accepted is 2^96 - 1, the largest mantissa; one more is refused.
TEST(FieldValue, ParsesDecimals) {
  struct Case {
    const char* text;
    std::optional<Decimal> expected;
  };
  const Case cases[] = {
      {"123.45", Decimal{0, 12345, 2, false}},
      {"-7", Decimal{0, 7, 0, true}},
      {"-0", Decimal{0, 0, 0, false}},
      {".5", Decimal{0, 5, 1, false}},
      // 2^64 needs the high word.
      {"18446744073709551616", Decimal{1, 0, 0, false}},
      {"79228162514264337593543950335", Decimal{0xFFFFFFFF, 0xFFFFFFFFFFFFFFFF, 0, false}},
      {"79228162514264337593543950336", std::nullopt},
      {"1e5", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"12a", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseDecimal(c.text), c.expected) << c.text;
}

// The expected numbers count ten-thousandths, so "3.5000" is 35000. "0.00005" is half a unit and
// rounds up to 1, while "0.00004" rounds to 0.
TEST(FieldValue, ParsesCurrency) {
  struct Case {
    const char* text;
    std::optional<int64_t> expected;
  };
  const Case cases[] = {
      {"3.5000", 35000},
      {"-12.34", -123400},
      {"0.00005", 1},
      {"0.00004", 0},
      {"1234.5678", 12345678},
      {"922337203685477.5807", INT64_MAX},
      {"922337203685477.5808", std::nullopt},
      {"abc", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<Currency> parsed = ParseCurrency(c.text);
    // Comparing optionals keeps a refused text apart from one that parses to zero.
    EXPECT_EQ(parsed ? std::optional<int64_t>(parsed->ten_thousandths) : std::nullopt, c.expected)
        << c.text;
  }
}

// Before day 0 the time of day is counted away from zero: 06:00 on 29 December 1899 is day -1 and
// a quarter, hence -1.25 and not -0.75.
TEST(FieldValue, ParsesIsoDates) {
  struct Case {
    const char* text;
    std::optional<double> days;
  };
  const Case cases[] = {
      {"1899-12-30", 0.0},
      {"1900-01-01 12:00", 2.5},
      {"2000-01-01", 36526.0},
      {"2000-01-01T06:00:00.000Z", 36526.25},
      {"2024-02-29", 45351.0},
      {"1899-12-29 06:00:00", -1.25},
      {"1899-12-29 18:00", -1.75},
      {"1776-07-04 12:00", -45103.5},
      {"2023-02-29", std::nullopt},
      {"2000-13-01", std::nullopt},
      {"2000-01-01 24:00", std::nullopt},
      {"01/02/2000", std::nullopt},
      {"2000-01-01 12", std::nullopt},
      // The automation date's range is the years 100 to 9999.
      {"0100-01-01", -657434.0},
      {"9999-12-31 23:59:59", 2958465.0 + 86399.0 / 86400.0},
      {"0099-12-31", std::nullopt},
      {"0000-01-01", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<DateTime> parsed = ParseIsoDateTime(c.text);
    // A mismatch ends the test here, so *c.days below is read only when it holds a value.
    ASSERT_EQ(parsed.has_value(), c.days.has_value()) << c.text;
    if (parsed) {
      // Allows for rounding in the last places, since a fraction such as 86399/86400 has no exact
      // binary form.
      EXPECT_DOUBLE_EQ(parsed->days, *c.days) << c.text;
    }
  }
}

// The limit counts characters: three two-byte letters cut to 2 leave four bytes, and a four-byte
// character is kept whole. The literal before "b" is split because "b" is a hex digit and would
// otherwise extend the \x80 escape.
TEST(FieldValue, ShortenCutsTextsByCharactersAndBytesByBytes) {
  const struct {
    FieldValue value;
    size_t limit;
    FieldValue expected;
  } cases[] = {
      {std::string("abcdef"), 3, std::string("abc")},
      {std::string("abc"), 3, std::string("abc")},
      {std::string("\xC3\xB1\xC3\xB1\xC3\xB1"), 2, std::string("\xC3\xB1\xC3\xB1")},
      {std::string("a\xF0\x9F\x98\x80"
                   "b"),
       2, std::string("a\xF0\x9F\x98\x80")},
      // Bytes that begin no well-formed sequence count one each, as they are shown.
      {std::string("\x80\xC3x\xC3\xB1"), 3, std::string("\x80\xC3x")},
      {Bytes{1, 2, 3, 4}, 2, Bytes{1, 2}},
      {int32_t{123456}, 2, int32_t{123456}},
  };
  for (const auto& c : cases) {
    // Shorten changes its argument in place, so it works on a copy of the constant case.
    FieldValue value = c.value;
    Shorten(value, c.limit);
    EXPECT_EQ(value, c.expected);
  }
}

// The fraction of a negative date moves away from zero, so -657434.99 still lies on the first day
// allowed, while -657435.0 is the day before it.
TEST(FieldValue, AutomationDatesStayInTheirRange) {
  struct Case {
    double days;
    bool is_date;
  };
  const Case cases[] = {
      {0.0, true},
      {-657434.0, true},
      {-657434.99, true},
      {2958465.99, true},
      {-657435.0, false},
      {2958466.0, false},
      {1e300, false},
      {-1e300, false},
      {std::numeric_limits<double>::quiet_NaN(), false},
      {std::numeric_limits<double>::infinity(), false},
  };
  for (const Case& c : cases) {
    const std::optional<DateTime> date = AutomationDate(c.days);
    EXPECT_EQ(date.has_value(), c.is_date) << c.days;
    if (date) {
      EXPECT_EQ(date->days, c.days);
    }
  }
}

}  // namespace
}  // namespace clientes

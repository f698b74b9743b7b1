// Which fields show a text, and the Find criteria the record set understands.
#include "platform/data/find_text.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/data/field_value.h"
#include "platform/data/find_criteria.h"

namespace clientes {
namespace {

TEST(FindText, AFieldShowsATextItsOwnTextHolds) {
  EXPECT_TRUE(HoldsText("Peña Nieto", "PEñA"));  // ñ is itself, E is e
  EXPECT_TRUE(HoldsText("Peña Nieto", "ña n"));
  EXPECT_FALSE(HoldsText("Peña Nieto",
                         "PEÑA "
                         "X"));
  EXPECT_TRUE(HoldsText("PEÑA", "peña"));   // without regard to case, as Unicode folds it
  EXPECT_FALSE(HoldsText("Pena", "peña"));  // an accent is not case
  EXPECT_EQ(OwnText(FieldValue(int32_t{-42}), FieldKind::kInt32), "-42");
  EXPECT_EQ(OwnText(FieldValue(444.555), FieldKind::kDouble), "444.555");
  EXPECT_EQ(OwnText(FieldValue(Currency{35000}), FieldKind::kCurrency), "3.50");  // as shown
  EXPECT_EQ(OwnText(FieldValue(DateTime{27293.0}), FieldKind::kDate), "1974-09-21");
  EXPECT_EQ(OwnText(FieldValue(DateTime{27293.5}), FieldKind::kDate), "1974-09-21 12:00:00");
  EXPECT_EQ(OwnText(FieldValue(Decimal{0, 12345, 2, true}), FieldKind::kDecimal), "-123.45");
  EXPECT_EQ(OwnText(FieldValue(std::monostate{}), FieldKind::kText), std::nullopt);
  EXPECT_EQ(OwnText(FieldValue(Bytes{1, 2}), FieldKind::kBinary), std::nullopt);
}

// A field's own text is the one tabla's cell shows for it: a real in its shortest form,
// plain up to 20 characters and scientific beyond; a logical as T or F; a currency with two
// decimals at least; a real beside the integers of an untyped field with its point.
TEST(FindText, AFieldsOwnTextIsTheTextItsCellShows) {
  struct Case {
    FieldValue value;
    FieldKind kind;
    const char* text;
  };
  const Case cases[] = {
      {5e-324, FieldKind::kDouble, "5e-324"},
      {1e300, FieldKind::kDouble, "1e+300"},
      {1e-20, FieldKind::kDouble, "1e-20"},
      {0.000025, FieldKind::kDouble, "0.000025"},
      {0.1 + 0.2, FieldKind::kDouble, "0.30000000000000004"},
      {1e19, FieldKind::kDouble, "10000000000000000000"},
      {1e20, FieldKind::kDouble, "1e+20"},
      {-2.0, FieldKind::kDouble, "-2"},
      {0.1F, FieldKind::kSingle, "0.1"},
      {4.0, FieldKind::kVariant, "4.0"},
      {-0.5, FieldKind::kVariant, "-0.5"},
      {1e300, FieldKind::kVariant, "1e+300"},
      {int32_t{4}, FieldKind::kVariant, "4"},
      {3.0, FieldKind::kCurrency, "3.00"},
      {Currency{-12345678}, FieldKind::kCurrency, "-1234.5678"},
      {Currency{INT64_MAX}, FieldKind::kCurrency, "922337203685477.5807"},
      {true, FieldKind::kBoolean, "T"},
      {false, FieldKind::kBoolean, "F"},
      {Decimal{0, 1, 28, false}, FieldKind::kDecimal, "0.0000000000000000000000000001"},
      {std::string(" 4"), FieldKind::kVariant, " 4"},
  };
  for (const Case& c : cases) EXPECT_EQ(OwnText(c.value, c.kind), c.text) << c.text;
  EXPECT_EQ(PlainRealText(1e-20), "0.00000000000000000001");
  EXPECT_EQ(WithCents("1e+300"), "1e+300");
  EXPECT_EQ(WithPoint("inf"), "inf");
}

TEST(FindCriteria, OnlyTheContainsFormIsUnderstood) {
  struct Case {
    const char* criteria;
    const char* field;  // nullptr: refused
    const char* text;
  };
  const Case cases[] = {
      {"Name LIKE '*ab*'", "Name", "ab"},
      {"  [Last name] like '%O''Brien%' ", "Last name", "O'Brien"},
      {"Name LIKE '*a*b*'", "Name", "a*b"},
      {"Name LIKE 'ab*'", nullptr, nullptr},
      {"Name LIKE '**'", nullptr, nullptr},
      {"Name = 'ab'", nullptr, nullptr},
      {"Name LIKE '*ab*' AND x", nullptr, nullptr},
      {"[Name LIKE '*ab*'", nullptr, nullptr},
      // Any name in brackets, a "]" in it doubled.
      {"[[brackets]]] LIKE '*x*'", "[brackets]", "x"},
      {"[a]] b] LIKE '*x*'", "a] b", "x"},
      {"[[f]] g] LIKE '*x*'", "[f] g", "x"},
      {"[it's \"q\"] LIKE '*x*'", "it's \"q\"", "x"},
      {"[a]]] b] LIKE '*x*'", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<FindCriteria> parsed = ParseFindCriteria(c.criteria);
    if (c.field == nullptr) {
      EXPECT_FALSE(parsed) << c.criteria;
      continue;
    }
    ASSERT_TRUE(parsed) << c.criteria;
    EXPECT_EQ(parsed->field, c.field);
    EXPECT_EQ(parsed->text, c.text);
  }
}

}  // namespace
}  // namespace clientes

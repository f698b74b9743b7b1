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
  EXPECT_EQ(OwnText(FieldValue(int32_t{-42})), "-42");
  // 444.555 has no exact binary form, yet it must show without stray digits, as the shortest text
  // that reads back is chosen.
  EXPECT_EQ(OwnText(FieldValue(444.555)), "444.555");
  EXPECT_EQ(OwnText(FieldValue(Currency{35000})), "3.5");
  EXPECT_EQ(OwnText(FieldValue(DateTime{27293.0})), "1974-09-21");
  EXPECT_EQ(OwnText(FieldValue(DateTime{27293.5})), "1974-09-21 12:00:00");
  // Scale 2 sets the point before the last two digits of the mantissa 12345.
  EXPECT_EQ(OwnText(FieldValue(Decimal{0, 12345, 2, true})), "-123.45");
  // Null and binary values give none rather than an empty text, so that even a search for an empty
  // text can pass them over.
  EXPECT_EQ(OwnText(FieldValue(std::monostate{})), std::nullopt);
  EXPECT_EQ(OwnText(FieldValue(Bytes{1, 2})), std::nullopt);
}

// Only the outer wildcards are special, so '*a*b*' looks for "a*b". The refused cases lack a
// leading wildcard, have an empty text, use another operator, go on after the pattern or leave the
// bracket open.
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
  };
  for (const Case& c : cases) {
    const std::optional<FindCriteria> parsed = ParseFindCriteria(c.criteria);
    if (c.field == nullptr) {
      EXPECT_FALSE(parsed) << c.criteria;
      // A refused case has null pointers for field and text, which must not reach the string
      // comparisons below.
      continue;
    }
    ASSERT_TRUE(parsed) << c.criteria;
    EXPECT_EQ(parsed->field, c.field);
    EXPECT_EQ(parsed->text, c.text);
  }
}

}  // namespace
}  // namespace clientes

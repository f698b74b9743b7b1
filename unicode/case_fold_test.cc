#include "unicode/case_fold.h"

#include <gtest/gtest.h>

namespace clientes {
namespace {

TEST(CaseFold, TextsThatDifferInCaseFoldAlike) {
  struct Case {
    const char* a;
    const char* b;
  };
  const Case same[] = {
      {"Nuria Álvarez", "nuria álvarez"},
      {"Raúl MUÑOZ", "raúl muñoz"},
      {"Ñandú", "ñandú"},
      {"STRASSE", "straße"},
      {"ΣΊΣΥΦΟΣ", "σίσυφοσ"},
      {"Ǆ", "ǆ"},
      {"e\u0301", "\u00E9"},  // a mark after its letter and the letter that holds it
      {"ABC", "abc"},
  };
  for (const Case& c : same) EXPECT_EQ(CaseFolded(c.a), CaseFolded(c.b)) << c.a;
  EXPECT_NE(CaseFolded("alvarez"), CaseFolded("álvarez"));  // accents are not case
}

TEST(CaseFold, BytesThatAreNotUtf8StayAsTheyAre) {
  EXPECT_EQ(CaseFolded("A\xffÑ\xc3"), "a\xffñ\xc3");
  EXPECT_EQ(CaseFolded(std::string("A\0B", 3)), std::string("a\0b", 3));
  EXPECT_EQ(CaseFolded(""), "");
}

}  // namespace
}  // namespace clientes

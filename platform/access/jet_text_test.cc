#include "platform/access/jet_text.h"

#include <gtest/gtest.h>

#include <string>

namespace clientes {
namespace {

TEST(JetText, DecodesPlainAndCompressedText) {
  using namespace std::string_literals;
  struct Case {
    std::string raw;
    std::u16string text;
  };
  const Case cases[] = {
      {"a\0=\xd8\0\xde"
       "a\0"s,
       u"a\U0001F600a"},
      {"\xff\xfe"
       "only"s,
       u"only"},
      {"\xff\xfe\xe4k"s, u"\u00e4k"},
      // Single bytes, then a UTF-16 segment (Cyrillic), then single bytes again.
      {"\xff\xfe"
       "ab\0\x1c\x04\x38\x04\0cd"s,
       u"ab\u041c\u0438cd"},
      {"\x1c\x04\x38"s, u"\u041c"},
      {""s, u""},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeJetText(c.raw), c.text);
}

}  // namespace
}  // namespace clientes

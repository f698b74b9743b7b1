/*
 * Checks the conversions between UTF-16 and byte strings in both directions, for ordinary text and
 * for input that has no exact counterpart. The tests of AnsiToUtf16 and Utf16ToAnsi expect code
 * page 850 bytes and do not select an encoding themselves, so they depend on that one being in
 * effect.
 */
#include "platform/com/text_conversion.h"

#include <gtest/gtest.h>

namespace clientes::com {
namespace {

TEST(TextConversion, EveryCodePageByteRoundTrips) {
  std::string all;
  // The counter is an int because a char cannot reach 256.
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::u16string wide = AnsiToUtf16(all);
  ASSERT_EQ(wide.size(), 256u);
  EXPECT_EQ(Utf16ToAnsi(wide), all);
  for (int b = 0; b < 128; ++b) EXPECT_EQ(wide[b], static_cast<char16_t>(b));
}

TEST(TextConversion, SpanishAndGermanLetters) {
  struct Case {
    std::u16string_view text;
    std::string ansi;
  };
  // The last byte string is split because a hex escape takes in every hex digit that follows,
  // including the letter a.
  const Case cases[] = {
      {u"ñ", "\xA4"},
      {u"Ñ", "\xA5"},
      {u"Ü", "\x9A"},
      {u"á", "\xA0"},
      {u"é", "\x82"},
      {u"ç", "\x87"},
      {u"─", "\xC4"},
      {u"\u00A0", "\xFF"},
      {u"Peña Müller",
       "Pe\xA4"
       "a M\x81ller"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf16ToAnsi(c.text), c.ansi);
    EXPECT_EQ(AnsiToUtf16(c.ansi), c.text);
  }
}

TEST(TextConversion, UnrepresentableCharactersBecomeOneQuestionMarkEach) {
  EXPECT_EQ(Utf16ToAnsi(u"a€b"), "a?b");
  EXPECT_EQ(Utf16ToAnsi(u"x\U0001F600y"), "x?y");  // a surrogate pair is one character
  EXPECT_EQ(Utf16ToAnsi(u"\U0001F600\U0001F600"), "??");
  EXPECT_EQ(Utf16ToAnsi(std::u16string_view(u"\xD800z", 2)), "?z");  // unpaired surrogate
  // The explicit length keeps the text after the NUL, where a plain literal would end.
  EXPECT_EQ(Utf16ToAnsi(std::u16string_view(u"a\0b", 3)), std::string("a\0b", 3));
}

TEST(TextConversion, Utf8RoundTrip) {
  const std::u16string texts[] = {u"", u"plain", u"Peña Müller", u"€", u"\U0001F600"};
  for (const std::u16string& text : texts) EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
  // The three characters take two, three and four bytes in UTF-8.
  EXPECT_EQ(Utf16ToUtf8(u"ñ€\U0001F600"), "\xC3\xB1\xE2\x82\xAC\xF0\x9F\x98\x80");
}

TEST(TextConversion, BadUtf8AndLoneSurrogatesBecomeReplacement) {
  EXPECT_EQ(Utf8ToUtf16("a\xFF"
                        "b"),
            u"a\uFFFDb");
  EXPECT_EQ(Utf8ToUtf16("\xC3"), u"\uFFFD");                      // truncated sequence
  EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");            // overlong
  EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // encoded surrogate
  EXPECT_EQ(Utf16ToUtf8(std::u16string_view(u"\xDC00", 1)), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace clientes::com

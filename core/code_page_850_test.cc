/*
 * Checks the conversions between code page 850 bytes and Unicode in both directions. The forward
 * table is walked over all 256 bytes and pinned at a few known pairs, and the reverse lookup is
 * checked against the same bytes. Whole strings then go through the UTF-8 functions, which rest on
 * the per-character ones.
 */
#include "core/code_page_850.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace clientes {
namespace {

TEST(CodePage850, EveryByteIsOneCharacterAndComesBack) {
  std::set<char32_t> characters;
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t ch = kCodePage850[static_cast<size_t>(byte)];
    characters.insert(ch);
    EXPECT_EQ(CodePage850Byte(ch), byte) << byte;
    EXPECT_EQ(CodePage850Char(ch), static_cast<char>(byte)) << byte;
  }
  // The set drops duplicates, so 256 entries mean that no two bytes share a character; the reverse
  // table would keep only the higher byte of such a pair.
  EXPECT_EQ(characters.size(), 256u);
}

TEST(CodePage850, KnownBytes) {
  struct Case {
    uint8_t byte;
    char32_t ch;
  };
  const Case cases[] = {
      {0x00, U'\0'}, {0x1B, U'\x1b'}, {0x41, U'A'}, {0x7F, U'\x7f'},   {0x81, U'ü'},
      {0x9A, U'Ü'},  {0xA0, U'á'},    {0xA4, U'ñ'}, {0xA5, U'Ñ'},      {0xB3, U'│'},
      {0xC4, U'─'},  {0xCD, U'═'},    {0xDA, U'┌'}, {0xF0, U'\u00AD'}, {0xFF, U'\u00A0'},
  };
  for (const Case& c : cases) EXPECT_EQ(kCodePage850[c.byte], c.ch) << int(c.byte);
}

TEST(CodePage850, CharactersItLacksHaveNoByte) {
  // Two ways of having no byte are covered: U+20AC lies inside the reverse table with entry 0,
  // while U+263A lies past its end and must be stopped before the lookup.
  for (char32_t ch : {U'€', U'☺', U'‐', U'Ω', U'\u0080', U'\u009F', U'\uFFFD', U'\U0001F600',
                      char32_t{0xD800}, char32_t{0x10FFFF}, char32_t{0x110000}}) {
    EXPECT_EQ(CodePage850Byte(ch), std::nullopt) << std::hex << uint32_t{ch};
    EXPECT_EQ(CodePage850Char(ch), '?') << std::hex << uint32_t{ch};
  }
}

TEST(CodePage850, ProgramTextAsUtf8AndBack) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all.push_back(static_cast<char>(byte));
  EXPECT_EQ(Utf8ToCodePage850(CodePage850ToUtf8(all)), all);
  struct Case {
    std::string_view text, utf8;
  };
  // The first literal is split because a hex escape takes every hex digit after it, so "\xA4a"
  // would be one escape. The last one gives its length, since a view of a bare literal ends at the
  // zero byte.
  const Case cases[] = {
      {"Pe\xA4"
       "a M\x81ller",
       "Peña Müller"},
      {"\xDA\xC4\xBF", "┌─┐"},
      {std::string_view("a\0b", 3), std::string_view("a\0b", 3)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CodePage850ToUtf8(c.text), c.utf8);
    EXPECT_EQ(Utf8ToCodePage850(c.utf8), c.text);
  }
  EXPECT_EQ(Utf8ToCodePage850("a€b\U0001F600"), "a?b?");  // one "?" per character
  EXPECT_EQ(Utf8ToCodePage850("x\xC0\xAF"
                              "y"),
            "x??y");  // and per byte that is not UTF-8
}

}  // namespace
}  // namespace clientes

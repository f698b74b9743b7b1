/*
 * Checks the UTF-8 decoder and encoder against each other and against byte sequences written out
 * by hand. One test sends every scalar value through both; the rest use tables of boundary,
 * malformed and cut-off sequences. The malformed ones go through a helper that decodes a whole
 * text, so they also check where decoding resumes after a bad byte.
 */
#include "core/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace clientes {
namespace {

// Every character of 'text', as the decoder takes them one after another.
std::u32string DecodeAll(std::string_view text) {
  std::u32string decoded;
  while (!text.empty()) {
    const Utf8Char ch = DecodeUtf8(text);
    decoded.push_back(ch.code_point);
    // The loop ends because a decoded length is at least 1, even for an invalid byte, and does not
    // exceed the bytes left.
    text.remove_prefix(ch.length);
  }
  return decoded;
}

TEST(Utf8, EveryScalarValueRoundTripsInItsShortestForm) {
  for (char32_t code_point = 0; code_point <= 0x10FFFF; ++code_point) {
    // Jumps from U+D7FF straight to U+E000. A surrogate would be encoded as U+FFFD and so could
    // not come back as itself.
    if (code_point == 0xD800) code_point = 0xE000;  // surrogates are no scalar values
    std::string encoded;
    AppendUtf8(code_point, encoded);
    const size_t shortest = code_point < 0x80      ? 1
                            : code_point < 0x800   ? 2
                            : code_point < 0x10000 ? 3
                                                   : 4;
    // ASSERT rather than EXPECT, so that a broken encoder stops the test at its first bad value
    // instead of reporting up to a million of them.
    ASSERT_EQ(encoded.size(), shortest) << std::hex << uint32_t{code_point};
    const Utf8Char decoded = DecodeUtf8(encoded);
    ASSERT_TRUE(decoded.valid) << std::hex << uint32_t{code_point};
    ASSERT_EQ(decoded.code_point, code_point);
    ASSERT_EQ(decoded.length, shortest);
  }
}

TEST(Utf8, TheEdgesOfEachLength) {
  struct Case {
    std::string_view bytes;
    char32_t code_point;
  };
  // The first and last code point of each length, and both neighbours of the surrogate gap. The
  // NUL case passes its length because a string_view made from a plain literal would end at the
  // NUL and be empty. The last literal is split because 'a' is a hex digit and would otherwise
  // join the \xB1 escape; it also shows that bytes after the character are ignored.
  const Case cases[] = {
      {std::string_view("\0", 1), 0},
      {"\x7F", 0x7F},
      {"\xC2\x80", 0x80},
      {"\xDF\xBF", 0x7FF},
      {"\xE0\xA0\x80", 0x800},
      {"\xED\x9F\xBF", 0xD7FF},
      {"\xEE\x80\x80", 0xE000},
      {"\xEF\xBF\xBF", 0xFFFF},
      {"\xF0\x90\x80\x80", 0x10000},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF},
      {"\xC3\xB1"
       "a",
       U'ñ'},
  };
  for (const Case& c : cases) {
    const Utf8Char ch = DecodeUtf8(c.bytes);
    EXPECT_TRUE(ch.valid) << testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(ch.code_point, c.code_point) << testing::PrintToString(std::string(c.bytes));
  }
  // Characters of one, two, three and four bytes go into the same string, which shows that the
  // encoder appends and keeps what is there.
  std::string text;
  for (char32_t code_point : {U'P', U'ñ', U'€', U'\U0001F600'}) AppendUtf8(code_point, text);
  EXPECT_EQ(text, "P\xC3\xB1\xE2\x82\xAC\xF0\x9F\x98\x80");
}

// Every byte that does not begin a well-formed sequence is one U+FFFD on its own.
TEST(Utf8, EachInvalidByteIsOneReplacementCharacter) {
  constexpr char32_t R = kReplacementCharacter;
  struct Case {
    const char* name;
    std::string_view bytes;
    std::u32string decoded;
  };
  // The expected text has one R for each rejected byte. In the sequence cut by a new lead byte, C3
  // C3 B1, only the first C3 is lost: decoding resumes at the second, which still gives its
  // character.
  const Case cases[] = {
      {"a lone continuation byte", "a\x80z", {U'a', R, U'z'}},
      {"bytes that never occur", "\xFE\xFF\xC0\xC1\xF5\xF8", {R, R, R, R, R, R}},
      {"overlong slash in two bytes", "\xC0\xAF", {R, R}},
      {"overlong in three bytes", "\xE0\x80\xAF", {R, R, R}},
      {"overlong in four bytes", "\xF0\x80\x80\xAF", {R, R, R, R}},
      {"an encoded high surrogate", "\xED\xA0\x80", {R, R, R}},
      {"an encoded low surrogate", "\xED\xBF\xBF", {R, R, R}},
      {"past U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
      {"a sequence cut by an ASCII byte",
       "\xE2\x82"
       "a",
       {R, R, U'a'}},
      {"a sequence cut by a new lead byte", "\xC3\xC3\xB1", {R, U'ñ'}},
      {"a sequence cut by the end", "x\xF0\x9F\x98", {U'x', R, R, R}},
      {"a replacement character that is there", "\xEF\xBF\xBD", {R}},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeAll(c.bytes), c.decoded) << c.name;
  // The code point alone cannot tell a decoding failure from a U+FFFD that the text really holds;
  // the valid flag does.
  EXPECT_FALSE(DecodeUtf8("\xC0\xAF").valid);
  EXPECT_TRUE(DecodeUtf8("\xEF\xBF\xBD").valid);
}

TEST(Utf8, TellsASequenceThatMoreBytesCouldCompleteFromABrokenOne) {
  struct Case {
    std::string_view bytes;
    bool incomplete;
  };
  // Cut-off sequences count as incomplete only while their bytes are in range. F4 8F could still
  // become U+10FFFF, but F4 90 is past the limit whatever follows, so waiting for more input would
  // be pointless.
  const Case cases[] = {
      {"\xC3", true},
      {"\xE2\x82", true},
      {"\xF0\x9F\x98", true},
      {"\xF4\x8F", true},
      {"\xE2"
       "a",
       false},
      {"\xED\xA0", false},
      {"\xF0\x80", false},
      {"\xF4\x90", false},
      {"\x80", false},
      {"\xC0", false},
      {"a", false},
  };
  for (const Case& c : cases) {
    const Utf8Char ch = DecodeUtf8(c.bytes);
    EXPECT_EQ(ch.incomplete, c.incomplete) << testing::PrintToString(std::string(c.bytes));
    if (!ch.valid) {
      EXPECT_EQ(ch.length, 1u);
    }
  }
}

TEST(Utf8, WhatIsNoScalarValueIsWrittenAsTheReplacementCharacter) {
  // Both ends of the surrogate range, the first value past U+10FFFF and the largest 32-bit value.
  for (char32_t code_point :
       {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}, char32_t{0xFFFFFFFF}}) {
    std::string out;
    AppendUtf8(code_point, out);
    EXPECT_EQ(out, "\xEF\xBF\xBD") << std::hex << uint32_t{code_point};
  }
}

}  // namespace
}  // namespace clientes

/*
 * Checks the glyph table and its reverse lookup: each glyph must fill one terminal cell, and each
 * byte from 0x20 up, except 0x7F, must survive the trip to its character and back.
 */
#include "platform/terminal/code_page_850.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>

namespace clientes {
namespace {

TEST(CodePage850, EveryGlyphIsOnePrintableCell) {
  // wcwidth answers by the current locale, so a UTF-8 one is needed for glyphs outside ASCII; the
  // end of the test sets "C" again.
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  for (int byte = 0; byte < 256; ++byte) {
    EXPECT_EQ(wcwidth(static_cast<wchar_t>(kCodePage850[static_cast<size_t>(byte)])), 1) << byte;
  }
  std::setlocale(LC_CTYPE, "C");
}

TEST(CodePage850, KnownLettersAndLines) {
  EXPECT_EQ(kCodePage850[0xA4], U'ñ');
  EXPECT_EQ(kCodePage850[0x9A], U'Ü');
  EXPECT_EQ(kCodePage850[0xA0], U'á');
  EXPECT_EQ(kCodePage850[0xDA], U'┌');
  EXPECT_EQ(kCodePage850[0xCD], U'═');
  EXPECT_EQ(kCodePage850[0x1B], U'←');
}

TEST(CodePage850, ReverseLookupFindsEveryPrintableByte) {
  for (int byte = 0x20; byte < 256; ++byte) {
    if (byte == 0x7F) continue;
    EXPECT_EQ(CodePage850Byte(kCodePage850[static_cast<size_t>(byte)]), byte) << byte;
  }
  EXPECT_EQ(CodePage850Byte(U'\u00AD'), 0xF0);
  EXPECT_EQ(CodePage850Byte(U'\x1b'), std::nullopt);
  EXPECT_EQ(CodePage850Byte(U'☺'), std::nullopt);  // shown for byte 1, never read as it
  EXPECT_EQ(CodePage850Byte(U'€'), std::nullopt);
}

}  // namespace
}  // namespace clientes

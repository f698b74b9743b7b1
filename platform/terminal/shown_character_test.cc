/*
 * Checks ShownCharacter against the C library's own idea of width for the whole code page, and
 * against fixed pairs for characters in and outside it.
 */
#include "platform/terminal/shown_character.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>

#include "core/code_page_850.h"

namespace clientes {
namespace {

TEST(ShownCharacter, EveryCharacterOfTheProgramsTextIsOnePrintableCell) {
  // wcwidth judges by the current LC_CTYPE, so the loop means nothing without a UTF-8 locale.
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  for (size_t byte = 0; byte < 256; ++byte) {
    const char32_t shown = ShownCharacter(kCodePage850[byte]);
    EXPECT_EQ(wcwidth(static_cast<wchar_t>(shown)), 1) << byte;
    // Letters, lines and signs are themselves; only the controls and the soft hyphen are not.
    if (byte >= 0x20 && byte != 0x7F && byte != 0xF0) {
      EXPECT_EQ(shown, kCodePage850[byte]) << byte;
    }
  }
  // The locale belongs to the whole process; later tests get the default back.
  std::setlocale(LC_CTYPE, "C");
}

TEST(ShownCharacter, ControlsAsSymbolsAndWhatTakesNoSingleCellAsAQuestionMark) {
  struct Case {
    char32_t ch, shown;
  };
  // U+0085 is a control too, but gets "?" rather than a symbol. The surrogate 0xD800 is a cast
  // because no character literal can hold it.
  const Case cases[] = {
      {U'\0', U' '},          {U'\x01', U'☺'},   {U'\x1b', U'←'},       {U'\x7f', U'⌂'},
      {U'\u00AD', U'‐'},      {U'a', U'a'},      {U'Ω', U'Ω'},          {U'€', U'€'},
      {U'\uFFFD', U'\uFFFD'}, {U'中', U'?'},     {U'\U0001F600', U'?'}, {U'\u0301', U'?'},
      {U'\u200B', U'?'},      {U'\u0085', U'?'}, {U'\u0378', U'?'},     {char32_t{0xD800}, U'?'},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ShownCharacter(c.ch), c.shown) << std::hex << uint32_t{c.ch};
}

}  // namespace
}  // namespace clientes

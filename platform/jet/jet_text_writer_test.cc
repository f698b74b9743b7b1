// Jet text as the writer stores it, and as the data-access layer's reader reads it back.
#include "platform/jet/jet_text_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/access/jet_text.h"

namespace clientes {
namespace {

using namespace std::string_literals;

std::string Utf16Le(std::u16string_view text) {
  std::string bytes;
  for (char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

TEST(JetTextWriter, CompressesOnlyWhenShorterAndEveryCharacterReadsBack) {
  struct Case {
    std::u16string text;
    bool compressible;
    std::string stored;
  };
  const Case cases[] = {
      // Empty: the marker alone, so that the value is not taken for an empty field.
      {u"", true, "\xFF\xFE"s},
      {u"", false, ""s},
      {u"Peña", true,
       "\xFF\xFEPe\xF1"s
       "a"},
      {u"Peña", false, Utf16Le(u"Peña")},
      // One two-byte character: compressed it would take five bytes.
      {u"€", true, Utf16Le(u"€")},
      // Runs of one-byte and two-byte characters, each switch a 0x00.
      {u"5 € señal", true,
       "\xFF\xFE"
       "5 \0\xAC\x20\0 se\xF1"
       "al"s},
      {u"漢字 son kanji", true, "\xFF\xFE\0\x22\x6F\x57\x5B\0 son kanji"s},
      // A character with a 0x00 low byte cannot stand in a compressed text.
      {u"一 es uno", true, Utf16Le(u"一 es uno")},
      {u"😀 sonríe", true, Utf16Le(u"😀 sonríe")},
      {u"a\0b"s, true, Utf16Le(u"a\0b"s)},
  };
  for (const Case& c : cases) {
    const std::string stored = EncodeJetText(c.text, c.compressible);
    EXPECT_EQ(stored, c.stored) << c.stored.size() << " bytes expected";
    EXPECT_EQ(DecodeJetText(stored), c.text);
  }
}

}  // namespace
}  // namespace clientes

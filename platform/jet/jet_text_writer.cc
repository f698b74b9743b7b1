/*
 * Builds the compressed form in full and keeps it only if it proves shorter; otherwise every unit
 * is written as two bytes, low byte first.
 */
#include "platform/jet/jet_text_writer.h"

#include <algorithm>

namespace clientes {
namespace {

void AppendUtf16(char16_t unit, std::string& bytes) {
  bytes += static_cast<char>(unit & 0xFF);
  bytes += static_cast<char>(unit >> 8);
}

bool FitsOneByte(char16_t unit) { return unit < 0x100; }

}  // namespace

std::string EncodeJetText(std::u16string_view text, bool compressible) {
  const bool representable =
      std::none_of(text.begin(), text.end(), [](char16_t unit) { return (unit & 0xFF) == 0; });
  if (compressible && representable) {
    std::string compressed = "\xFF\xFE";
    // The form starts in one-byte mode, so a text opening with a two-byte character gets a 0x00
    // first.
    bool single_bytes = true;
    for (char16_t unit : text) {
      if (FitsOneByte(unit) != single_bytes) {
        compressed += '\0';
        single_bytes = !single_bytes;
      }
      if (single_bytes) {
        compressed += static_cast<char>(unit);
      } else {
        AppendUtf16(unit, compressed);
      }
    }
    // "ab" takes 4 bytes either way and stays plain; "abc" takes 5 against 6.
    if (compressed.size() < 2 * text.size() || text.empty()) return compressed;
  }
  std::string plain;
  plain.reserve(2 * text.size());
  for (char16_t unit : text) AppendUtf16(unit, plain);
  return plain;
}

}  // namespace clientes

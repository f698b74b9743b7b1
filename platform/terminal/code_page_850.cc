/*
 * Turns a character into its code page 850 byte: printable ASCII maps to itself, the rest goes
 * through a reverse map built on first need.
 */
#include "platform/terminal/code_page_850.h"

#include <unordered_map>

namespace clientes {

std::optional<uint8_t> CodePage850Byte(char32_t ch) noexcept {
  // The table has glyphs for these bytes too, but they are never given back.
  if (ch < 0x20 || ch == 0x7F) return std::nullopt;
  if (ch < 0x7F) return static_cast<uint8_t>(ch);
  static const std::unordered_map<char32_t, uint8_t> reverse = [] {
    std::unordered_map<char32_t, uint8_t> map;
    for (int byte = 0x80; byte < 0x100; ++byte) map.emplace(kCodePage850[byte], static_cast<uint8_t>(byte));
    map.emplace(U'\u00AD', uint8_t{0xF0});  // the soft hyphen the table draws as a hyphen
    return map;
  }();
  auto it = reverse.find(ch);
  if (it == reverse.end()) return std::nullopt;
  return it->second;
}

}  // namespace clientes

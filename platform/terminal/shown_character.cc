/*
 * Picks the character to send by trying the control symbols, then two fixed replacements, then the
 * width test.
 */
#include "platform/terminal/shown_character.h"

#include <array>

#include "unicode/screen_clusters.h"

namespace clientes {

namespace {

// Indexed by the control character itself, so the order matters: 3 gives 0x2665, the heart.
constexpr std::array<char32_t, 32> kControlSymbols = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

}  // namespace

char32_t ShownCharacter(char32_t ch) noexcept {
  if (ch < kControlSymbols.size()) return kControlSymbols[ch];
  if (ch == U'\x7f') return U'⌂';
  if (ch == U'\u00AD') return U'‐';
  return AppearanceOf(ch) == Appearance::kSingle ? ch : U'?';
}

}  // namespace clientes

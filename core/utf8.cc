/*
 * Converts between UTF-8 bytes and Unicode code points, one character at a time and with no state
 * between calls. The decoder picks the sequence length and the allowed range of the second byte
 * from the lead byte, then checks and folds in the remaining bytes. The encoder replaces what is
 * not a scalar value, then picks the length from the size of the code point.
 */
#include "core/utf8.h"

#include <cstdint>

namespace clientes {

Utf8Char DecodeUtf8(std::string_view text) noexcept {
  const auto lead = static_cast<uint8_t>(text[0]);
  if (lead < 0x80) return Utf8Char{lead, 1, true, false};
  // The well-formed sequences by lead byte: how many bytes follow, and the range of the
  // first of them, which alone rules out overlong forms, surrogates and values past U+10FFFF.
  size_t extra = 0;
  uint8_t low = 0x80, high = 0xBF;
  char32_t code_point = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1, code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, code_point = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, code_point = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return Utf8Char{};
  }
  for (size_t k = 1; k <= extra; ++k) {
    // The bytes so far were in range, so more input could complete the character. The length is
    // still 1, so a caller that goes on regardless skips only the lead byte.
    if (k == text.size()) return Utf8Char{kReplacementCharacter, 1, false, true};
    const auto next = static_cast<uint8_t>(text[k]);
    if (next < low || next > high) return Utf8Char{};
    // The narrowed range holds for the second byte only. Without this reset F0 90 80 80 would fail
    // at its third byte, as 80 is below 90.
    low = 0x80, high = 0xBF;
    // Each following byte adds six bits: C3 B1 starts as 3 and becomes (3 << 6) | 0x31 = 0xF1.
    code_point = (code_point << 6) | (next & 0x3F);
  }
  return Utf8Char{code_point, extra + 1, true, false};
}

void AppendUtf8(char32_t code_point, std::string& out) {
  // Replaced before the length is chosen, so such a value takes the three-byte branch and comes
  // out as EF BF BD.
  if ((code_point >= 0xD800 && code_point <= 0xDFFF) || code_point > 0x10FFFF) {
    code_point = kReplacementCharacter;
  }
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

}  // namespace clientes

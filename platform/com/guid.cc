/*
 * Converts GUIDs to and from the 38-character braced text form. GuidFromString checks length and
 * punctuation first, then lets ReadHex decode each group at a fixed offset; one bad digit rejects
 * the whole text. Parsing takes either letter case, while GuidToString writes upper case, so
 * lower-case text comes back changed.
 */
#include "platform/com/guid.h"

#include <cstdio>

namespace clientes::com {
namespace {

constexpr size_t kTextLength = 38;  // "{" 8 "-" 4 "-" 4 "-" 4 "-" 12 "}"

int HexDigit(char16_t c) noexcept {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Reads `digits` hex digits at `text[at]`; false when one is not a hex digit.
bool ReadHex(std::u16string_view text, size_t at, int digits, uint64_t* out) noexcept {
  // The caller must ensure that `at + digits` lies within the text, as nothing is checked here. On
  // failure *out keeps its old value.
  uint64_t value = 0;
  for (int k = 0; k < digits; ++k) {
    int digit = HexDigit(text[at + k]);
    if (digit < 0) return false;
    value = value * 16 + static_cast<uint64_t>(digit);
  }
  *out = value;
  return true;
}

}  // namespace

std::optional<GUID> GuidFromString(std::u16string_view text) noexcept {
  // The length test must come first: it makes the fixed indexes after it valid.
  if (text.size() != kTextLength || text.front() != u'{' || text.back() != u'}' ||
      text[9] != u'-' || text[14] != u'-' || text[19] != u'-' || text[24] != u'-') {
    return std::nullopt;
  }
  GUID guid{};
  uint64_t part = 0;
  if (!ReadHex(text, 1, 8, &part)) return std::nullopt;
  guid.Data1 = static_cast<uint32_t>(part);
  if (!ReadHex(text, 10, 4, &part)) return std::nullopt;
  guid.Data2 = static_cast<uint16_t>(part);
  if (!ReadHex(text, 15, 4, &part)) return std::nullopt;
  guid.Data3 = static_cast<uint16_t>(part);
  // Data4: two bytes before the last dash, six after it.
  constexpr size_t kByteOffsets[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int k = 0; k < 8; ++k) {
    // Each byte is two digits; the offsets jump from 22 to 25 to pass the dash at 24.
    if (!ReadHex(text, kByteOffsets[k], 2, &part)) return std::nullopt;
    guid.Data4[k] = static_cast<uint8_t>(part);
  }
  return guid;
}

std::string GuidToString(const GUID& guid) {
  // One more than the text for the NUL that snprintf writes; the returned string leaves it out.
  char text[kTextLength + 1];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(guid.Data1), static_cast<unsigned>(guid.Data2),
                static_cast<unsigned>(guid.Data3), guid.Data4[0], guid.Data4[1], guid.Data4[2],
                guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  return std::string(text, kTextLength);
}

}  // namespace clientes::com

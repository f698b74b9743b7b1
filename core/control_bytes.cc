/*
 * Masks control bytes one for one, so a text keeps its length.
 */
#include "core/control_bytes.h"

namespace clientes {

void MaskControlBytes(std::span<char> text, LineFeeds line_feeds) noexcept {
  for (char& c : text) {
    // Where char is signed, 0xA4 would be negative and count as below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 || byte == 0x7F) && !(byte == '\n' && line_feeds == LineFeeds::kKept)) c = '?';
  }
}

std::string WithoutControlBytes(std::string_view text, LineFeeds line_feeds) {
  std::string copy(text);
  MaskControlBytes(copy, line_feeds);
  return copy;
}

}  // namespace clientes

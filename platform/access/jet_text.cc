/*
 * Turns the bytes of a text field into UTF-16: all pairs without the mark, else segment by
 * segment.
 */
#include "platform/access/jet_text.h"

namespace clientes {
namespace {

void AppendUtf16(std::string_view bytes, std::u16string& text) {
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                  static_cast<unsigned char>(bytes[i + 1]) << 8);
  }
}

}  // namespace

std::u16string DecodeJetText(std::string_view raw) {
  std::u16string text;
  text.reserve(raw.size());  // at most one character a byte
  if (raw.size() < 2 || static_cast<unsigned char>(raw[0]) != 0xFF ||
      static_cast<unsigned char>(raw[1]) != 0xFE) {
    AppendUtf16(raw, text);
    return text;
  }
  bool single_bytes = true;
  size_t start = 2;
  for (size_t i = 2; i <= raw.size(); ++i) {
    // A zero byte ends a segment of either kind, even as half of a pair. At i == raw.size() the
    // end closes the last segment: for FF FE 'a' 'b', i = 4 takes "ab".
    if (i < raw.size() && raw[i] != '\0') continue;
    const std::string_view segment = raw.substr(start, i - start);
    if (single_bytes) {
      for (char c : segment) text += static_cast<char16_t>(static_cast<unsigned char>(c));
    } else {
      AppendUtf16(segment, text);
    }
    single_bytes = !single_bytes;
    start = i + 1;
  }
  return text;
}

}  // namespace clientes

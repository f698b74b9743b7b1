#include "core/code_page_850.h"

#include "core/utf8.h"

namespace clientes {

namespace {

// Past the highest character of the code page (U+25A0) nothing has a byte.
constexpr size_t kReverseSize = 0x25A1;

// The code page read backwards, built once by the compiler: the byte of each character,
// 0 for one it lacks (U+0000 itself is byte 0 too).
constexpr std::array<uint8_t, kReverseSize> kReverse = [] {
  std::array<uint8_t, kReverseSize> reverse{};
  for (size_t byte = 0; byte < 256; ++byte)
    reverse[kCodePage850[byte]] = static_cast<uint8_t>(byte);
  return reverse;
}();

}  // namespace

std::optional<uint8_t> CodePage850Byte(char32_t ch) noexcept {
  if (ch < 0x80) return static_cast<uint8_t>(ch);
  if (ch >= kReverseSize || kReverse[ch] == 0) return std::nullopt;
  return kReverse[ch];
}

char CodePage850Char(char32_t ch) noexcept {
  return static_cast<char>(CodePage850Byte(ch).value_or('?'));
}

std::string CodePage850ToUtf8(std::string_view text) {
  std::string utf8;
  utf8.reserve(text.size());
  for (char byte : text) AppendUtf8(kCodePage850[static_cast<uint8_t>(byte)], utf8);
  return utf8;
}

std::string Utf8ToCodePage850(std::string_view utf8) {
  std::string text;
  text.reserve(utf8.size());
  while (!utf8.empty()) {
    const Utf8Char ch = DecodeUtf8(utf8);
    text.push_back(CodePage850Char(ch.code_point));
    utf8.remove_prefix(ch.length);
  }
  return text;
}

}  // namespace clientes

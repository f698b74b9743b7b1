#include "platform/com/text_conversion.h"

#include <cstdint>
#include <cstring>

#include "core/code_page_850.h"
#include "core/program_text.h"
#include "core/utf8.h"

namespace clientes::com {
namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

// The converters write into strings sized beforehand: texts of a megabyte or more cross
// here, a character at a time through push_back would cost them dearly.

std::u16string AnsiToUtf16(std::string_view ansi) {
  if (ProgramTextEncoding() == TextEncoding::kUtf8) return Utf8ToUtf16(ansi);
  std::u16string text(ansi.size(), u'\0');
  for (size_t k = 0; k < ansi.size(); ++k) {
    text[k] = static_cast<char16_t>(kCodePage850[static_cast<unsigned char>(ansi[k])]);
  }
  return text;
}

std::string Utf16ToAnsi(std::u16string_view text) {
  if (ProgramTextEncoding() == TextEncoding::kUtf8) return Utf16ToUtf8(text);
  std::string ansi(text.size(), '\0');
  char* out = ansi.data();
  const char16_t* units = text.data();
  size_t n = 0;
  for (size_t k = 0; k < text.size(); ++k) {
    // ASCII four code units at a time.
    for (; k + 4 <= text.size(); k += 4, n += 4) {
      uint64_t four;
      std::memcpy(&four, units + k, sizeof four);
      if ((four & 0xFF80FF80FF80FF80ull) != 0) break;
      for (size_t j = 0; j < 4; ++j) out[n + j] = static_cast<char>(units[k + j]);
    }
    if (k == text.size()) break;
    const char16_t c = units[k];
    if (c < 0x80) {
      out[n++] = static_cast<char>(c);
      continue;
    }
    if (IsHighSurrogate(c) && k + 1 < text.size() && IsLowSurrogate(units[k + 1])) ++k;
    out[n++] = CodePage850Char(c);
  }
  ansi.resize(n);
  return ansi;
}

namespace {

// Writes the UTF-16 code units of `utf8` to `out`, which has room for utf8.size() of them
// (never fewer are needed); returns how many it wrote. ASCII goes eight bytes at a time.
size_t DecodeUtf8Into(std::string_view utf8, char16_t* out) {
  const char* bytes = utf8.data();
  size_t n = 0;
  for (size_t at = 0; at < utf8.size();) {
    for (; at + 8 <= utf8.size(); at += 8, n += 8) {
      uint64_t word;
      std::memcpy(&word, bytes + at, sizeof word);
      if ((word & 0x8080808080808080ull) != 0) break;
      for (size_t j = 0; j < 8; ++j) out[n + j] = static_cast<unsigned char>(bytes[at + j]);
    }
    if (at == utf8.size()) break;
    const Utf8Char ch = DecodeUtf8(utf8.substr(at));
    at += ch.length;
    char32_t code_point = ch.code_point;
    if (code_point < 0x10000) {
      out[n++] = static_cast<char16_t>(code_point);
    } else {
      code_point -= 0x10000;
      out[n++] = static_cast<char16_t>(0xD800 + (code_point >> 10));
      out[n++] = static_cast<char16_t>(0xDC00 + (code_point & 0x3FF));
    }
  }
  return n;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string text(utf8.size(), u'\0');
  text.resize(DecodeUtf8Into(utf8, text.data()));
  return text;
}

BSTR Utf8ToBstr(std::string_view utf8) noexcept {
  BSTR bstr = SysAllocStringLen(nullptr, static_cast<uint32_t>(utf8.size()));
  if (bstr == nullptr) return nullptr;
  const size_t length = DecodeUtf8Into(utf8, bstr);
  if (length == utf8.size()) return bstr;  // ASCII: one pass
  BSTR exact = SysAllocStringLen(bstr, static_cast<uint32_t>(length));
  SysFreeString(bstr);
  return exact;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string utf8;
  utf8.reserve(text.size());
  for (size_t k = 0; k < text.size(); ++k) {
    const char16_t c = text[k];
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else if (IsHighSurrogate(c) && k + 1 < text.size() && IsLowSurrogate(text[k + 1])) {
      AppendUtf8(0x10000 + ((char32_t{c} - 0xD800) << 10) + (text[k + 1] - 0xDC00), utf8);
      ++k;
    } else {
      AppendUtf8(c, utf8);  // a lone surrogate becomes U+FFFD
    }
  }
  return utf8;
}

}  // namespace clientes::com

#include "platform/com/text_conversion.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace clientes::com {
namespace {

// Code page 850: bytes 0x00-0x7F are ASCII; the upper half is this table.
constexpr std::array<char16_t, 128> kUpperHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 0x88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,  // 0x98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 0xA0
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 0xA8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,  // 0xB0
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,  // 0xB8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,  // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  // 0xC8
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,  // 0xD0
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,  // 0xD8
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,  // 0xE0
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,  // 0xE8
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,  // 0xF0
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,  // 0xF8
};

constexpr std::array<char16_t, 256> MakeTable() {
  std::array<char16_t, 256> table{};
  for (int b = 0; b < 128; ++b) table[b] = static_cast<char16_t>(b);
  for (int b = 0; b < 128; ++b) table[128 + b] = kUpperHalf[b];
  return table;
}

constexpr std::array<char16_t, 256> kCp850 = MakeTable();

// The code page read backwards: the byte of every UTF-16 code unit, 0 for those it cannot
// hold (U+0000 itself is byte 0 too). Built on first use.
const std::array<char, 65536>& ReverseTable() {
  static const auto* reverse = [] {
    auto* table = new std::array<char, 65536>();
    for (int b = 0; b < 256; ++b) (*table)[kCp850[b]] = static_cast<char>(b);
    return table;
  }();
  return *reverse;
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(char32_t code_point, std::string* out) {
  if (code_point < 0x80) {
    out->push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out->push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out->push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out->push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

// Decodes one UTF-8 sequence at utf8[at]; advances `at`. A malformed, overlong or
// surrogate sequence gives kReplacement and consumes one byte.
char32_t DecodeUtf8(std::string_view utf8, size_t& at) {
  const auto lead = static_cast<unsigned char>(utf8[at]);
  int extra = 0;
  char32_t code_point = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    ++at;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1, code_point = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, code_point = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, code_point = lead & 0x07, minimum = 0x10000;
  } else {
    ++at;
    return kReplacement;
  }
  if (at + extra >= utf8.size()) {
    ++at;
    return kReplacement;
  }
  for (int k = 1; k <= extra; ++k) {
    const auto next = static_cast<unsigned char>(utf8[at + k]);
    if ((next & 0xC0) != 0x80) {
      ++at;
      return kReplacement;
    }
    code_point = (code_point << 6) | (next & 0x3F);
  }
  if (code_point < minimum || code_point > 0x10FFFF ||
      (code_point >= 0xD800 && code_point <= 0xDFFF)) {
    ++at;
    return kReplacement;
  }
  at += 1 + extra;
  return code_point;
}

}  // namespace

// The converters write into strings sized beforehand: texts of a megabyte or more cross
// here, a character at a time through push_back would cost them dearly.

std::u16string AnsiToUtf16(std::string_view ansi) {
  std::u16string text(ansi.size(), u'\0');
  for (size_t k = 0; k < ansi.size(); ++k) text[k] = kCp850[static_cast<unsigned char>(ansi[k])];
  return text;
}

std::string Utf16ToAnsi(std::u16string_view text) {
  const auto& reverse = ReverseTable();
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
    const char byte = reverse[c];
    out[n++] = byte != '\0' ? byte : '?';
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
    char32_t code_point = DecodeUtf8(utf8, at);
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
      AppendUtf8(0x10000 + ((char32_t{c} - 0xD800) << 10) + (text[k + 1] - 0xDC00), &utf8);
      ++k;
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      AppendUtf8(kReplacement, &utf8);
    } else {
      AppendUtf8(c, &utf8);
    }
  }
  return utf8;
}

}  // namespace clientes::com

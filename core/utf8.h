// UTF-8, the encoding of the system's own text (paths, names, the environment, the
// terminal) and of the data files' text once read: the one encoder and decoder.
//
// Decoding takes exactly the well-formed sequences: the shortest form of a Unicode scalar
// value (no surrogates, nothing above U+10FFFF). Any other byte is invalid on its own: it
// decodes as one U+FFFD and decoding goes on at the next byte, so a malformed, overlong or
// surrogate sequence of n bytes gives n replacement characters and a text never decodes to
// more characters than it has bytes. Encoding writes the shortest form; a value that is not
// a scalar value is written as U+FFFD.
//
// Nothing here throws but std::bad_alloc from the appending function.
#ifndef CLIENTES_CORE_UTF8_H_
#define CLIENTES_CORE_UTF8_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace clientes {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// One decoded character.
struct Utf8Char {
  char32_t code_point = kReplacementCharacter;  // U+FFFD when not valid
  size_t length = 1;                            // bytes taken: 1 when not valid
  bool valid = false;
  // Not valid only because 'text' ended: the bytes there begin a well-formed sequence that
  // more bytes could complete (for input that arrives in pieces).
  bool incomplete = false;
};

// Decodes the character at the start of 'text'. REQUIRES: !text.empty().
Utf8Char DecodeUtf8(std::string_view text) noexcept;

// Appends the UTF-8 form of 'code_point' (U+FFFD when it is not a scalar value).
void AppendUtf8(char32_t code_point, std::string& out);

}  // namespace clientes

#endif  // CLIENTES_CORE_UTF8_H_

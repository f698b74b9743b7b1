// Text conversion between byte strings and UTF-16.
//
// The "ANSI code page" of this platform is the program text encoding (core/program_text.h).
// In code page 850 every byte is one character and the 256 bytes map one to one onto
// Unicode, so AnsiToUtf16 never fails and Utf16ToAnsi(AnsiToUtf16(b)) == b for every byte
// string b; a character that code page 850 cannot hold becomes one "?" (a surrogate pair
// counts as one character, and so does an unpaired surrogate). In UTF-8 (code page 65001)
// the two are Utf8ToUtf16 and Utf16ToUtf8 below.
//
// UTF-8 helpers for the data-access layer, decoding as core/utf8.h does: each byte that is
// not UTF-8 becomes one U+FFFD, and so does each unpaired surrogate. Nothing here throws
// except std::bad_alloc. The converters size their result first: texts of megabytes cross
// here.
#ifndef CLIENTES_PLATFORM_COM_TEXT_CONVERSION_H_
#define CLIENTES_PLATFORM_COM_TEXT_CONVERSION_H_

#include <string>
#include <string_view>

#include "platform/com/bstr.h"

namespace clientes::com {

// Program text to UTF-16 (code page 850: one character per byte, NUL bytes included).
std::u16string AnsiToUtf16(std::string_view ansi);

// UTF-16 to program text (code page 850: one byte per character; "?" for what the code page
// cannot hold).
std::string Utf16ToAnsi(std::u16string_view text);

std::u16string Utf8ToUtf16(std::string_view utf8);
// The same straight into a new BSTR (the caller frees it); nullptr when memory runs out.
BSTR Utf8ToBstr(std::string_view utf8) noexcept;
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace clientes::com

#endif  // CLIENTES_PLATFORM_COM_TEXT_CONVERSION_H_

// The encoding of the program's own text (the system's "ANSI code page"): strings of values,
// messages, headings and what the console takes as program text. It is one choice for the
// whole process, made once at the start before any text is made: code page 850 (the start
// value: one byte is one character) or UTF-8 (a character is one to four bytes), as a
// process of the platform may run with code page 65001.
//
// Everything that counts, cuts or pads program text in characters, or turns it into Unicode
// and back, goes through the functions here, so that a program choosing UTF-8 shows every
// character while one keeping code page 850 works byte for byte as it always has. In UTF-8,
// each byte that is not part of a well-formed sequence counts as one character (U+FFFD) and
// stays as it is when text is cut or padded.
//
// Nothing here throws but std::bad_alloc from the functions that return a string.
#ifndef CLIENTES_CORE_PROGRAM_TEXT_H_
#define CLIENTES_CORE_PROGRAM_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace clientes {

enum class TextEncoding { kCodePage850, kUtf8 };

// The process's choice (core/process_state.h); kCodePage850 until UseProgramTextEncoding is
// called.
TextEncoding ProgramTextEncoding() noexcept;
// REQUIRES: called at the start, before any program text is made or shown.
void UseProgramTextEncoding(TextEncoding encoding) noexcept;

// One character of program text.
struct ProgramChar {
  char32_t code_point;
  size_t length;  // bytes it takes, at least 1
};
// The character at the start of `text`. REQUIRES: !text.empty().
ProgramChar DecodeProgramChar(std::string_view text) noexcept;

// The number of characters of `text`.
size_t CharacterCount(std::string_view text) noexcept;
// The bytes that the first `characters` characters of `text` take (all of it when it has
// fewer).
size_t PrefixBytes(std::string_view text, size_t characters) noexcept;

// The program text of a Unicode character: in code page 850 one byte ("?" for a character
// the code page lacks), in UTF-8 its UTF-8 form.
void AppendProgramChar(char32_t code_point, std::string& out);
// Program text as UTF-8, and UTF-8 as program text (code page 850: "?" for each character
// it lacks and each byte that is not UTF-8).
std::string ProgramTextToUtf8(std::string_view text);
std::string Utf8ToProgramText(std::string_view utf8);
// Text written in code page 850 (the program's own literals: box frames) as program text.
std::string CodePage850ToProgramText(std::string_view text);

}  // namespace clientes

#endif  // CLIENTES_CORE_PROGRAM_TEXT_H_

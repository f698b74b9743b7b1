/*
 * Counting, cutting and converting look up the process-wide choice at each call and branch on it:
 * code page 850 works on bytes, UTF-8 steps by decoded lengths. No string records its encoding, so
 * text made before a switch would be misread after it.
 */
#include "core/program_text.h"

#include "core/code_page_850.h"
#include "core/process_state.h"
#include "core/utf8.h"

namespace clientes {

namespace {
struct ChosenEncoding {
  TextEncoding encoding = TextEncoding::kCodePage850;
};

bool Utf8() noexcept { return ProgramTextEncoding() == TextEncoding::kUtf8; }
}  // namespace

TextEncoding ProgramTextEncoding() noexcept { return ProcessWide<ChosenEncoding>().encoding; }

void UseProgramTextEncoding(TextEncoding encoding) noexcept {
  ProcessWide<ChosenEncoding>().encoding = encoding;
}

ProgramChar DecodeProgramChar(std::string_view text) noexcept {
  // Without the cast, bytes from 0x80 up would be negative indexes where char is signed.
  if (!Utf8()) return {kCodePage850[static_cast<unsigned char>(text[0])], 1};
  const Utf8Char ch = DecodeUtf8(text);
  return {ch.code_point, ch.length};
}

size_t CharacterCount(std::string_view text) noexcept {
  if (!Utf8()) return text.size();
  size_t count = 0;
  // Ends because each decoded length is at least 1: "a\xC3\xB1o" steps through 0, 1, 3, 4 and
  // counts 3.
  for (size_t at = 0; at < text.size(); ++count) {
    // ASCII, the most of any text, a byte at a time without decoding.
    at += static_cast<unsigned char>(text[at]) < 0x80 ? 1 : DecodeUtf8(text.substr(at)).length;
  }
  return count;
}

size_t PrefixBytes(std::string_view text, size_t characters) noexcept {
  if (!Utf8()) return characters < text.size() ? characters : text.size();
  size_t at = 0;
  // Stops only between characters: 2 characters of "a\xC3\xB1o" end at byte 3.
  for (; at < text.size() && characters > 0; --characters) {
    at += static_cast<unsigned char>(text[at]) < 0x80 ? 1 : DecodeUtf8(text.substr(at)).length;
  }
  return at;
}

void AppendProgramChar(char32_t code_point, std::string& out) {
  if (Utf8()) {
    AppendUtf8(code_point, out);
  } else {
    out.push_back(CodePage850Char(code_point));
  }
}

std::string ProgramTextToUtf8(std::string_view text) {
  return Utf8() ? std::string(text) : CodePage850ToUtf8(text);
}

std::string Utf8ToProgramText(std::string_view utf8) {
  return Utf8() ? std::string(utf8) : Utf8ToCodePage850(utf8);
}

std::string CodePage850ToProgramText(std::string_view text) {
  // UTF-8 is the side that converts here, since the input is in code page 850 whatever the choice.
  return Utf8() ? CodePage850ToUtf8(text) : std::string(text);
}

}  // namespace clientes

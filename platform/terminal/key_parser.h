// Turns the bytes a terminal sends into the program's input events: key codes, left-button
// presses with their cell, and cancel requests (Ctrl+\ standing in for Ctrl+Break).
//
// The escape sequences come from a table: a built-in set covering xterm, tmux, screen, rxvt
// and the Linux console, to which the sequences terminfo names for this terminal are added.
// Mouse reports (SGR and the older X10 form) are decoded; any other escape sequence is
// consumed and ignored, so an unknown key never reads as a run of letters. Esc followed by a
// letter is Alt with that letter (Alt+C is a cancel request, the others mean nothing), and
// Esc followed by a key's sequence is that key with Alt, which means nothing either.
#ifndef CLIENTES_PLATFORM_TERMINAL_KEY_PARSER_H_
#define CLIENTES_PLATFORM_TERMINAL_KEY_PARSER_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace clientes {

struct KeySequence {
  std::string bytes;
  int code;
};

// The terminfo key capabilities the program reads and the codes they give.
struct KeyCapability {
  const char* name;
  int code;
};
const std::vector<KeyCapability>& KeyCapabilities();

class KeyParser {
 public:
  // 'utf8': input text arrives as UTF-8 (otherwise as Latin-1); characters are turned into
  // their key codes (CharacterKeyCode, console/console.h). 'extra' adds sequences (from
  // terminfo) to the built-in ones.
  explicit KeyParser(bool utf8, const std::vector<KeySequence>& extra = {});

  struct Result {
    size_t used = 0;                  // 0: the input is the start of a longer sequence
    std::optional<InputEvent> event;  // none: the bytes mean nothing to the program
  };
  // Reads the front of 'input' (not empty). With 'final' set no more bytes are coming soon,
  // so a lone Esc is the Esc key and a cut sequence is dropped.
  Result Parse(std::string_view input, bool final) const;

  // A letter typed with Ctrl reads as keys::kControlLetter plus the letter (Ctrl+H, Ctrl+I
  // and Ctrl+M still as Backspace, Tab and Enter); the keys that send escape sequences keep
  // their codes.
  void ReadControlLettersApart() { control_letters_apart_ = true; }

 private:
  Result ParseEscape(std::string_view input, bool final) const;
  Result ParseText(std::string_view input, bool final) const;

  bool utf8_;
  bool control_letters_apart_ = false;
  std::vector<KeySequence> sequences_;  // all start with Esc
};

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_TERMINAL_KEY_PARSER_H_

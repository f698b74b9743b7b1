// Turns the bytes a terminal sends into the program's input events: key codes, left-button
// presses with their cell, and cancel requests (Ctrl+\ standing in for Ctrl+Break).
//
// The escape sequences come from a table: a built-in set covering xterm, tmux, screen, rxvt
// and the Linux console, to which the sequences terminfo names for this terminal are added.
// Mouse reports (SGR and the older X10 form) are decoded; any other escape sequence is
// consumed and ignored, so an unknown key never reads as a run of letters. Esc followed by a
// letter is Alt with that letter (Alt+C is a cancel request, the others mean nothing), and
// Esc followed by a key's sequence is that key with Alt, which means nothing either.
//
// Read as the console contract codes keys, a control character keeps its code, so Ctrl+C
// reads as PgDn and Ctrl+Z as Ctrl+Left, and the wheel means nothing. Read with the wider
// codes (KeyCodes::kWide) each control character but Backspace, Tab, Enter, Ctrl+Enter and
// Esc is keys::CtrlKey of itself, and the wheel reads as keys::kWheelUp / kWheelDown.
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

enum class KeyCodes { kConsole, kWide };

class KeyParser {
 public:
  // 'utf8': input text arrives as UTF-8 (otherwise as Latin-1); characters are turned into
  // their key codes (CharacterKeyCode, console/console.h). 'extra' adds sequences (from
  // terminfo) to the built-in ones.
  explicit KeyParser(bool utf8, const std::vector<KeySequence>& extra = {},
                     KeyCodes codes = KeyCodes::kConsole);

  struct Result {
    size_t used = 0;                  // 0: the input is the start of a longer sequence
    std::optional<InputEvent> event;  // none: the bytes mean nothing to the program
  };
  // Reads the front of 'input' (not empty). With 'final' set no more bytes are coming soon,
  // so a lone Esc is the Esc key and a cut sequence is dropped.
  Result Parse(std::string_view input, bool final) const;

 private:
  Result ParseEscape(std::string_view input, bool final) const;
  Result ParseText(std::string_view input, bool final) const;

  bool utf8_;
  std::vector<KeySequence> sequences_;  // all start with Esc
  KeyCodes codes_;
};

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_TERMINAL_KEY_PARSER_H_

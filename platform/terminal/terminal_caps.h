// What this terminal can do and the sequences that do it, read once from the terminfo
// database. Absent capabilities are empty strings; parameterised ones are filled in by the
// methods below. Reading needs no terminal: the database is keyed by the terminal's name.
#ifndef CLIENTES_PLATFORM_TERMINAL_TERMINAL_CAPS_H_
#define CLIENTES_PLATFORM_TERMINAL_TERMINAL_CAPS_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/key_parser.h"

namespace clientes {

struct TerminalCaps {
  std::string name;
  int colors = 0;
  std::string clear, sgr0, bold, blink, reverse;
  std::string civis, cnorm, cvvis;
  std::string smcup, rmcup;  // to the alternate screen and back
  std::string smam, rmam, smacs, rmacs, enacs, acsc;
  std::string scroll_up_one, scroll_down_one, insert_one_line, delete_one_line;
  // Cursor motion by one cell (cud1 is often a line feed: the session sends output raw) and
  // the carriage return.
  std::string right_one, left_one, down_one, up_one, to_line_start;
  // Inserting characters: insert mode, or a blank made at the cursor.
  std::string insert_mode, end_insert_mode, insert_one_char;
  std::vector<KeySequence> keys;

  // REQUIRES: HasCup().
  std::string Cup(int row, int col) const;
  // Empty when the capability is absent.
  std::string Foreground(int colour) const;
  std::string Background(int colour) const;
  std::string ScrollRegion(int top, int bottom) const;
  std::string ScrollForward(int count) const;  // several lines in one sequence, if offered
  std::string ScrollReverse(int count) const;
  std::string InsertLines(int count) const;
  std::string DeleteLines(int count) const;
  // Cursor motion by 'count' cells in one sequence, and to a column or row with the other
  // coordinate kept; empty when the capability is absent.
  std::string Right(int count) const;
  std::string Left(int count) const;
  std::string Down(int count) const;
  std::string Up(int count) const;
  std::string Column(int col) const;
  std::string Row(int row) const;

  // A blank inserted at the cursor, the rest of the row moving right; empty when the
  // terminal has no way.
  std::string InsertChar() const;

  bool HasCup() const { return !cup_.empty(); }
  bool HasScrollRegion() const {
    return !csr_.empty() && !scroll_up_one.empty() && !scroll_down_one.empty();
  }
  bool HasLineEditing() const {
    return (!il_.empty() || !insert_one_line.empty()) && (!dl_.empty() || !delete_one_line.empty());
  }
  // The terminal's line-drawing character for an ACS letter ('q', 'x', 'l', ...), or 0.
  char AcsChar(char letter) const;

  // Reads the entry for 'terminal_name'. Null with 'error' set when the database has none.
  static std::unique_ptr<TerminalCaps> Load(const std::string& terminal_name, std::string* error);

 private:
  std::string cup_, setaf_, setab_, csr_, indn_, rin_, il_, dl_;
  std::string cuf_, cub_, cud_, cuu_, hpa_, vpa_, ich_;
};

// The entry that stands in for a terminal type of a known family whose own entry is not
// installed: xterm*, kitty*, alacritty*, foot* and wezterm* draw as xterm-256color, rxvt* as
// rxvt-unicode-256color, screen* as screen-256color, tmux* as tmux-256color. Empty for a
// name of no known family.
std::string FamilyEntry(std::string_view terminal_name);

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_TERMINAL_TERMINAL_CAPS_H_

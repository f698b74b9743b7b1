/*
 * Reads a terminfo entry into plain strings and builds cursor, colour, scrolling and line-editing
 * sequences from them. Load makes the entry curses' current terminal, copies what is needed and
 * frees it, so the methods later need only the stored formats and tiparm. A capability the entry
 * lacks is an empty string throughout, and a sequence built from it is empty as well. FamilyEntry
 * offers another entry name to try when Load fails.
 */
#include "platform/terminal/terminal_caps.h"

#include <curses.h>
#include <fcntl.h>
#include <term.h>
#include <unistd.h>

#include <string_view>

namespace clientes {

namespace {

// Padding ("$<5>", "$<2*/>") asks slow hardware terminals for a delay; only tputs acts on it,
// and terminal emulators need none, so it is dropped rather than sent as text.
std::string WithoutPadding(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i, 2) == "$<") {
      const size_t close = text.find('>', i);
      // Only digits, '.', '*' and '/' may stand before the '>'; anything else, or no '>' at all,
      // leaves the "$<" as text. In "A$<5>B" the first other character after "$<" is the '>'
      // itself, so i jumps to it, the loop steps past it and "AB" is left.
      if (close != std::string_view::npos &&
          text.find_first_not_of("0123456789.*/", i + 2) == close) {
        i = close;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::string Capability(const char* name) {
  const char* value = tigetstr(name);
  // tigetstr returns null for a capability that is absent and -1 for a name that is not a string
  // capability; neither may be read as text.
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return std::string();
  return WithoutPadding(value);
}

std::string Filled(const std::string& format, long a) {
  if (format.empty()) return std::string();
  // The result lies in a buffer owned by the library that a later call may overwrite, so it is
  // returned as a copy.
  const char* text = tiparm(format.c_str(), a);
  return text ? text : std::string();
}

std::string Filled(const std::string& format, long a, long b) {
  if (format.empty()) return std::string();
  const char* text = tiparm(format.c_str(), a, b);
  return text ? text : std::string();
}

std::string Repeated(const std::string& single, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += single;
  return out;
}

}  // namespace

// Row and column count from 0, row first; the entry's own format adds 1 where the terminal wants
// it. With xterm's entry Cup(24, 0) gives "\x1b[25;1H".
std::string TerminalCaps::Cup(int row, int col) const { return Filled(cup_, row, col); }
std::string TerminalCaps::Foreground(int colour) const { return Filled(setaf_, colour); }
std::string TerminalCaps::Background(int colour) const { return Filled(setab_, colour); }
std::string TerminalCaps::ScrollRegion(int top, int bottom) const {
  return Filled(csr_, top, bottom);
}

std::string TerminalCaps::ScrollForward(int count) const {
  // One line uses the plain sequence; three lines use the counted one if the entry has it,
  // otherwise the plain one three times.
  return count > 1 && !indn_.empty() ? Filled(indn_, count) : Repeated(scroll_up_one, count);
}
std::string TerminalCaps::ScrollReverse(int count) const {
  return count > 1 && !rin_.empty() ? Filled(rin_, count) : Repeated(scroll_down_one, count);
}
std::string TerminalCaps::InsertLines(int count) const {
  // Unlike scrolling, a single line also falls back on the counted form, filled with 1, when the
  // entry has no sequence for one line.
  return (count > 1 || insert_one_line.empty()) && !il_.empty() ? Filled(il_, count)
                                                                : Repeated(insert_one_line, count);
}
std::string TerminalCaps::DeleteLines(int count) const {
  return (count > 1 || delete_one_line.empty()) && !dl_.empty() ? Filled(dl_, count)
                                                                : Repeated(delete_one_line, count);
}

// These moves have no fallback: without the counted form the result is empty, even if the entry
// has the one-step sequence that Load keeps separately.
std::string TerminalCaps::Right(int count) const { return Filled(cuf_, count); }
std::string TerminalCaps::Left(int count) const { return Filled(cub_, count); }
std::string TerminalCaps::Down(int count) const { return Filled(cud_, count); }
std::string TerminalCaps::Up(int count) const { return Filled(cuu_, count); }
std::string TerminalCaps::Column(int col) const { return Filled(hpa_, col); }
std::string TerminalCaps::Row(int row) const { return Filled(vpa_, row); }

std::string TerminalCaps::InsertChar() const {
  return insert_one_char.empty() ? Filled(ich_, 1) : insert_one_char;
}

char TerminalCaps::AcsChar(char letter) const {
  // acsc holds pairs, a letter and then the character to send for it, so the step of 2 keeps a
  // second half from matching as a letter. With "qAxB", 'x' gives 'B'. An odd character at the end
  // is ignored, and a letter not found gives 0.
  for (size_t i = 0; i + 1 < acsc.size(); i += 2) {
    if (acsc[i] == letter) return acsc[i + 1];
  }
  return 0;
}

std::unique_ptr<TerminalCaps> TerminalCaps::Load(const std::string& terminal_name,
                                                 std::string* error) {
  // The database is read without touching a terminal: /dev/null stands in for it.
  const int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  int status = 0;
  use_extended_names(TRUE);  // Ctrl+Home and Ctrl+End live under extended names
  // With a status pointer setupterm returns its failure; with null it would print a message and
  // end the program. Extended names must be switched on before this call, which loads the entry.
  const int rc = setupterm(terminal_name.c_str(), fd, &status);
  if (fd >= 0) close(fd);
  if (rc != OK) {
    if (error) *error = "the terminal type '" + terminal_name + "' is not known here";
    return nullptr;
  }
  auto caps = std::make_unique<TerminalCaps>();
  caps->name = terminal_name;
  caps->colors = tigetnum("colors");
  // tigetnum is negative when the number is absent or is not numeric, which counts as no colours.
  if (caps->colors < 0) caps->colors = 0;
  // Capability reads from the current terminal, so every call must come after setupterm and before
  // del_curterm.
  caps->clear = Capability("clear");
  caps->sgr0 = Capability("sgr0");
  caps->bold = Capability("bold");
  caps->blink = Capability("blink");
  caps->reverse = Capability("rev");
  caps->civis = Capability("civis");
  caps->cnorm = Capability("cnorm");
  caps->cvvis = Capability("cvvis");
  caps->smcup = Capability("smcup");
  caps->rmcup = Capability("rmcup");
  caps->smam = Capability("smam");
  caps->rmam = Capability("rmam");
  caps->smacs = Capability("smacs");
  caps->rmacs = Capability("rmacs");
  caps->enacs = Capability("enacs");
  caps->acsc = Capability("acsc");
  caps->scroll_up_one = Capability("ind");
  caps->scroll_down_one = Capability("ri");
  caps->insert_one_line = Capability("il1");
  caps->delete_one_line = Capability("dl1");
  caps->right_one = Capability("cuf1");
  caps->left_one = Capability("cub1");
  caps->down_one = Capability("cud1");
  caps->up_one = Capability("cuu1");
  caps->to_line_start = Capability("cr");
  caps->insert_mode = Capability("smir");
  caps->end_insert_mode = Capability("rmir");
  caps->insert_one_char = Capability("ich1");
  caps->ich_ = Capability("ich");
  caps->cup_ = Capability("cup");
  caps->setaf_ = Capability("setaf");
  caps->setab_ = Capability("setab");
  caps->csr_ = Capability("csr");
  caps->indn_ = Capability("indn");
  caps->rin_ = Capability("rin");
  caps->il_ = Capability("il");
  caps->dl_ = Capability("dl");
  caps->cuf_ = Capability("cuf");
  caps->cub_ = Capability("cub");
  caps->cud_ = Capability("cud");
  caps->cuu_ = Capability("cuu");
  caps->hpa_ = Capability("hpa");
  caps->vpa_ = Capability("vpa");
  for (const KeyCapability& key : KeyCapabilities()) {
    std::string bytes = Capability(key.name);
    // Keys the entry lacks are left out, so no empty sequence reaches KeyParser, whose sequences
    // must start with Esc.
    if (!bytes.empty()) caps->keys.push_back({std::move(bytes), key.code});
  }
  del_curterm(cur_term);  // everything needed is copied; the sequences are filled by tiparm
  return caps;
}

std::string FamilyEntry(std::string_view terminal_name) {
  static constexpr struct {
    std::string_view prefix, entry;
  } kFamilies[] = {
      {"xterm", "xterm-256color"},     {"kitty", "xterm-256color"},
      {"alacritty", "xterm-256color"}, {"foot", "xterm-256color"},
      {"wezterm", "xterm-256color"},   {"rxvt", "rxvt-unicode-256color"},
      {"screen", "screen-256color"},   {"tmux", "tmux-256color"},
  };
  for (const auto& family : kFamilies) {
    // Only the start of the name counts, so "xterm-kitty" gives "xterm-256color". No prefix here
    // begins another, so the order of the table does not matter. An empty result means no known
    // family.
    if (terminal_name.starts_with(family.prefix)) return std::string(family.entry);
  }
  return std::string();
}

}  // namespace clientes

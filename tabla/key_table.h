// Every key of tabla's two screens (the list of tables and a table), in one table: the key
// loops look up what a key does in it, and the help screen and --help list it, so what is
// listed is what the keys do.
//
// The keys are those of VisiData where it has one (h j k l, gg, G, _, -, gv, !, [ ], |, ", w,
// F, Ctrl+S), beside the
// keys of clientes (the arrows, PgUp, PgDn, Ctrl+Home, Ctrl+End). A key is one key code
// (console/console.h), the wheel and the mouse's clicks included, or a prefix key and a
// second key: g is the one prefix, and "g" followed by a key is looked up as a pair ("gg",
// "gv"); a g followed by a key that makes no pair on that screen does nothing.
//
// Ctrl+C is no key of the table: while a count, a search or a long move waits on the engine
// it ends the wait, as Esc does (waiting.h), and otherwise it does nothing.
#ifndef CLIENTES_TABLA_KEY_TABLE_H_
#define CLIENTES_TABLA_KEY_TABLE_H_

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace clientes::tabla {

// kFrequency: the sheet of a field's values counted (frequency_sheet.h).
enum class Screen { kList, kTable, kFrequency };

enum class Command {
  kNone,
  kUp,
  kDown,
  kPageUp,
  kPageDown,
  kFirst,  // record, or table in the list
  kLast,
  kLeft,
  kRight,
  kFirstField,
  kLastField,
  kFieldsLeft,
  kFieldsRight,
  kWheelUp,
  kWheelDown,
  kClick,
  kOpen,  // the table (list), the whole value (table)
  kCount,
  kFind,
  kFindNext,
  kFindPrevious,
  kToggleWidth,
  kHide,
  kShowAll,
  kFreeze,
  kSortAscending,
  kSortDescending,
  kClearSort,
  kFilterHolding,
  kFilterEqual,
  kFilterWhere,
  kRemoveFilter,
  kFrequencies,
  kSave,
  kHelp,
  kRedraw,
  kSuspend,
  kBack,
  kEnd,
};

// tabla's own code for a second click on the same cell soon after the first.
inline constexpr int kDoubleClick = 0x300001;
// The prefix key.
inline constexpr int kPrefix = 'g';

// A key as the table holds it: a code, after the prefix when `prefixed`.
struct Key {
  int code = 0;
  bool prefixed = false;
  friend bool operator==(const Key&, const Key&) = default;
};

// What `key` does on `screen`; kNone when nothing.
Command CommandOf(Screen screen, Key key);

// The keys of `screen`, a line of the help each: keys as a user names them ("Ctrl+Home, gg",
// "Home, End") and what they do.
struct HelpEntry {
  std::string keys;
  std::string what;
};
std::vector<HelpEntry> HelpOf(Screen screen);

// The browse's own movement (sent by name, record_browse/key_movement.h) that `command` is on
// either screen, or nullptr for a command of another kind.
const char* BrowseMovementOf(Command command) noexcept;

// Carries out a command every screen has (Ctrl+L draws the screen again, Ctrl+Z suspends);
// false for any other.
bool TerminalCommand(Command command);

// The name of a key as help shows it: "Up", "Ctrl+Z", "gg", "wheel up", "click", "q".
std::string KeyName(Key key);

// Reads the keys of one command of a screen with Inkey: keys, clicks and the wheel. A second
// click on the cell of the first within kDoubleClickTime is kDoubleClick; a prefix key is
// shown by `show_prefix` while the next key is read.
class CommandReader {
 public:
  static constexpr std::chrono::milliseconds kDoubleClickTime{500};

  explicit CommandReader(Screen screen) : screen_(screen) {}

  struct Read {
    int key = 0;  // the last key read (0: no key can come any more; keys::kResize)
    Command command = Command::kNone;
  };
  Read Next(const std::function<void(std::string_view)>& show_prefix);

 private:
  Screen screen_;
  std::chrono::steady_clock::time_point last_click_{};
  int last_click_row_ = -1, last_click_col_ = -1;
};

}  // namespace clientes::tabla

#endif  // CLIENTES_TABLA_KEY_TABLE_H_

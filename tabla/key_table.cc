/*
 * Maps keys to commands and to help lines from one table, kBindings, so the two cannot drift
 * apart. CommandReader::Next reads a key, turns a repeated click into kDoubleClick, joins a prefix
 * to the key after it and asks CommandOf for the command. HelpOf walks the same rows in the same
 * order and names their keys with KeyName. TerminalCommand and BrowseMovementOf then carry a
 * command out or translate it for the browse. CommandReader keeps the last click between calls, so
 * a screen must use one reader for its whole loop.
 */
#include "tabla/key_table.h"

#include <algorithm>
#include <array>

#include "console/console.h"

namespace clientes::tabla {
namespace {

// Single bits, so that a row can serve several screens. kOnBoth is 1 + 2, the list and the table;
// a row for all three screens adds kOnFrequency with |.
enum Screens : unsigned { kOnList = 1, kOnTable = 2, kOnBoth = 3, kOnFrequency = 4 };

struct Bound {
  Key key;
  Command command = Command::kNone;
};

// One line of the help: keys and what they do.
struct Binding {
  // A sum of Screens bits; a row is used on a screen when it has that screen's bit.
  unsigned screens;
  const char* what;
  // Slots left out of a row are filled with code 0. Used slots must come first, because HelpOf
  // stops at the first empty one.
  std::array<Bound, 4> keys;    // those after the first of code 0 are unused
  const char* after_keys = "";  // what the help writes after the keys' names
};

// K binds a key pressed alone and G the same key after the prefix, so G('g', C::kFirst) stands for
// the pair gg.
constexpr Bound K(int code, Command command) { return Bound{Key{code, false}, command}; }
constexpr Bound G(int code, Command command) { return Bound{Key{code, true}, command}; }

using C = Command;

// In the order the help lists them.
constexpr Binding kBindings[] = {
    {kOnList, "the table above", {K(keys::kUp, C::kUp), K('k', C::kUp)}},
    {kOnList, "the table below", {K(keys::kDown, C::kDown), K('j', C::kDown)}},
    {kOnList,
     "a screen of tables up / down",
     {K(keys::kPgUp, C::kPageUp), K(keys::kPgDn, C::kPageDown)}},
    {kOnList,
     "the first table",
     {K(keys::kHome, C::kFirst), K(keys::kCtrlHome, C::kFirst), G('g', C::kFirst)}},
    {kOnList,
     "the last table",
     {K(keys::kEnd, C::kLast), K(keys::kCtrlEnd, C::kLast), K('G', C::kLast)}},
    {kOnList,
     "three tables up / down",
     {K(keys::kWheelUp, C::kWheelUp), K(keys::kWheelDown, C::kWheelDown)}},
    {kOnList, "that table", {K(keys::kLeftButtonDown, C::kClick)}},
    {kOnList, "open the table", {K(keys::kEnter, C::kOpen), K(kDoubleClick, C::kOpen)}},
    {kOnList,
     "count the table's records (Esc or Ctrl+C stops a long count)",
     {K('c', C::kCount), K('C', C::kCount)}},

    {kOnTable, "the record above", {K(keys::kUp, C::kUp), K('k', C::kUp)}},
    {kOnTable, "the record below", {K(keys::kDown, C::kDown), K('j', C::kDown)}},
    {kOnTable,
     "a screen of records up / down",
     {K(keys::kPgUp, C::kPageUp), K(keys::kPgDn, C::kPageDown)}},
    {kOnTable, "the first record", {K(keys::kCtrlHome, C::kFirst), G('g', C::kFirst)}},
    {kOnTable,
     "the last record (and the number of records; Esc or Ctrl+C stops a long count)",
     {K(keys::kCtrlEnd, C::kLast), K('G', C::kLast)}},
    {kOnTable,
     "three records up / down",
     {K(keys::kWheelUp, C::kWheelUp), K(keys::kWheelDown, C::kWheelDown)}},
    {kOnTable, "the field on the left", {K(keys::kLeft, C::kLeft), K('h', C::kLeft)}},
    {kOnTable, "the field on the right", {K(keys::kRight, C::kRight), K('l', C::kRight)}},
    {kOnTable,
     "the first / last field",
     {K(keys::kHome, C::kFirstField), K(keys::kEnd, C::kLastField)}},
    {kOnTable,
     "a screen of fields to the left / right",
     {K(keys::kCtrlLeft, C::kFieldsLeft), K(keys::kCtrlRight, C::kFieldsRight)}},
    {kOnTable, "that record and field", {K(keys::kLeftButtonDown, C::kClick)}},
    {kOnTable,
     "the whole value of the field in a box (of binary data its size and first bytes in hex)",
     {K(keys::kEnter, C::kOpen), K(kDoubleClick, C::kOpen)}},
    {kOnTable,
     "find the next record whose field holds the text (Left, Right, Home, End, Backspace "
     "and Del edit it; Up and Down bring back earlier searches; Esc or Ctrl+C stops a long "
     "search)",
     {K('/', C::kFind)},
     " text Enter"},
    {kOnTable,
     "find the text again, below / above",
     {K('n', C::kFindNext), K('N', C::kFindPrevious)}},
    {kOnTable,
     "sort up / down by the field (again on another field: a further key; Esc or Ctrl+C "
     "stops a long sort)",
     {K('[', C::kSortAscending), K(']', C::kSortDescending)}},
    {kOnTable, "the table's own order again", {K('\\', C::kClearSort)}},
    {kOnTable,
     "keep the records whose field holds the text",
     {K('|', C::kFilterHolding)},
     " text Enter"},
    {kOnTable,
     "keep the records whose field equals this one (empty too)",
     {K('"', C::kFilterEqual)}},
    {kOnTable,
     "keep the records where an SQL condition holds (SQLite files)",
     {K('w', C::kFilterWhere)},
     " condition Enter"},
    {kOnTable, "take the last filter off", {K(keys::kBackspace, C::kRemoveFilter)}},
    {kOnTable, "the field's values, counted: the frequency sheet", {K('F', C::kFrequencies)}},
    {kOnTable,
     "save what is shown as CSV (Esc or Ctrl+C stops a long save)",
     {K(keys::CtrlKey('S'), C::kSave)}},

    {kOnTable,
     "the field's column as wide as its values on screen, or back to its width",
     {K('_', C::kToggleWidth)}},
    {kOnTable, "hide the field's column", {K('-', C::kHide)}},
    {kOnTable, "show the hidden columns again", {G('v', C::kShowAll)}},
    {kOnTable, "freeze the field's column at the left, or unfreeze it", {K('!', C::kFreeze)}},
    {kOnFrequency, "the value above / below", {K(keys::kUp, C::kUp), K(keys::kDown, C::kDown)}},
    {kOnFrequency,
     "a screen of values up / down",
     {K(keys::kPgUp, C::kPageUp), K(keys::kPgDn, C::kPageDown)}},
    {kOnFrequency, "the first / last value", {K(keys::kHome, C::kFirst), K(keys::kEnd, C::kLast)}},
    {kOnFrequency,
     "back to the table, keeping the records of this value",
     {K(keys::kEnter, C::kOpen)}},
    {kOnFrequency, "back to the table", {K(keys::kEsc, C::kBack)}},
    {kOnFrequency, "end", {K('q', C::kEnd), K('Q', C::kEnd)}},

    {kOnBoth | kOnFrequency, "these keys", {K('?', C::kHelp), K(keys::kF1, C::kHelp)}},
    {kOnBoth | kOnFrequency, "draw the screen again", {K(keys::CtrlKey('L'), C::kRedraw)}},
    {kOnBoth | kOnFrequency,
     "suspend tabla; the shell's fg brings it back",
     {K(keys::CtrlKey('Z'), C::kSuspend)}},
    {kOnList, "end", {K(keys::kEsc, C::kEnd), K('q', C::kEnd), K('Q', C::kEnd)}},
    {kOnTable,
     "back to the list of tables (or end, when the table was given)",
     {K(keys::kEsc, C::kBack)}},
    {kOnTable, "end", {K('q', C::kEnd), K('Q', C::kEnd)}},
};

// The final 0 shares no bit with any row, so a value outside the enum has no keys and no help.
unsigned ScreenBit(Screen screen) {
  switch (screen) {
    case Screen::kList:
      return kOnList;
    case Screen::kTable:
      return kOnTable;
    case Screen::kFrequency:
      return kOnFrequency;
  }
  return 0;
}

// The answer depends on the screen: g waits for a second key only where some row has a prefixed
// key. On the frequency sheet none does, so g is looked up there as an ordinary key. A new
// prefixed row makes g a prefix on its screens with no change here.
bool IsPrefix(Screen screen, int code) {
  if (code != kPrefix) return false;
  for (const Binding& binding : kBindings) {
    if ((binding.screens & ScreenBit(screen)) == 0) continue;
    for (const Bound& bound : binding.keys) {
      if (bound.key.code != 0 && bound.key.prefixed) return true;
    }
  }
  return false;
}

}  // namespace

// The first row that matches wins, so a key bound twice on one screen would keep the earlier
// command. The comparison includes `prefixed`: g alone and gg are different keys, and g alone
// gives kNone.
Command CommandOf(Screen screen, Key key) {
  for (const Binding& binding : kBindings) {
    if ((binding.screens & ScreenBit(screen)) == 0) continue;
    for (const Bound& bound : binding.keys) {
      if (bound.key.code != 0 && bound.key == key) return bound.command;
    }
  }
  return Command::kNone;
}

std::vector<HelpEntry> HelpOf(Screen screen) {
  std::vector<HelpEntry> help;
  for (const Binding& binding : kBindings) {
    if ((binding.screens & ScreenBit(screen)) == 0) continue;
    HelpEntry entry{"", binding.what};
    for (const Bound& bound : binding.keys) {
      if (bound.key.code == 0) break;
      // A capital that does what its small letter does is one key to a user.
      const bool capital = bound.key.code >= 'A' && bound.key.code <= 'Z' && !bound.key.prefixed;
      // Q - A + a is q, and both end the program, so only "q" is listed. N stays beside n because
      // their commands differ, and G stays because its row has no plain g.
      if (capital && std::any_of(binding.keys.begin(), binding.keys.end(), [&](const Bound& other) {
            return other.key == Key{bound.key.code - 'A' + 'a'} && other.command == bound.command;
          })) {
        continue;
      }
      if (!entry.keys.empty()) entry.keys += ", ";
      entry.keys += KeyName(bound.key);
    }
    // Text typed after the key belongs to the name shown, as in "/ text Enter".
    entry.keys += binding.after_keys;
    help.push_back(std::move(entry));
  }
  return help;
}

// True tells the caller that the command is done and needs no further handling.
bool TerminalCommand(Command command) {
  switch (command) {
    case Command::kRedraw:
      RedrawScreen();
      return true;
    case Command::kSuspend:
      SuspendProgram();
      return true;
    default:
      return false;
  }
}

// The wheel, the moves by a screen of fields and the click have no entry and give nullptr, so a
// screen that offers them must handle them itself. The browse's name for the first record is
// GOTOP, while PANHOME is for the first field.
const char* BrowseMovementOf(Command command) noexcept {
  switch (command) {
    case Command::kUp:
      return "UP";
    case Command::kDown:
      return "DOWN";
    case Command::kPageUp:
      return "PAGEUP";
    case Command::kPageDown:
      return "PAGEDOWN";
    case Command::kFirst:
      return "GOTOP";
    case Command::kLast:
      return "GOBOTTOM";
    case Command::kLeft:
      return "LEFT";
    case Command::kRight:
      return "RIGHT";
    case Command::kFirstField:
      return "PANHOME";
    case Command::kLastField:
      return "PANEND";
    default:
      return nullptr;
  }
}

std::string KeyName(Key key) {
  struct Named {
    int code;
    const char* name;
  };
  static constexpr Named kNames[] = {
      {keys::kUp, "Up"},
      {keys::kDown, "Down"},
      {keys::kLeft, "Left"},
      {keys::kRight, "Right"},
      {keys::kPgUp, "PgUp"},
      {keys::kPgDn, "PgDn"},
      {keys::kHome, "Home"},
      {keys::kEnd, "End"},
      {keys::kCtrlHome, "Ctrl+Home"},
      {keys::kCtrlEnd, "Ctrl+End"},
      {keys::kCtrlLeft, "Ctrl+Left"},
      {keys::kCtrlRight, "Ctrl+Right"},
      {keys::kEnter, "Enter"},
      {keys::kBackspace, "Backspace"},
      {keys::kEsc, "Esc"},
      {keys::kF1, "F1"},
      {keys::kWheelUp, "wheel up"},
      {keys::kWheelDown, "wheel down"},
      {keys::kLeftButtonDown, "click"},
      {kDoubleClick, "double click"},
  };
  // The prefix is written straight before the name, with no separator: 'v' after the prefix
  // becomes "gv".
  const std::string prefix = key.prefixed ? std::string(1, static_cast<char>(kPrefix)) : "";
  for (const Named& named : kNames) {
    if (named.code == key.code) return prefix + named.name;
  }
  // The names above are tried first, so a key listed there never takes this form. The 32 codes
  // from kCtrlBase stand for the characters from @ to _: an offset of 26 gives '@' + 26 = 'Z',
  // hence "Ctrl+Z".
  if (key.code >= keys::kCtrlBase && key.code < keys::kCtrlBase + 0x20) {
    return prefix + "Ctrl+" + static_cast<char>('@' + (key.code - keys::kCtrlBase));
  }
  return prefix + KeyCharacterText(key.code);
}

CommandReader::Read CommandReader::Next(const std::function<void(std::string_view)>& show_prefix) {
  Read read;
  read.key = Inkey(0, kMaskAll);
  if (read.key == keys::kLeftButtonDown) {
    const auto now = std::chrono::steady_clock::now();
    // The row and column start at -1, a cell no click falls on, so the first click cannot count as
    // a second. The steady clock keeps the interval right when the system time is changed.
    const bool again = MRow() == last_click_row_ && MCol() == last_click_col_ &&
                       now - last_click_ <= kDoubleClickTime;
    // A third click starts a new pair.
    last_click_row_ = again ? -1 : MRow();
    last_click_col_ = again ? -1 : MCol();
    last_click_ = now;
    // Replaced before the lookups below, so that a double click is found in the table like any
    // other key.
    if (again) read.key = kDoubleClick;
  }
  if (IsPrefix(screen_, read.key)) {
    // An empty function is allowed, for screens that do not show the prefix.
    if (show_prefix) show_prefix(KeyName(Key{read.key}));
    read.key = Inkey(0, kMaskKeys);
    // The second key is used up even when it makes no pair: g then Esc is looked up as a prefixed
    // Esc and gives kNone, not kBack. read.key now holds the second key, so a 0 here still tells
    // the caller that the input has ended.
    read.command = CommandOf(screen_, Key{read.key, true});
    return read;
  }
  read.command = CommandOf(screen_, Key{read.key});
  return read;
}

}  // namespace clientes::tabla

/*
 * Holds the settings as one process-wide vector of name, value and display flag, filled from a
 * fixed list of start values. Access by name goes through a linear search that gives an index. The
 * readers of date format, decimals, fixed and colour search once, keep the index in a function
 * static and fetch the value again on each call, so a changed setting shows at the next read. The
 * error log readers search by name each time.
 */
#include "core/settings.h"

#include <stdexcept>

#include "core/process_state.h"

namespace clientes {

namespace {
// The three short makers fix the kind of each start value, and the typed readers depend on it:
// Int, Str and Bool throw std::logic_error on another kind.
Value L(bool b) { return Value::Logical(b); }
Value N(int64_t n) { return Value::Integer(n); }
Value C(const char* s) { return Value::String(s); }

// The position of an entry must be the same each time the list is built, because the readers'
// static indexes outlive a reset of the process state. Entries may be added or moved in the
// source, but not while the program runs.
std::vector<Setting> StartSettings() {
  return {
      {"ALTERNATE", L(false), true},
      {"ALTFILE", C(""), false},
      {"AUTOPEN", L(true), true},
      {"AUTORDER", N(0), false},
      {"AUTOSHARE", N(0), false},
      {"BACKGROUNDTASKS", L(false), true},
      {"BACKGROUNDTICK", N(1000), true},
      {"BELL", L(false), true},
      {"BLINK", L(true), false},
      {"CANCEL", L(true), true},
      {"CENTURY", L(false), true},
      {"COLOR", C("W/N,N/W,N/N,N/N,N/W"), false},
      {"CONFIRM", L(false), true},
      {"CONSOLE", L(true), true},
      {"COUNT", N(0), false},
      {"CURSOR", N(1), false},
      {"DATE FORMAT", C("mm/dd/yy"), false},
      {"DBFLOCKSCHEME", N(0), false},
      {"DEBUG", L(false), true},
      {"DECIMALS", N(2), false},
      {"DEFAULT", C(""), false},
      {"DELETED", L(false), true},
      {"DELIMCHARS", C("::"), false},
      {"DELIMETERS", L(false), true},
      {"DEVICE", C("SCREEN"), false},
      {"DIRCASE", N(0), false},
      {"DIRSEPARATOR", C("\\"), false},
      {"EOL", N(13), false},
      {"EPOCH", N(1900), false},
      {"ERRORLOG", Value::MakeArray(Array{C("error.log"), L(false)}), false},
      {"ERRORLOOP", N(8), false},
      {"ESCAPE", L(true), true},
      {"EVENTMASK", N(128), false},
      {"EXACT", L(false), true},
      {"EXCLUSIVE", L(true), true},
      {"EXIT", L(false), true},
      {"EXTRA", L(false), true},
      {"EXTRAFILE", C(""), false},
      {"FILECASE", N(0), false},
      {"FIXED", L(false), true},
      {"FORCEOPT", L(false), true},
      {"GTMODE", N(1), false},
      {"HARDCOMMIT", L(true), true},
      {"IDLEREPEAT", L(true), true},
      {"INSERT", L(false), true},
      {"INTENSITY", L(true), true},
      {"LANGUAGE", C("EN"), false},
      {"MARGIN", N(0), false},
      {"MBLOCKSIZE", N(0), false},
      {"MCENTER", L(false), true},
      {"MESSAGE", N(0), false},
      {"MFILEEXT", C(""), false},
      {"OPTIMIZE", L(true), true},
      {"OUTPUTSAFETY", L(true), true},
      {"PATH", C(""), false},
      {"PRINTER", L(false), true},
      {"PRINTERJOB", C(""), false},
      {"PRINTFILE", C("PRN"), false},
      {"SCOREBOARD", L(true), true},
      {"SCROLLBREAK", L(true), true},
      {"SOFTSEEK", L(false), true},
      {"STRICTREAD", L(false), true},
      {"TRACE", L(true), true},
      {"TRACEFILE", C("trace.log"), false},
      {"TRACESTACK", N(2), false},
      {"TRIMFILENAME", L(false), false},
      {"TYPEAHEAD", N(50), false},
      {"UNIQUE", L(false), true},
      {"VIDEOMODE", N(0), false},
      {"WRAP", L(false), true},
  };
}

struct SettingsTable {
  std::vector<Setting> settings = StartSettings();
};

std::vector<Setting>& Table() { return ProcessWide<SettingsTable>().settings; }

// The match is exact and case-sensitive: "DECIMALS" is found, "decimals" throws. If names were
// repeated, the first would win.
size_t IndexOf(std::string_view name) {
  const std::vector<Setting>& table = Table();
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i].name == name) return i;
  }
  throw std::logic_error("unknown setting " + std::string(name));
}

// The typed readers serve hot paths (a number is made for every field read): each finds its
// setting's place once, for the table's order never changes, and reads the value there.
const Value& At(size_t index) { return Table()[index].value; }
}  // namespace

const std::vector<Setting>& Settings() { return Table(); }
const Value& GetSetting(std::string_view name) { return Table()[IndexOf(name)].value; }
// Replaces the value without comparing its kind with the old one, so the caller must keep the
// kind. After a string is stored under "DECIMALS", DecimalsSetting throws at its next read.
void SetSetting(std::string_view name, Value value) {
  Table()[IndexOf(name)].value = std::move(value);
}

// The reference points into the table, so a later SetSetting changes the text seen through it;
// copy the string to keep the old format.
const std::string& DateFormatSetting() {
  static const size_t index = IndexOf("DATE FORMAT");
  return At(index).Str();
}
int DecimalsSetting() {
  static const size_t index = IndexOf("DECIMALS");
  // Int cuts a floating setting towards zero, so 2.9 reads as 2 decimals.
  return static_cast<int>(At(index).Int());
}
bool FixedSetting() {
  static const size_t index = IndexOf("FIXED");
  return At(index).Bool();
}
const std::string& ColorSetting() {
  static const size_t index = IndexOf("COLOR");
  return At(index).Str();
}
// ERRORLOG holds an array of two: the file name, then the append flag. Neither index is
// bounds-checked, so a replacement needs both elements in this order and of these kinds, such as
// {"other.log", true}.
std::string ErrorLogName() { return (*GetSetting("ERRORLOG").Arr())[0].Str(); }
bool ErrorLogAppend() { return (*GetSetting("ERRORLOG").Arr())[1].Bool(); }
int ErrorLoopSetting() { return static_cast<int>(GetSetting("ERRORLOOP").Int()); }

}  // namespace clientes

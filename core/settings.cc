/*
 * Keeps the named settings in one table that the lookups, the setter and the full listing share.
 * Names are compared exactly, so callers pass them in upper case. The typed readers come in two
 * kinds: those for date format, decimals, fixed and colour hold on to what they read first, while
 * those for the error log look the table up at each call.
 */
#include "core/settings.h"

#include <stdexcept>

namespace clientes {

namespace {
Value L(bool b) { return Value::Logical(b); }
Value N(int64_t n) { return Value::Integer(n); }
Value C(const char* s) { return Value::String(s); }

// As a static inside a function, the table is built on first use and is ready however early
// another initializer asks for it. No code here adds or removes rows, so references to them stay
// valid.
std::vector<Setting>& Table() {
  // The flag cannot be derived from the type of the value: BLINK and TRIMFILENAME are logicals
  // with it off, and BACKGROUNDTICK is a number with it on.
  static std::vector<Setting> table = {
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
  return table;
}

Setting& Find(std::string_view name) {
  for (Setting& s : Table()) {
    if (s.name == name) return s;
  }
  // A wrong name is a mistake in the calling code, so it throws rather than giving a default.
  throw std::logic_error("unknown setting " + std::string(name));
}
}  // namespace

const std::vector<Setting>& Settings() { return Table(); }
const Value& GetSetting(std::string_view name) { return Find(name).value; }
// Replaces the value but keeps the row's name, flag and place. DECIMALS, FIXED, DATE FORMAT and
// COLOR must be set, if at all, before their typed readers first run: a later DECIMALS of 3 would
// leave DecimalsSetting() at 2.
void SetSetting(std::string_view name, Value value) { Find(name).value = std::move(value); }

// These settings never change during a run, and numbers are made on hot paths: read once.
const std::string& DateFormatSetting() {
  static const std::string& format = GetSetting("DATE FORMAT").Str();
  return format;
}
int DecimalsSetting() {
  static const int decimals = static_cast<int>(GetSetting("DECIMALS").Int());
  return decimals;
}
bool FixedSetting() {
  static const bool fixed = GetSetting("FIXED").Bool();
  return fixed;
}
const std::string& ColorSetting() {
  static const std::string& color = GetSetting("COLOR").Str();
  return color;
}
// ERRORLOG is an array of the file name and the append flag, read by position without a check, so
// a replacement must keep that order and those types.
std::string ErrorLogName() { return (*GetSetting("ERRORLOG").Arr())[0].Str(); }
bool ErrorLogAppend() { return (*GetSetting("ERRORLOG").Arr())[1].Bool(); }
int ErrorLoopSetting() { return static_cast<int>(GetSetting("ERRORLOOP").Int()); }

}  // namespace clientes

// The program settings: one program-wide table of named settings with their start values
// (core/process_state.h). The console keeps the cursor shape up to date here; tabla names
// its own error log. A setting set takes effect at once: what reads it next (a number made,
// a date shown) reads the new value, while a number made before keeps the decimals it was
// made with.
//
// Thread safety: one process-wide table, not guarded: read and set it from the program's
// thread only. Signal safety: none of it is async-signal-safe (values hold strings); no
// signal handler reads it.
#ifndef CLIENTES_CORE_SETTINGS_H_
#define CLIENTES_CORE_SETTINGS_H_

#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"

namespace clientes {

struct Setting {
  std::string name;  // upper case, as the error log labels it ("ALTERNATE", "DATE FORMAT")
  Value value;
  bool on_off;  // the log shows a logical as ON/OFF rather than .T./.F.
};

// Every setting, in the order the error log lists them.
const std::vector<Setting>& Settings();

// REQUIRES: the name is one of Settings().
const Value& GetSetting(std::string_view name);
void SetSetting(std::string_view name, Value value);

// Typed readers of the settings the value text needs.
const std::string& DateFormatSetting();  // "mm/dd/yy"
int DecimalsSetting();                   // 2
bool FixedSetting();                     // false
const std::string& ColorSetting();       // "W/N,N/W,N/N,N/N,N/W"
std::string ErrorLogName();              // "error.log"
bool ErrorLogAppend();                   // false
int ErrorLoopSetting();                  // 8

}  // namespace clientes

#endif  // CLIENTES_CORE_SETTINGS_H_

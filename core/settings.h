// The program settings: one program-wide table of named settings with their start values.
// Nothing in this program changes them during a run except the cursor shape, which the
// console keeps up to date here.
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

#include "tabla/program.h"

#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "app/entry_routine.h"
#include "automation/ole_bridge.h"
#include "automation/tole_auto.h"
#include "core/object.h"
#include "core/program_text.h"
#include "core/raise.h"
#include "core/settings.h"
#include "core/trace.h"
#include "errors/error_log.h"
#include "errors/launch.h"
#include "errors/switches.h"
#include "errors/system_info.h"
#include "platform/ado/wait_watch.h"
#include "platform/terminal/terminal.h"
#include "tabla/arguments.h"
#include "tabla/field_display.h"
#include "tabla/file_check.h"
#include "tabla/table_chooser.h"
#include "tabla/table_fault.h"
#include "tabla/table_view.h"
#include "tabla/waiting.h"

namespace clientes::tabla {
namespace {

// The connection string for a file, its path quoted so that any character may stand in it.
std::string ConnectionStringFor(const std::string& path) {
  std::string quoted = "\"";
  for (char c : path) quoted += c == '"' ? "\"\"" : std::string(1, c);
  return "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=" + quoted + "\";Mode=Read";
}

// The file TABLA_LOG names, if any.
std::optional<std::string> LogFile() {
  const char* log = std::getenv("TABLA_LOG");
  if (log == nullptr || *log == '\0') return std::nullopt;
  return std::string(log);
}

// The entry routine: the list of tables, or the one given, until the user ends; a table
// given that cannot be shown leaves the user in the list.
void TABLA(const std::string& file, const std::optional<std::string>& table) {
  Routine routine("TABLA");
  InstallTablaErrorHandler(LogFile());
  SetCursor(0);  // the highlighted cell shows where the user is
  try {
    Value connection = NewOleAuto({Value::String("adodb.connection")});
    Send(connection, "OPEN", {Value::String(ConnectionStringFor(file))});
    if (!table ||
        BrowseTable(connection, *table, StatedRecords(connection, *table)) == Leave::kNotOpened) {
      ChooseTables(connection, file);
    }
    Scroll();
    SetPos(0, 0);
  } catch (const std::exception& thrown) {
    // As in clientes: a C++ exception from beneath the error road is reported with its text.
    RuntimeError error;
    error.description = thrown.what();
    RaiseError(error);
  }
}

}  // namespace

int RunTabla(int argc, char** argv) {
  UseProgramTextEncoding(TextEncoding::kUtf8);
  const Arguments arguments = ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
  switch (arguments.action) {
    case Arguments::Action::kHelp:
      OutStd(UsageText());
      return 0;
    case Arguments::Action::kVersion:
      OutStd(VersionText());
      return 0;
    case Arguments::Action::kRefused:
      OutErr("tabla: " + arguments.refusal + "\n");
      return 2;
    case Arguments::Action::kBrowse:
      break;
  }
  const CheckedFile checked = CheckFile(arguments.file, arguments.table);
  if (!checked.refusal.empty()) {
    OutErr("tabla: " + checked.refusal + "\n");
    return 2;
  }
  SetProgramArguments(argc, argv);
  return RunOnTerminal(
      "tabla",
      [&](std::unique_ptr<ConsoleBackend> terminal) {
        return RunTablaOn(std::move(terminal), checked.path.string(), checked.table);
      },
      ScreenUse::kAlternateScreen);
}

int RunTablaOn(std::unique_ptr<ConsoleBackend> console, const std::string& file,
               const std::optional<std::string>& table) {
  UseProgramTextEncoding(TextEncoding::kUtf8);
  SetCancelReport("tabla: cancelled.\n");
  // The report of an error goes where TABLA_LOG says, and nowhere else.
  const std::optional<std::string> log = LogFile();
  KeepErrorLog(log.has_value());
  TryErrorLogInWorkingDirectory(false);
  if (log) SetSetting("ERRORLOG", Value::MakeArray({Value::String(*log), Value::Logical(false)}));
  // The keys a long wait takes in, looking for Esc, are kept for the reads after it.
  auto kept = std::make_unique<KeptEventsBackend>(std::move(console));
  InstallWaitWatchOn(kept.get());
  // A cell shows at most this much of a text, or half as many bytes in hex; the value box
  // reads more itself.
  const int exit_code = RunEntryRoutine(std::move(kept), {.run = [&] { TABLA(file, table); },
                                                          .release_values = {},
                                                          .delivered_field_length = kMaxTextWidth});
  InstallWaitWatch({});  // its backend went with the console
  return exit_code;
}

}  // namespace clientes::tabla

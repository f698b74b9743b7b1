#include "tabla/program.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "automation/tole_auto.h"
#include "core/control_bytes.h"
#include "core/object.h"
#include "core/program_arguments.h"
#include "core/program_text.h"
#include "core/settings.h"
#include "core/trace.h"
#include "entry/entry_routine.h"
#include "errors/launch.h"
#include "platform/ado/register.h"
#include "platform/postgres/postgres_server_engine.h"
#include "platform/postgres/server_name.h"
#include "platform/terminal/terminal.h"
#include "report/error_log.h"
#include "report/switches.h"
#include "report/system_info.h"
#include "tabla/arguments.h"
#include "tabla/field_display.h"
#include "tabla/file_check.h"
#include "tabla/table_chooser.h"
#include "tabla/table_fault.h"
#include "tabla/table_output.h"
#include "tabla/table_view.h"
#include "tabla/waiting.h"

namespace clientes::tabla {
namespace {

// A password in a server's name leaves the process's visible arguments at once (what ps and
// /proc/PID/cmdline show), as database clients do: the argument is written over in place with
// the name without it, and libpq takes the password from PGPASSWORD, which only this process
// and what it starts can read. It never reaches a message, a report or the screen.
void HidePasswords(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (!IsServerName(argv[i])) continue;
    const SplitName split = SplitPassword(argv[i]);
    if (!split.password) continue;
    setenv("PGPASSWORD", split.password->c_str(), 1);
    OverwriteArgument(argv[i], split.without_password);
  }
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
  RunReportingExceptions([&] {
    Value connection = NewOleAuto({Value::String("adodb.connection")});
    Send(connection, "OPEN", {Value::String(ConnectionStringFor(file))});
    if (!table ||
        BrowseTable(connection, *table, StatedRecords(connection, *table)) == Leave::kNotOpened) {
      ChooseTables(connection, file);
    }
    Scroll();
    SetPos(0, 0);
  });
}

}  // namespace

int RunTabla(int argc, char** argv) {
  HidePasswords(argc, argv);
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
      OutErr("tabla: " + WithoutControlBytes(arguments.refusal) + "\n");
      return 2;
    case Arguments::Action::kBrowse:
    case Arguments::Action::kCsv:
    case Arguments::Action::kList:
      break;
  }
  const CheckedFile checked = CheckFile(arguments.file, arguments.table);
  if (!checked.refusal.empty()) {
    // One line, whatever the path or the name it tells of holds.
    OutErr("tabla: " + WithoutControlBytes(checked.refusal) + "\n");
    return 2;
  }
  if (arguments.action == Arguments::Action::kCsv) {
    return WriteTableAsCsv(checked.source, *checked.table);
  }
  if (arguments.action == Arguments::Action::kList) return ListTables(checked.source);
  SetProgramArguments(argc, argv);
  // Any terminal of 40 by 10 will do, and the screen follows its size; Ctrl+C, Ctrl+Z and
  // Ctrl+L are keys of their own, and the wheel is read. The table is drawn on the alternate
  // screen, so the user's own screen comes back as it was.
  const TerminalUse use{.min_rows = 10,
                        .min_cols = 40,
                        .follows_size = true,
                        .wide_key_codes = true,
                        .screen = ScreenUse::kAlternateScreen};
  return RunOnTerminal(
      "tabla",
      [&](std::unique_ptr<ConsoleBackend> terminal) {
        return RunTablaOn(std::move(terminal), checked.source, checked.table);
      },
      use);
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
  // A long wait shows what it waits for, and Esc ends it.
  const WaitWatchScope watch(TablaWaitWatch());
  // A cell is given at most this much of a text, or as many bytes; the value box reads more
  // itself.
  RegisterDataAccessClasses(
      {.delivered_field_length = kCellCharacters, .server = PostgresServerEngine()});
  return RunEntryRoutine(std::move(console),
                         {.run = [&] { TABLA(file, table); }, .release_values = {}});
}

}  // namespace clientes::tabla

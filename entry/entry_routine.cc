#include "entry/entry_routine.h"

#include <exception>
#include <utility>

#include "automation/ole_bridge.h"
#include "core/raise.h"
#include "errors/launch.h"
#include "report/default_handler.h"
#include "report/system_info.h"

namespace clientes {

int RunEntryRoutine(std::unique_ptr<ConsoleBackend> console, const EntryRoutine& routine) {
  InstallConsole(std::move(console));
  InstallErrorSystem();
  ErrorSys();
  ShowRequestedInformation();

  StartAutomation();
  try {
    routine.run();
  } catch (const ProgramEnd&) {
    // The handler reported an error, or the cancel path was taken: either way the program is
    // ending, for any error the shutdown below might raise too.
    RequestQuit();
  }
  if (routine.release_values) routine.release_values();
  StopAutomation();
  ReleaseConsole();
  return Cancelled() ? 1 : ErrorLevel();
}

void RunReportingExceptions(const std::function<void()>& body, std::source_location at) {
  try {
    body();
  } catch (const std::exception& thrown) {
    RuntimeError error;
    error.description = thrown.what();
    RaiseError(error, at);
  }
}

}  // namespace clientes

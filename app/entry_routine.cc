#include "app/entry_routine.h"

#include <utility>

#include "automation/ole_bridge.h"
#include "core/raise.h"
#include "errors/default_handler.h"
#include "errors/launch.h"
#include "errors/system_info.h"
#include "platform/ado/register.h"

namespace clientes {

int RunEntryRoutine(std::unique_ptr<ConsoleBackend> console, const EntryRoutine& routine) {
  InstallConsole(std::move(console));
  InstallErrorSystem();
  ErrorSys();
  ShowRequestedInformation();

  StartAutomation();
  RegisterDataAccessClasses({.delivered_field_length = routine.delivered_field_length,
                             .stop_requested = routine.stop_requested});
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

}  // namespace clientes

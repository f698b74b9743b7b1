#include "app/program.h"

#include <memory>
#include <string>

#include "app/clientes.h"
#include "automation/ole_bridge.h"
#include "console/console.h"
#include "core/raise.h"
#include "errors/default_handler.h"
#include "errors/launch.h"
#include "errors/switches.h"
#include "errors/system_info.h"
#include "platform/ado/register.h"
#include "platform/terminal/terminal.h"

namespace clientes {

int RunProgram(int argc, char** argv) {
  SetProgramArguments(argc, argv);

  return RunOnTerminal("clientes", RunProgramOn);
}

int RunProgramOn(std::unique_ptr<ConsoleBackend> console) {
  InstallConsole(std::move(console));
  InstallErrorSystem();
  ErrorSys();
  ShowRequestedInformation();

  StartAutomation();
  RegisterDataAccessClasses();
  // The browser shows no more of a field than a window's width: that is all it asks for.
  LimitDeliveredFieldLength(kBrowseWidth);
  try {
    MAIN();
  } catch (const ProgramEnd&) {
    // The handler reported an error, or the cancel path was taken: either way the program is
    // ending, for any error the shutdown below might raise too.
    RequestQuit();
  }
  ReleaseProgramValues();
  StopAutomation();
  ReleaseConsole();
  return Cancelled() ? 1 : ErrorLevel();
}

}  // namespace clientes

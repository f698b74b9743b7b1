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

  std::string refusal, notice;
  std::unique_ptr<ConsoleBackend> terminal = OpenTerminal(&refusal, &notice);
  if (!terminal) {
    OutErr("clientes: " + refusal + "\n");
    return 1;
  }
  // Held with the error output while the terminal is taken: it shows after the end.
  if (!notice.empty()) OutErr("clientes: " + notice + "\n");
  const int exit_code = RunProgramOn(std::move(terminal));
  // A termination that came during the shutdown still asked for a cancel.
  return TerminationRequested() ? 1 : exit_code;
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

#include "app/program.h"

#include <cstdio>
#include <memory>
#include <string>

#include "app/clientes.h"
#include "automation/ole_lifetime.h"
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

  std::string refusal;
  std::unique_ptr<ConsoleBackend> terminal = OpenTerminal(&refusal);
  if (!terminal) {
    std::fprintf(stderr, "clientes: %s\n", refusal.c_str());
    return 1;
  }
  return RunProgramOn(std::move(terminal));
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
    // The handler reported an error and asked for the end; the shutdown below is the same.
  }
  ReleaseProgramValues();
  StopAutomation();
  ReleaseConsole();
  return ErrorLevel();
}

}  // namespace clientes

#include "app/program.h"

#include <memory>
#include <utility>

#include "app/clientes.h"
#include "core/program_arguments.h"
#include "entry/entry_routine.h"
#include "platform/ado/register.h"
#include "platform/terminal/terminal.h"
#include "report/switches.h"

namespace clientes {

int RunProgram(int argc, char** argv) {
  SetProgramArguments(argc, argv);

  return RunOnTerminal("clientes", RunProgramOn);
}

int RunProgramOn(std::unique_ptr<ConsoleBackend> console) {
  // The browser shows no more of a field than a window's width: that is all it asks for.
  RegisterDataAccessClasses({.delivered_field_length = kBrowseWidth});
  return RunEntryRoutine(std::move(console), {.run = MAIN, .release_values = ReleaseProgramValues});
}

}  // namespace clientes

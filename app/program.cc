#include "app/program.h"

#include <memory>
#include <utility>

#include "app/clientes.h"
#include "app/entry_routine.h"
#include "core/program_arguments.h"
#include "platform/terminal/terminal.h"

namespace clientes {

int RunProgram(int argc, char** argv) {
  SetProgramArguments(argc, argv);

  return RunOnTerminal("clientes", RunProgramOn);
}

int RunProgramOn(std::unique_ptr<ConsoleBackend> console) {
  // The browser shows no more of a field than a window's width: that is all it asks for.
  return RunEntryRoutine(std::move(console), {.run = MAIN,
                                              .release_values = ReleaseProgramValues,
                                              .delivered_field_length = kBrowseWidth});
}

}  // namespace clientes

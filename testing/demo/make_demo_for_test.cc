/*
 * Starts the make-demo program at the path the build supplies, appending the caller's arguments
 * after it and passing this build's converter through the CLIENTES_SQLITE_TO_ACCESS environment
 * variable, then returns how the run ended.
 */
#include "testing/demo/make_demo_for_test.h"

#include "testing/terminal/processes.h"

namespace clientes::testing {

e2e::ProgramRun RunMakeDemo(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {CLIENTES_MAKE_DEMO};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return e2e::RunProgram(argv, e2e::EnvironmentWith({std::string("CLIENTES_SQLITE_TO_ACCESS=") +
                                                     CLIENTES_SQLITE_TO_ACCESS}));
}

int MakeDemo(const std::vector<std::string>& arguments) { return RunMakeDemo(arguments).exit_code; }

}  // namespace clientes::testing

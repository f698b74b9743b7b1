// Test support: fresh demo databases, made by demo/make-demo as a user makes them, their
// Access form written by the sqlite-to-access of this build.
#ifndef CLIENTES_TESTING_DEMO_MAKE_DEMO_FOR_TEST_H_
#define CLIENTES_TESTING_DEMO_MAKE_DEMO_FOR_TEST_H_

#include <string>
#include <vector>

#include "testing/terminal/processes.h"

namespace clientes::testing {

// Runs demo/make-demo with `arguments` ([--access] [rows] [path]) to its end.
e2e::ProgramRun RunMakeDemo(const std::vector<std::string>& arguments);

// RunMakeDemo's exit code: 0 when it made the file, 2 for arguments it refuses.
int MakeDemo(const std::vector<std::string>& arguments);

}  // namespace clientes::testing

#endif  // CLIENTES_TESTING_DEMO_MAKE_DEMO_FOR_TEST_H_

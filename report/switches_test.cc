/*
 * Runs SwitchOn over a table of command lines and environments, setting both afresh for each case,
 * and then checks that two switches are told apart.
 */
#include "report/switches.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "core/program_arguments.h"

namespace clientes {
namespace {

// The match is a prefix match in one direction: "//noAlertAndMore" turns NOALERT on, but the
// shorter "//NOAL" does not. In "a//noalert" the slashes are not at the start of the item, so they
// are not dropped and nothing matches.
TEST(Switches, FromTheCommandLineAndTheEnvironment) {
  struct Case {
    std::vector<const char*> argv;
    const char* tornelt;  // nullptr: unset
    const char* brisvel;
    bool on;
  } cases[] = {
      {{"prog", "//NOALERT"}, nullptr, nullptr, true},
      {{"prog", "//noAlertAndMore"}, nullptr, nullptr, true},
      {{"prog", "/NOALERT"}, nullptr, nullptr, false},
      {{"prog", "//NOAL"}, nullptr, nullptr, false},
      {{"//NOALERT"}, nullptr, nullptr, false},  // the program path is no switch
      {{"prog"}, "info,//NoAlert", nullptr, true},
      {{"prog"}, "a;b\tnoalert", nullptr, true},
      {{"prog"}, "a//noalert", nullptr, false},
      {{"prog"}, "", "noalert", true},
      {{"prog"}, nullptr, "//NOALERT", true},
      {{"prog"}, "info", "noalert", false},  // BRISVEL is read only when TORNELT is unset or empty
  };
  for (const Case& c : cases) {
    SetProgramArguments(static_cast<int>(c.argv.size()), c.argv.data());
    // A null entry removes the variable, so neither the previous case nor the caller's environment
    // can decide the result.
    c.tornelt ? setenv("TORNELT", c.tornelt, 1) : unsetenv("TORNELT");
    c.brisvel ? setenv("BRISVEL", c.brisvel, 1) : unsetenv("BRISVEL");
    EXPECT_EQ(SwitchOn("NOALERT"), c.on) << c.argv.back() << " " << (c.tornelt ? c.tornelt : "-")
                                         << " " << (c.brisvel ? c.brisvel : "-");
  }
  // Both variables are cleared so that the checks below depend on the arguments alone.
  unsetenv("TORNELT");
  unsetenv("BRISVEL");
  const char* argv[] = {"./clientes", "//INFO"};
  SetProgramArguments(2, argv);
  EXPECT_EQ(ProgramPath(), "./clientes");
  EXPECT_TRUE(SwitchOn("INFO"));
  EXPECT_FALSE(SwitchOn("BUILD"));
}

}  // namespace
}  // namespace clientes

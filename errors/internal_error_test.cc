/*
 * Checks what the unrecoverable way out prints, writes and exits with. As InternalError ends the
 * process, each call runs in a death test's child process, where the exit code and error output
 * are matched; the files it leaves are read afterwards by the parent. The building of the text is
 * tested directly.
 */
#include "errors/internal_error.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/trace.h"
#include "testing/errors/error_state_for_test.h"

namespace clientes {
namespace {

using ::testing::ExitedWithCode;

// Reads a whole file; one that cannot be opened gives an empty string, which the comparisons then
// report.
std::string FileText(const char* path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(InternalError, CodesWithoutATextUseTheirOwn) {
  struct Case {
    int code;
    const char* expected;
  };
  // The expected texts are regular expressions, hence the escaped parentheses.
  const Case cases[] = {{9001, "Unrecoverable error 9001: Error recovery failure"},
                        {9002, "Unrecoverable error 9002: No ERRORBLOCK\\(\\) for error"},
                        {9003, "Unrecoverable error 9003: Too many recursive error handler calls"}};
  for (const Case& c : cases) {
    EXPECT_EXIT(Detached([&] { InternalError(c.code); }), ExitedWithCode(1), c.expected);
  }
}

TEST(InternalError, NamesEveryActiveRoutineInnermostFirst) {
  EXPECT_EXIT(Detached([] {
                // The routines are entered outermost first, so the output must list them in
                // reverse.
                Routine outer("OUTER");
                Routine inner("INNER");
                InternalError(9001);
              }),
              ExitedWithCode(1),
              "\nUnrecoverable error 9001: Error recovery failure\nCalled from INNER\\([0-9]+\\)\n"
              "Called from OUTER\\([0-9]+\\)\n");
}

TEST(InternalError, AGivenTextFillsItsPlaceholdersAndReplacesTheErrorLog) {
  ScratchWorkingDirectory here;
  {
    std::ofstream old("error.log");
    old << "an older report that must go\n";
  }
  // The debug output is opened for appending, so a leftover file would add to the text compared
  // below.
  std::remove("debug_output.txt");
  EXPECT_EXIT(Detached([] {
                setenv("CLIENTES_DEBUG_OUTPUT", "debug_output.txt", 1);
                InternalError(9000, "Cannot go on: %s '%s'", "OPEN", "No such file");
              }),
              ExitedWithCode(1), "Unrecoverable error 9000: Cannot go on: OPEN 'No such file'");
  EXPECT_EQ(FileText("error.log"), "Cannot go on: OPEN 'No such file'\n");
  EXPECT_EQ(FileText("debug_output.txt"),
            "\nUnrecoverable error 9000: Cannot go on: OPEN 'No such file'\n");
}

TEST(InternalError, TextTable) {
  struct Case {
    int code;
    const char* text;
    const char* par1;
    const char* par2;
    const char* expected;
  };
  // In the third row the "%s" brought in by par1 is not filled again, as the search resumes after
  // it: x goes to the second placeholder and the third stays, giving "%sx%s".
  const Case cases[] = {
      {9000, "%s and %s", "a", "b", "a and b"},
      {9000, "only %s", "a", "b", "only a"},
      {9000, "%s%s%s", "%s", "x", "%sx%s"},
      {9000, "no placeholders", "a", "b", "no placeholders"},
      {9003, "", "", "", "Too many recursive error handler calls"},
      {1234, "", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InternalErrorText(c.code, c.text, c.par1, c.par2), c.expected) << c.text;
  }
}

}  // namespace
}  // namespace clientes

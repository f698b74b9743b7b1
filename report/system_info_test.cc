/*
 * Runs ShowRequestedInformation under several command lines and reads the printed lines back from
 * the test screen, then checks the helpers that supply the report's facts and texts directly. Each
 * command line is set after StartAgain and before the report is asked for, since the switches are
 * read from the program's arguments.
 */
#include "report/system_info.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/program_arguments.h"
#include "report/report_for_test.h"

namespace clientes {
namespace {

using StartupInformation = ReportFixture;

TEST_F(StartupInformation, PrintedOnlyWhenItsSwitchIsOn) {
  unsetenv("TORNELT");
  unsetenv("BRISVEL");
  struct Case {
    std::vector<const char*> argv;
    std::vector<std::string> starts;  // of the printed lines, from row 1
  } cases[] = {
      {{"clientes"}, {}},
      {{"clientes", "//INFO"},
       {"clientes " CLIENTES_TEST_VERSION, "Operating system: Linux ", "Available memory: "}},
      {{"clientes", "//build"},
       {"clientes " CLIENTES_TEST_VERSION, "Built on: ", "Compiler: ", "Libraries: "}},
  };
  for (const Case& c : cases) {
    StartAgain();
    SetProgramArguments(static_cast<int>(c.argv.size()), c.argv.data());
    ShowRequestedInformation();
    // The console wraps long lines at 80 columns; a line of its own starts a row.
    const std::vector<std::string> lines = ScreenLines();
    EXPECT_EQ(lines.empty(), c.starts.empty()) << c.argv.back();
    // The row is not reset between starts, so the expected lines must come in the given order,
    // though others may stand between them.
    size_t row = 1;
    for (const std::string& start : c.starts) {
      while (row < lines.size() && !lines[row].starts_with(start)) ++row;
      EXPECT_LT(row, lines.size()) << start;
    }
  }
  const char* none[] = {"clientes"};
  SetProgramArguments(1, none);
}

TEST(SystemInfo, FormsOfTheFacts) {
  EXPECT_FALSE(HostName().empty());
  EXPECT_GT(AvailableMemoryKb(), 0u);
  EXPECT_GT(FreeDiskBytes(), 0u);
  const std::string date = BuildDateText();  // "Dec 2 2026 11:30:00"
  EXPECT_EQ(date.find("  "), std::string::npos) << date;
  // Nine is the last space plus the eight characters of hh:mm:ss; in the example above that is 19
  // - 10.
  EXPECT_EQ(date.size() - date.rfind(' '), 9u) << date;
}

TEST(SystemInfo, TheSystemsTextAsProgramText) {
  // ñ is C3 B1 in UTF-8 and A4 in code page 850. The literals are split because a following "a"
  // would be read as one more hex digit of the escape.
  EXPECT_EQ(InProgramText("/home/a\xC3\xB1o/Espa\xC3\xB1"
                          "a"),
            "/home/a\xA4o/Espa\xA4"
            "a");
  EXPECT_EQ(InProgramText("price \xE2\x82\xAC 5"), "price ? 5");  // no euro in code page 850
  EXPECT_EQ(InProgramText("bad \xFF byte"), "bad ? byte");
  EXPECT_EQ(InProgramText("plain ASCII"), "plain ASCII");
}

}  // namespace
}  // namespace clientes

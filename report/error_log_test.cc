/*
 * Tests the error log at two levels: the helpers that format one value or one line, and whole
 * reports read back from disk. A report test builds its error with GoldenError and either launches
 * it through EndsProgram, which runs the default handler with its alert, or calls LogError
 * directly. Keys that answer an alert are queued before the launch, because the alert reads them
 * while the launch is still running. CrLfLines then cuts the file into lines and checks the line
 * ends on the way. The fixture gives each test its own working directory, console and error state.
 */
#include "report/error_log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/program_arguments.h"
#include "core/settings.h"
#include "core/trace.h"
#include "core/value_text.h"
#include "report/report_for_test.h"

namespace clientes {
namespace {

// The golden scenario's routines sit at fixed lines at the end of this file.
void GoldenMain(const ErrorRef& error);

// The on_off flag changes only the logical values: 1000 stays "1000" with it set, while true turns
// from ".T." into "ON". An empty value and an array both give an empty text instead of failing.
TEST(StrValue, TextsOfValues) {
  struct Case {
    Value value;
    bool on_off;
    const char* text;
  } cases[] = {
      {Value::String("error.log"), false, "ERROR.LOG"},
      {Value::Integer(1000), true, "1000"},
      {Value::Integer(-7), false, "-7"},
      {Value::Float(2.5, 2), false, "2.50"},
      {Value::Logical(true), false, ".T."},
      {Value::Logical(false), false, ".F."},
      {Value::Logical(true), true, "ON"},
      {Value::Logical(false), true, "OFF"},
      {Value::MakeDate(DayNumber(2026, 12, 22)), false, "12/22/26"},
      {Value(), false, ""},
      {Value::MakeArray(), false, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(StrValue(c.value, c.on_off), c.text) << c.text;
}

// The name column is 21 wide, so "TBROWSE:FORCESTABLE_AND_MORE" keeps its text up to "_A". The
// picture holds six digits and a comma; 1234567 has seven digits and fills all seven places with
// asterisks rather than losing a digit.
TEST(TraceLineText, NameCutAndLinePicture) {
  struct Case {
    const char* name;
    int64_t line;
    const char* text;
  } cases[] = {
      {"MAIN", 0, "MAIN                  :       0 in Module: app/main.cc"},
      {"MAIN", 12, "MAIN                  :      12 in Module: app/main.cc"},
      {"MAIN", 999, "MAIN                  :     999 in Module: app/main.cc"},
      {"MAIN", 1234, "MAIN                  :   1,234 in Module: app/main.cc"},
      {"MAIN", 999999, "MAIN                  : 999,999 in Module: app/main.cc"},
      {"MAIN", 1234567, "MAIN                  : ******* in Module: app/main.cc"},
      {"TBROWSE:FORCESTABLE_AND_MORE", 5, "TBROWSE:FORCESTABLE_A :       5 in Module: app/main.cc"},
      {"", 0, "                      :       0 in Module: app/main.cc"},
  };
  for (const Case& c : cases) EXPECT_EQ(TraceLineText(c.name, c.line, "app/main.cc"), c.text);
}

TEST(Centred, SmallerHalfBefore) {
  // The title has 20 characters, leaving 59 of the 79 columns: 29 go before it and the odd one
  // makes 30 after it.
  EXPECT_EQ(Centred(" Quavelin Error Log ", 79, '-'),
            std::string(29, '-') + " Quavelin Error Log " + std::string(30, '-'));
  // With 19 characters 60 columns remain, so both sides get 30.
  EXPECT_EQ(Centred(" Video Screen Dump ", 79, '#'),
            std::string(30, '#') + " Video Screen Dump " + std::string(30, '#'));
  // A text wider than the width comes back whole, neither cut nor filled.
  EXPECT_EQ(Centred("wide", 2, '-'), "wide");
}

using ErrorLogTest = ReportFixture;

// The values that differ from machine to machine or from build to build: only the label
// is compared.
const char* const kMaskedLabels[] = {
    "Date...............: ", "Time...............: ", "Application name...: ",
    "Workstation name...: ", "Available memory...: ", "Current directory..: ",
    "Free disk space....: ", "Operating system...: ", "Quavelin version...: ",
    "Quavelin built on..: ", "C/C++ compiler.....: ",
};

// Splits at CR LF; every line must end with it.
std::vector<std::string> CrLfLines(const std::string& bytes) {
  // The text "a\r\n\r\n" gives the two lines "a" and "", and the final CR LF adds no further empty
  // line. Empty input gives no lines, which callers have to check before they use an index.
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    const size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "text after the last CR LF: " << bytes.substr(start);
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  // The split only sees the pair, so a lone CR or LF would stay inside a line; this loop catches
  // it.
  for (const std::string& line : lines)
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
  return lines;
}

// Each call builds a new object, so a test may change a field without touching another test's
// error. The routine name has 28 characters, more than the 21 a trace line holds, so the cut to
// "TOLEAUTO:OPEN_THE_CON" is exercised as well.
ErrorRef GoldenError() {
  auto error = std::make_shared<ErrorObject>();
  error->SubSystem = Value::String("adodb.connection");
  error->GenCode = Value::Integer(1001);
  error->SubCode = Value::Integer(16389);
  error->Description = Value::String("Could not find file 'taller.mdb'.");
  error->Operation = Value::String("OPEN");
  error->Args = Value::MakeArray({Value::String("Data Source=.\\taller.mdb"), Value::Integer(-1)});
  error->CanSubstitute = Value::Logical(true);
  error->ProcName = Value::String("TOLEAUTO:OPEN_THE_CONNECTION");
  error->ProcLine = Value::Integer(0);
  error->ModuleName = Value::String("automation/ole_auto.cc");
  return error;
}

// The text is put on the screen first so that the picture at the end of the report has something
// to show.
TEST_F(ErrorLogTest, WholeReportMatchesTheExpectedFile) {
  DispOutAt(0, 0, "Customer browser");
  backend->PushKey(keys::kEnter);
  // The trace holds source lines of GoldenMain, counted from its #line directive. A line added or
  // removed below that directive shifts them, and the expected file then has to change too.
  GoldenMain(GoldenError());

  const std::vector<std::string> actual = CrLfLines(ReadFile("error.log"));
  const std::string expected_path = CLIENTES_REPORT_TESTDATA "/error_log_golden.txt";
  std::vector<std::string> expected = CrLfLines(ReadFile(expected_path));
  // A missing expected file reads as "", which would otherwise show up only as a difference in the
  // number of lines.
  ASSERT_FALSE(expected.empty()) << expected_path;
  // Stops the test on a difference, since the loop below uses one index for both lists.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    bool masked = false;
    for (const char* label : kMaskedLabels) {
      // Only a line that is the bare label in the expected file is masked. If that file gives a
      // value after the label, the whole line is compared.
      if (expected[i] == label) {
        masked = true;
        EXPECT_TRUE(actual[i].starts_with(label)) << "line " << i + 1 << ": " << actual[i];
      }
    }
    if (!masked) {
      EXPECT_EQ(actual[i], expected[i]) << "line " << i + 1;
    }
  }
}

// Checks the form of facts that the comparison with the expected file masks. LogError is called
// directly, so no alert appears and no key is needed.
TEST_F(ErrorLogTest, MachineFactsHaveTheirForms) {
  const char* argv[] = {"./build/app/clientes"};
  SetProgramArguments(1, argv);
  LogError(*GoldenError());
  const std::vector<std::string> lines = CrLfLines(ReadFile("error.log"));
  ASSERT_GT(lines.size(), 16u);
  EXPECT_EQ(lines[5], "Application name...: ./build/app/clientes");
  EXPECT_EQ(lines[8], "Current disk.......: ");
  // The report leaves out the leading "/", so the first character of the real path is dropped
  // here.
  EXPECT_EQ(lines[9], "Current directory..: " + std::filesystem::current_path().string().substr(1));
  for (int i : {2, 3, 7, 10}) {
    // The labels are 21 characters wide, so the value starts at offset 21. The four lines are the
    // date, the time, the available memory and the free disk space.
    const std::string value = lines[static_cast<size_t>(i)].substr(21);
    EXPECT_EQ(value.find_first_not_of("0123456789/:"), std::string::npos)
        << lines[static_cast<size_t>(i)];
    EXPECT_FALSE(value.empty()) << lines[static_cast<size_t>(i)];
  }
  EXPECT_EQ(lines[2].size(), 21u + 8u);  // mm/dd/yy
  EXPECT_EQ(lines[3].size(), 21u + 8u);  // hh:mm:ss
  EXPECT_EQ(lines[14].find("  "), std::string::npos) << lines[14];
  EXPECT_NE(lines[15].find("C++"), std::string::npos) << lines[15];
}

TEST_F(ErrorLogTest, AnOldLogIsReplacedByExactlyOneReport) {
  {
    // The old file is far longer than a report and ends with a title of its own. Writing over it
    // in place, or appending to it, would leave an "x" or a second title behind.
    std::ofstream old("error.log", std::ios::binary);
    old << std::string(200000, 'x') << "\r\n" << Centred(" Quavelin Error Log ", 79, '-') << "\r\n";
  }
  backend->PushKey(keys::kEnter);
  EXPECT_TRUE(EndsProgram(GoldenError()));
  const std::string log = ReadFile("error.log");
  EXPECT_TRUE(log.starts_with(Centred(" Quavelin Error Log ", 79, '-') + "\r\n"));
  // The title starts at offset 29, after 29 dashes, so a search from 30 passes over it and finds
  // only a second one.
  EXPECT_EQ(log.find(" Quavelin Error Log ", 30), std::string::npos);
  EXPECT_EQ(log.find("xxx"), std::string::npos);
  // The report ends with the lower border of the screen picture and two empty lines.
  EXPECT_TRUE(log.ends_with("+\r\n\r\n\r\n"));
}

// Whatever happens to the log, the launch must still end the program with error level 1 and take
// the one queued key.
TEST_F(ErrorLogTest, ALogThatCannotBeCreatedIsLeftOutSilently) {
  struct Case {
    const char* what;
    const char* setting;
    bool error_log_is_a_directory;
    const char* directory;  // nullptr: the test's own
    const char* lands_in;   // nullptr: nowhere
  } cases[] = {
      {"another name falls back to error.log", "missing/other.log", false, nullptr, "error.log"},
      {"error.log cannot be made", "error.log", true, nullptr, nullptr},
      {"neither name can be made", "missing/other.log", true, nullptr, nullptr},
      {"an unwritable directory", "error.log", false, "/proc", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartAgain();
    SetSetting("ERRORLOG", Value::MakeArray({Value::String(c.setting), Value::Logical(false)}));
    // A directory under the name blocks the log even when the tests run as root. StartAgain
    // removes it again before the next case.
    if (c.error_log_is_a_directory) std::filesystem::create_directory("error.log");
    if (c.directory) std::filesystem::current_path(c.directory);
    backend->PushKey(keys::kEnter);
    EXPECT_TRUE(EndsProgram(GoldenError()));
    // Goes back before the checks below, which use relative names and would otherwise look in
    // /proc.
    std::filesystem::current_path(scratch_->path());
    SetSetting("ERRORLOG", Value::MakeArray({Value::String("error.log"), Value::Logical(false)}));

    EXPECT_EQ(ErrorLevel(), 1);
    EXPECT_EQ(backend->Pending(), 0u);
    const std::vector<std::string> lines = ScreenLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.back().starts_with("Error at ...: "))
        << "nothing is said about the log: " << lines.back();
    if (c.lands_in) {
      EXPECT_TRUE(ReadFile(c.lands_in).starts_with(std::string(29, '-')));
    } else {
      EXPECT_FALSE(std::filesystem::is_regular_file("error.log"));
      EXPECT_FALSE(std::filesystem::exists("/proc/error.log"));
    }
    // The fallback must not create the directory that the setting names.
    EXPECT_FALSE(std::filesystem::exists("missing"));
  }
}

TEST_F(ErrorLogTest, AConsoleWithoutUsableColumnsGivesNoScreenPicture) {
  // The raw pointer is taken before the move, and the fixture's own pointer is set to the new
  // backend, because the waits are counted there.
  auto narrow = std::make_unique<RecordingBackend>(25, 1);
  backend = narrow.get();
  InstallConsole(std::move(narrow));
  EXPECT_TRUE(EndsProgram(GoldenError()));
  ASSERT_EQ(backend->waits.size(), 1u) << "the alert is still shown";
  const std::vector<std::string> lines = CrLfLines(ReadFile("error.log"));
  auto at = [&lines](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) - lines.begin();
  };
  // A line that is not found yields the number of lines, so two missing headings differ by 3 and
  // fail instead of passing unnoticed.
  EXPECT_EQ(at("Detailed Work Area Items ") + 3, at(" Internal Error Handling Information  "));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 3], "");
  EXPECT_EQ(lines[lines.size() - 2], "");
  EXPECT_EQ(lines.back(), " Video Screen Dump not available");
  EXPECT_EQ(ErrorLevel(), 1);
}

// Joining the number 7 to its label raises an error inside LogError. The handler reports that one
// too, so there are two alerts and two Enter keys, and the file left at the end describes the
// nested error.
TEST_F(ErrorLogTest, AFieldThatIsNoTextIsReportedByTheHandlerAgain) {
  ErrorRef error = GoldenError();
  error->SubSystem = Value::Integer(7);
  PushKeys({keys::kEnter, keys::kEnter});
  EXPECT_TRUE(EndsProgram(error));

  EXPECT_EQ(backend->waits.size(), 2u)
      << "the alert of the error, then that of the failure in the log";
  const std::vector<std::string> lines = CrLfLines(ReadFile("error.log"));
  auto has = [&lines](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  EXPECT_TRUE(has("Subsystem Call ....: BASE"));
  EXPECT_TRUE(has("System Code .......: 1081"));
  EXPECT_TRUE(has("Operation .........: +"));
  // The arguments are the two operands of the failed "+": the label with its trailing blank, and 7
  // right-aligned in ten columns.
  EXPECT_TRUE(
      has("Arguments .........:  [ 1] = Type: C Val: Subsystem Call ....:  [ 2] = Type: N Val:     "
          "     7"));
  EXPECT_TRUE(lines[lines.size() - 3].starts_with("+---"));  // the nested report is whole
  EXPECT_EQ(ErrorLevel(), 1);
  // Both launches, the outer and the nested one, must have been unwound.
  EXPECT_EQ(LaunchDepth(), 0);
}

// The golden scenario at fixed lines: MAIN, entered on line 1234, calls a routine that
// launches the error.
void GoldenMain(const ErrorRef& error) {
#line 1234
  Routine main_routine("MAIN");
  [&] {
    Routine inner("TOLEAUTO:OPEN");
    EndsProgram(error);
  }();
}

}  // namespace
}  // namespace clientes

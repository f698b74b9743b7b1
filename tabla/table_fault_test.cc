// tabla's answer to errors: inside an Attempt a raised error is that operation's fault and
// the program goes on; outside one it ends the program; the report goes to TABLA_LOG's file
// and nowhere else.
#include "tabla/table_fault.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "console/console.h"
#include "core/raise.h"
#include "core/settings.h"
#include "core/trace.h"
#include "errors/launch.h"
#include "report/error_log.h"
#include "testing/errors/error_state_for_test.h"
#include "testing/files/files_for_test.h"

namespace clientes::tabla {
namespace {

namespace fs = std::filesystem;

// An error as the automation bridge raises a data source's refusal.
RuntimeError Refusal(const std::string& description) {
  RuntimeError error;
  error.subsystem = "adodb.recordset";
  error.gen_code = 1001;
  error.operation = "MOVE";
  error.description = description;
  error.args = Array{Value::Integer(43)};
  return error;
}

class TablaFaultTest : public ErrorStateTest {
 protected:
  void SetUp() override {
    ErrorStateTest::SetUp();
    auto console = std::make_unique<HeadlessBackend>();
    console_ = console.get();
    InstallConsole(std::move(console));
    KeepErrorLog(true);
    TryErrorLogInWorkingDirectory(false);
  }
  void TearDown() override {
    ReleaseConsole();
    SetSetting("ERRORLOG", Value::MakeArray({Value::String("error.log"), Value::Logical(false)}));
    KeepErrorLog(true);
    TryErrorLogInWorkingDirectory(true);
    ErrorStateTest::TearDown();
  }
  // The log at `path`, as TABLA_LOG names it.
  void UseLog(const fs::path& path) {
    SetSetting("ERRORLOG", Value::MakeArray({Value::String(path.string()), Value::Logical(false)}));
    InstallTablaErrorHandler(path.string());
  }
  HeadlessBackend* console_ = nullptr;
};

TEST_F(TablaFaultTest, AnErrorInsideAnAttemptIsItsFaultInTheDataSourcesWordsAndTheRunGoesOn) {
  const fs::path log = fs::current_path() / "informe.txt";
  UseLog(log);
  Routine routine("BROWSETABLE");
  bool went_on = false;
  const std::optional<Fault> fault = Attempt([&] {
    RaiseSubstitutable(Refusal("The database file \"x.db\" is locked by another process."));
    went_on = true;
  });
  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(fault->description, "The database file \"x.db\" is locked by another process.");
  EXPECT_FALSE(went_on) << "the operation is abandoned at the error";
  EXPECT_FALSE(QuitRequested());
  EXPECT_EQ(ErrorLevel(), 0);
  EXPECT_EQ(LaunchDepth(), 0);
  // The report, with what the user never sees, is in the log and only there.
  const std::string report = testing::ReadFileBytes(log);
  EXPECT_NE(report.find("adodb.recordset"), std::string::npos) << report;
  EXPECT_NE(report.find("BROWSETABLE"), std::string::npos) << report;
  EXPECT_FALSE(fs::exists("error.log"));

  // The next operation runs as if nothing had happened; a C++ exception from beneath is a
  // fault too, and so is a failure of the program's own, which says so.
  EXPECT_FALSE(Attempt([] {}).has_value());
  const std::optional<Fault> thrown = Attempt([] { throw std::runtime_error("no room"); });
  ASSERT_TRUE(thrown.has_value());
  EXPECT_EQ(thrown->description, "no room");
  RuntimeError own;
  own.gen_code = 13;
  own.description = "Class: 'TBROWSE' has no exported method";
  const std::optional<Fault> bug = Attempt([&] { RaiseSubstitutable(own); });
  ASSERT_TRUE(bug.has_value());
  EXPECT_EQ(bug->description, "tabla failed: Class: 'TBROWSE' has no exported method");
  // A zero divisor is 0, inside an attempt or not.
  Value quotient;
  EXPECT_FALSE(Attempt([&] { quotient = Divide(Value::Integer(1), Value::Integer(0)); }));
  EXPECT_EQ(quotient.Int(), 0);
}

TEST_F(TablaFaultTest, AnErrorOutsideEveryAttemptEndsTheProgramWithABoxAndExitCodeOne) {
  UseLog(fs::current_path() / "informe.txt");
  console_->PushKey(keys::kEnter);
  Routine routine("CHOOSETABLES");
  EXPECT_THROW(RaiseSubstitutable(Refusal("The file cannot be read.")), ProgramEnd);
  EXPECT_TRUE(QuitRequested());
  EXPECT_EQ(ErrorLevel(), 1);
  EXPECT_EQ(console_->Pending(), 0u) << "the box waited for its key";
  EXPECT_TRUE(fs::exists("informe.txt"));
}

TEST_F(TablaFaultTest, ALogThatCannotBeWrittenIsOneLineOnTheErrorOutputAndNoFileAnywhere) {
  const fs::path log = fs::current_path() / "no" / "such" / "informe.txt";
  UseLog(log);
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(Attempt([] { RaiseSubstitutable(Refusal("Locked.")); }).has_value());
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "The report of the error was not written to \"" + log.string() +
                     "\": it cannot be written (No such file or directory).\n");
  EXPECT_FALSE(fs::exists("error.log"));
  EXPECT_FALSE(fs::exists("no"));
}

TEST(TablaFaultLines, TheSentenceThenAnEmptyLineThenWhatTheUserCanDo) {
  const std::vector<std::string> lines =
      FaultLines(Fault{"The table \"t\" is not found in the file."}, "Esc closes this box.", 20);
  const std::vector<std::string> expected = {"The table \"t\" is not ", "found in the file.", "",
                                             "Esc closes this box."};
  EXPECT_EQ(lines, expected);
}

}  // namespace
}  // namespace clientes::tabla

// The road around an entry routine on a headless console, and the one place where a C++
// exception from beneath the error road becomes a run-time error.
#include "entry/entry_routine.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/program_arguments.h"
#include "core/raise.h"
#include "core/trace.h"
#include "report/switches.h"
#include "testing/errors/error_state_for_test.h"

namespace clientes {
namespace {

class EntryRoutineTest : public ErrorStateTest {
 protected:
  // The handler notes the error and ends the program, as the default handler does.
  void SetUp() override {
    ErrorStateTest::SetUp();
    SetHandler([](const ErrorRef&) {
      RequestQuit();
      return Value();
    });
  }
};

TEST_F(EntryRoutineTest, AnEscapedExceptionIsARunTimeErrorRaisedAtTheRoutinesLine) {
  Routine routine("ENTRYTEST");
  const int line = __LINE__ + 1;
  EXPECT_THROW(RunReportingExceptions([] { throw std::runtime_error("out of cells"); }),
               ProgramEnd);
  ASSERT_EQ(calls_, 1);
  EXPECT_EQ(TextOf(seen_->SubSystem), "BASE");
  EXPECT_EQ(TextOf(seen_->Description), "out of cells");
  EXPECT_EQ(seen_->Permissions(), 0u);
  EXPECT_EQ(TextOf(seen_->ProcName), "ENTRYTEST");
  EXPECT_EQ(NumberOf(seen_->ProcLine), line);
}

TEST_F(EntryRoutineTest, TheErrorRoadsOwnUnwindingPassesThrough) {
  EXPECT_THROW(RunReportingExceptions([] { throw ProgramEnd{}; }), ProgramEnd);
  EXPECT_THROW(RunReportingExceptions([] { throw SequenceBreak{}; }), SequenceBreak);
  bool ran = false;
  RunReportingExceptions([&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_EQ(calls_, 0);
}

// The routine runs on the console given; the program's values are released after it, also
// when the handler ended it, and the result is the exit code.
TEST_F(EntryRoutineTest, TheRoutineRunsOnTheConsoleAndTheValuesAreReleasedAfterIt) {
  const char* argv[] = {"entry_test", "//NOALERT", nullptr};
  SetProgramArguments(2, argv);
  struct Case {
    bool fails;
    int exit_code;
  };
  for (const Case c : {Case{false, 0}, Case{true, 1}}) {
    std::vector<std::string> steps;
    const int code = RunEntryRoutine(
        std::make_unique<HeadlessBackend>(),
        {.run =
             [&] {
               steps.push_back("run on " + std::to_string(MaxCol() + 1) + " columns");
               if (c.fails) RunReportingExceptions([] { throw std::runtime_error("gone"); });
             },
         .release_values = [&] { steps.push_back("released"); }});
    EXPECT_EQ(code, c.exit_code) << c.fails;
    EXPECT_EQ(steps, (std::vector<std::string>{"run on 80 columns", "released"})) << c.fails;
    ResetErrorState();
  }
}

}  // namespace
}  // namespace clientes

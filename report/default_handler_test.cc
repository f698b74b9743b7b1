/*
 * Checks the default handler from the outside: what DefError answers, what the alert box and
 * console show, what reaches error.log, and which exit code and end request remain. Errors are
 * either built by MakeError and passed straight in, or raised inside traced routines so that the
 * whole path through the installed handler runs, ending in ProgramEnd. The recording backend
 * supplies the pushed keys and keeps a picture of the screen for each wait, which BoxLines turns
 * back into text. Tests that loop over several reports call StartAgain before each one, since a
 * report leaves output, a log and an end request behind.
 */
#include "report/default_handler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/object.h"
#include "core/raise.h"
#include "core/trace.h"
#include "errors/launch.h"
#include "report/report_for_test.h"

namespace clientes {
namespace {

using DefErrorTest = ReportFixture;

// Severity and FileName are left untouched. The default severity yields the word "Error", and
// without a file name the message ends with the operation, giving "Error BASE/1001  Something
// failed: OPEN".
ErrorRef MakeError(int gen_code, int64_t os_code = 0, bool can_retry = false,
                   bool can_default = false) {
  auto error = std::make_shared<ErrorObject>();
  error->SubSystem = Value::String("BASE");
  error->GenCode = Value::Integer(gen_code);
  error->SubCode = Value::Integer(1001);
  error->Description = Value::String("Something failed");
  error->Operation = Value::String("OPEN");
  error->OsCode = Value::Integer(os_code);
  error->CanRetry = Value::Logical(can_retry);
  error->CanDefault = Value::Logical(can_default);
  error->ProcName = Value::String("MAIN");
  error->ProcLine = Value::Integer(12);
  error->ModuleName = Value::String("app/main.cc");
  return error;
}

// The message lines of the alert box shown at 'wait', read off the screen inside its frame.
std::vector<std::string> BoxLines(const ScreenModel& s) {
  // Only the first frame found, going row by row from the top left, is read; a screen without a
  // frame gives an empty list, which callers check before using back().
  std::vector<std::string> lines;
  for (int top = 0; top < s.rows; ++top) {
    for (int left = 0; left < s.cols; ++left) {
      if (s.At(top, left).ch != U'┌') continue;
      // Ends on the column just past the top edge's dashes, the right corner. With left 10 and
      // right 20 the inside is 20 - 10 - 1 = 9 columns wide.
      int right = left + 1;
      while (right < s.cols && s.At(top, right).ch == U'─') ++right;
      // Follows the left side downwards and stops at the bottom corner, the first cell that is not
      // a vertical bar.
      for (int row = top + 1; s.At(row, left).ch == U'│'; ++row) {
        const std::string text = s.Text(row, left + 1, right - left - 1);
        const size_t first = text.find_first_not_of(' ');
        // A blank inside row is kept as "", so the gap between message and choices shows up in the
        // expected lists.
        lines.push_back(first == std::string::npos
                            ? ""
                            : text.substr(first, text.find_last_not_of(' ') - first + 1));
      }
      return lines;
    }
  }
  return lines;
}

// 'text' as the console lays it out in rows of 80, trailing blanks removed.
std::vector<std::string> ConsoleRows(const std::string& text) {
  std::vector<std::string> rows;
  for (size_t i = 0; i < text.size(); i += 80) {
    std::string row = text.substr(i, 80);
    // For a row of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the row
    // becomes "" rather than staying full of blanks.
    rows.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
  }
  return rows;
}

// One error for each case that DefError settles without a report. The log, exit code, end request
// and count of screen updates must all stay as they were, besides the answer being right.
TEST_F(DefErrorTest, SilentRowsShowAndWriteNothing) {
  struct Case {
    const char* what;
    ErrorRef error;
    Value answer;
    bool network_error;
  } cases[] = {
      {"zero divisor", MakeError(5), Value::Integer(0), false},
      {"lock failure that may be retried", MakeError(41, 0, true), Value::Logical(true), false},
      {"network open error that may default", MakeError(21, 32, false, true), Value::Logical(false),
       true},
      {"append lock failure that may default", MakeError(40, 0, false, true), Value::Logical(false),
       true},
  };
  for (const Case& c : cases) {
    // The flag outlives a call to DefError, so it is cleared here; otherwise a case expecting
    // false could see the true left by an earlier one.
    NetErr(Value::Logical(false));
    const int presents = backend->presents();
    const Value answer = DefError(c.error);
    EXPECT_TRUE(answer.SameAs(c.answer)) << c.what;
    // The type is compared as well as the value, since the number 0 and the logical false are
    // different answers to the code that raised the error.
    EXPECT_EQ(answer.Type(), c.answer.Type()) << c.what;
    EXPECT_EQ(NetErr(), c.network_error) << c.what;
    EXPECT_EQ(backend->presents(), presents) << c.what;
    EXPECT_FALSE(std::filesystem::exists("error.log")) << c.what;
    EXPECT_EQ(ErrorLevel(), 0) << c.what;
    EXPECT_FALSE(QuitRequested()) << c.what;
  }
  EXPECT_TRUE(backend->waits.empty());
  // A division anywhere answers 0 through the installed handler.
  EXPECT_TRUE(Divide(Value::Integer(1), Value::Integer(0)).SameAs(Value::Integer(0)));
}

// Each of the first four errors misses a silent case by one condition: 41 without retry, 21 with
// OS code 5 instead of 32, 21 with 32 but without default, and 40 without default. The last has a
// code that has no silent case at all.
TEST_F(DefErrorTest, RowsThatDoNotQuiteMatchAreReported) {
  const ErrorRef cases[] = {MakeError(41), MakeError(21, 5, false, true), MakeError(21, 32),
                            MakeError(40), MakeError(1001)};
  for (const ErrorRef& error : cases) {
    StartAgain();
    // A nil answer means the report ran to its end. The second error offers Default as well, so
    // here it also shows that Default was not what the box returned.
    EXPECT_TRUE(DefError(error).IsNil()) << NumberOf(error->GenCode);
    EXPECT_TRUE(QuitRequested()) << NumberOf(error->GenCode);
    EXPECT_EQ(ErrorLevel(), 1) << NumberOf(error->GenCode);
    // The flag belongs to the silent network cases; a reported error with the same GenCode must
    // not set it.
    EXPECT_FALSE(NetErr()) << NumberOf(error->GenCode);
    EXPECT_TRUE(std::filesystem::is_regular_file("error.log")) << NumberOf(error->GenCode);
  }
}

TEST(ErrorMessage, EveryPart) {
  struct Case {
    const char* what;
    void (*change)(ErrorObject&);
    const char* text;
  } cases[] = {
      {"an error", [](ErrorObject&) {}, "Error BASE/1001  Something failed: OPEN"},
      {"a warning", [](ErrorObject& e) { e.Severity = Value::Integer(1); },
       "Warning BASE/1001  Something failed: OPEN"},
      {"severity 0", [](ErrorObject& e) { e.Severity = Value::Integer(0); },
       "Warning BASE/1001  Something failed: OPEN"},
      {"no subsystem", [](ErrorObject& e) { e.SubSystem = Value(); },
       "Error ??"
       "?/1001  Something failed: OPEN"},
      {"no sub-code", [](ErrorObject& e) { e.SubCode = Value::String("1"); },
       "Error BASE/???  Something failed: OPEN"},
      {"no description", [](ErrorObject& e) { e.Description = Value(); }, "Error BASE/1001: OPEN"},
      {"file name before operation",
       [](ErrorObject& e) { e.FileName = Value::String("taller.mdb"); },
       "Error BASE/1001  Something failed: taller.mdb"},
      {"blank file name", [](ErrorObject& e) { e.FileName = Value::String(" \t\r\n"); },
       "Error BASE/1001  Something failed: OPEN"},
      {"blank operation", [](ErrorObject& e) { e.Operation = Value::String("  "); },
       "Error BASE/1001  Something failed"},
      {"nil operation", [](ErrorObject& e) { e.Operation = Value(); },
       "Error BASE/1001  Something failed"},
  };
  for (const Case& c : cases) {
    // Built anew for every case, so that one change does not carry over into the next. The code 1
    // does not appear in the text; the 1001 there is the sub-code.
    ErrorRef error = MakeError(1);
    c.change(*error);
    EXPECT_EQ(ErrorMessage(*error), c.text) << c.what;
  }
}

// The key lists are traced against the box: in "retry", two Esc keys reopen it twice, then Right
// moves from Quit to Retry and Enter takes it. That also shows that a reopened box starts at Quit
// again. The letter 'd' picks Default without any moving.
TEST_F(DefErrorTest, TheAlertOffersWhatTheErrorAllowsAndReopensAfterEsc) {
  struct Case {
    const char* what;
    std::vector<int> keys;
    bool can_retry, can_default;
    const char* choices;
    Value answer;  // nil: the report went on to its end
  } cases[] = {
      {"retry",
       {keys::kEsc, keys::kEsc, keys::kRight, keys::kEnter},
       true,
       true,
       "Quit    Retry    Default",
       Value::Logical(true)},
      {"default", {'d'}, true, true, "Quit    Retry    Default", Value::Logical(false)},
      {"default without retry",
       {keys::kTab, keys::kEnter},
       false,
       true,
       "Quit    Default",
       Value::Logical(false)},
      {"quit", {keys::kEsc, 'q'}, true, false, "Quit    Retry", Value()},
      {"quit alone",
       {keys::kEsc, keys::kEsc, keys::kEsc, keys::kEnter},
       false,
       false,
       "Quit",
       Value()},
  };
  for (const Case& c : cases) {
    StartAgain();
    for (int key : c.keys) backend->PushKey(key);
    const Value answer = DefError(MakeError(1001, 0, c.can_retry, c.can_default));
    EXPECT_TRUE(answer.SameAs(c.answer)) << c.what;
    EXPECT_EQ(backend->Pending(), 0u) << c.what;
    // One wait per key: four keys in "retry" must give four pictures. An assertion that stops the
    // test is used because the loop below would otherwise prove little with too few pictures.
    ASSERT_EQ(backend->waits.size(), c.keys.size()) << c.what;
    for (const ScreenModel& wait : backend->waits) {
      const std::vector<std::string> lines = BoxLines(wait);
      ASSERT_FALSE(lines.empty()) << c.what;
      // The choices are the last row inside the frame, and every picture must show them, including
      // those taken after an Esc.
      EXPECT_EQ(lines.back(), c.choices) << c.what;
    }
    // Retry and Default hand control back without ending the program or writing the log, so a nil
    // answer goes together with both the end request and the file.
    EXPECT_EQ(QuitRequested(), c.answer.IsNil()) << c.what;
    EXPECT_EQ(std::filesystem::exists("error.log"), c.answer.IsNil()) << c.what;
  }
}

// The same message is laid out in two ways: in the box the OS code starts a line of its own after
// ";", while on the console it follows after a blank. Nil arguments add nothing, whereas an empty
// array adds "Arguments: ()".
TEST_F(DefErrorTest, OsCodeAndArgumentsInTheMessage) {
  struct Case {
    const char* what;
    int64_t os_code;
    Value args;
    std::vector<std::string> box;
    const char* printed;
  } cases[] = {
      {"os code, no arguments",
       5,
       Value(),
       {"Error BASE/1001  Something failed: OPEN", "(DOS Error 5)", "", "Quit"},
       "Error BASE/1001  Something failed: OPEN (DOS Error 5)"},
      {"empty arguments",
       0,
       Value::MakeArray(),
       {"Error BASE/1001  Something failed: OPEN Arguments: ()", "", "Quit"},
       "Error BASE/1001  Something failed: OPEN Arguments: ()"},
      {"arguments and os code",
       2,
       Value::MakeArray({Value::Logical(true)}),
       {"Error BASE/1001  Something failed: OPEN Arguments: ( [ 1]", "= Type: L Val: .T.)",
        "(DOS Error 2)", "", "Quit"},
       "Error BASE/1001  Something failed: OPEN Arguments: ( [ 1] = Type: L Val: .T.) (DOS Error "
       "2)"},
  };
  for (const Case& c : cases) {
    StartAgain();
    ErrorRef error = MakeError(1001, c.os_code);
    error->Args = c.args;
    DefError(error);
    ASSERT_EQ(backend->waits.size(), 1u) << c.what;
    EXPECT_EQ(BoxLines(backend->waits[0]), c.box) << c.what;
    // The third message has 91 characters, so the console breaks it after 80 and the remaining 11,
    // "OS Error 2)", land on a second row.
    const std::vector<std::string> rows = ConsoleRows(c.printed);
    const std::vector<std::string> lines = ScreenLines();
    // Guards the range built next, which starts at row 1 and takes rows.size() entries; with fewer
    // lines it would run past the end of the vector.
    ASSERT_GT(lines.size(), rows.size()) << c.what;
    // Row 0 is skipped because QOut begins with a line break, leaving the first row of the cleared
    // screen empty.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1,
                                       lines.begin() + 1 + static_cast<long>(rows.size())),
              rows)
        << c.what;
  }
}

// Runs a real raise through nested routines and a block, then compares the whole screen. The first
// trace line must come from the error itself and the rest from its callers, with neither DEFERROR
// nor the handler's own callback showing.
TEST_F(DefErrorTest, ConsoleLinesNameTheRoutinesFromTheFailingOneOutward) {
  int main_line = 0, outer_line = 0, raise_line = 0;
  auto raise = [&] {
    Routine inner("INNER");
    RuntimeError e;
    e.gen_code = 1;
    e.sub_code = 3;
    e.operation = "INNERWORK";
    // Must stay directly above the raising call, as the expected text uses the line of that call;
    // a line put between them would make the number wrong.
    raise_line = __LINE__ + 1;
    RaiseSubstitutable(std::move(e));
  };
  auto outer = [&] {
    Routine r("OUTER");
    // Both the block and the routine OUTER are expected to show this one line, the line of the
    // Eval call, and not the line of raise() inside the block.
    outer_line = __LINE__ + 1;
    Eval(MakeBlock("OUTER", [&](std::span<Value>) {
      raise();
      return Value();
    }));
  };
  bool ended = false;
  try {
    Routine r("MAIN");
    main_line = __LINE__ + 1;
    // The row for MAIN is expected to carry this line, not that of the outer() call below it.
    TraceHere();
    outer();
  } catch (const ProgramEnd&) {
    // The end of the program arrives as an exception: the report requests it, and the launch
    // throws once the handler has returned.
    ended = true;
  }
  EXPECT_TRUE(ended);
  const std::string module = "report/default_handler_test.cc";
  const std::vector<std::string> expected = {
      "",
      "Error BASE/3  Argument error: INNERWORK",
      "",
      "Error at ...: INNER(" + std::to_string(raise_line) + ") in Module: " + module,
      "Called from : (b)OUTER(" + std::to_string(outer_line) + ") in Module: " + module,
      "Called from : OUTER(" + std::to_string(outer_line) + ") in Module: " + module,
      "Called from : MAIN(" + std::to_string(main_line) + ") in Module: " + module,
  };
  EXPECT_EQ(ScreenLines(), expected);
  // The seven expected lines fill rows 0 to 6, and the QOut("") after the log moves the cursor to
  // row 7, column 0.
  EXPECT_EQ(Row(), static_cast<int>(expected.size())) << "one more line break after the report";
  EXPECT_EQ(Col(), 0);
  EXPECT_EQ(ErrorLevel(), 1);
  // Unwinding by ProgramEnd must still close the launch, or later errors would count as nested.
  EXPECT_EQ(LaunchDepth(), 0);
}

// Two batches are left open, so ending just one would not be enough: DispCount has to reach 0
// before the box is shown.
TEST_F(DefErrorTest, OpenBatchesAreEndedFirst) {
  DispBegin();
  DispBegin();
  DispOutAt(0, 0, "drawn in a batch");
  EXPECT_TRUE(EndsProgram(MakeError(1001)));
  EXPECT_EQ(DispCount(), 0);
  ASSERT_FALSE(backend->waits.empty());
  // Read from the picture taken at the first wait, which shows that the held-back text was already
  // out when the box waited for a key. The text is exactly 16 characters long.
  EXPECT_EQ(RowText(backend->waits[0], 0, 0, 16), "drawn in a batch");
}

// An automation object that rejects every message the way the bridge reports a refused
// call: the ProgID as subsystem, GenCode 1001, the low 16 bits of the failure code, the data
// source's text, the message in upper case and its arguments, substitutable.
class RejectingAutomation : public Object {
 public:
  RejectingAutomation(std::string prog_id, uint32_t failure, std::string text)
      : prog_id_(std::move(prog_id)), failure_(failure), text_(std::move(text)) {}
  std::string ClassName() const override { return "TOLEAUTO"; }
  // Filled in when a message is rejected and read by the test afterwards, so that the expected
  // "Error at" row can name the line of the raise.
  int raise_line = 0;

 protected:
  Value OnUnknownMessage(const std::string& upper_name, std::span<Value> args) override {
    // This name, with the message in upper case, is what the trace shows as the failing routine,
    // for example "TOLEAUTO:OPEN".
    Routine routine("TOLEAUTO:" + upper_name);
    RuntimeError e;
    e.subsystem = prog_id_;
    e.gen_code = 1001;
    // 0x80004005 keeps 0x4005, which is 16389, and 0x800A0BCD keeps 0x0BCD, which is 3021; these
    // are the numbers after the "/" in the messages.
    e.sub_code = static_cast<int>(failure_ & 0xFFFF);
    e.description = text_;
    e.operation = upper_name;
    e.args = Array(args.begin(), args.end());
    raise_line = __LINE__ + 1;
    return RaiseSubstitutable(std::move(e));
  }

 private:
  std::string prog_id_;
  uint32_t failure_;
  std::string text_;
};

// The connection string contains semicolons, which the alert takes as line breaks: each of its
// parts starts a new box line and the ";" itself disappears. On the console the same string is
// printed whole and only cut every 80 characters. The second case sends no arguments, yet the
// message still shows "Arguments: ()".
TEST_F(DefErrorTest, RejectedAutomationCallsAreReportedToTheLetter) {
  const std::string connection =
      "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=.\\taller.mdb;Mode=ReadWrite|Share Deny "
      "None;Persist Security "
      "Info=False";
  struct Case {
    const char* prog_id;
    uint32_t failure;
    const char* text;
    const char* message;
    Array args;
    std::string printed;
    std::vector<std::string> box;
  } cases[] = {
      {"adodb.connection",
       0x80004005,
       "Could not find file 'taller.mdb'.",
       "Open",
       {Value::String(connection)},
       "Error adodb.connection/16389  Could not find file 'taller.mdb'.: OPEN Arguments: ( [ 1] = "
       "Type: C Val: " +
           connection + ")",
       {"Error adodb.connection/16389  Could not find file",
        "'taller.mdb'.: OPEN Arguments: ( [ 1] = Type: C Val:", "Provider=Microsoft.Jet.OLEDB.4.0",
        "Data Source=.\\taller.mdb", "Mode=ReadWrite|Share Deny None",
        "Persist Security Info=False)", "", "Quit"}},
      {"adodb.recordset",
       0x800A0BCD,
       "Either BOF or EOF is True, or the current record has been deleted. Requested operation "
       "requires a current "
       "record.",
       "MoveFirst",
       {},
       "Error adodb.recordset/3021  Either BOF or EOF is True, or the current record has been "
       "deleted. Requested "
       "operation requires a current record.: MOVEFIRST Arguments: ()",
       {"Error adodb.recordset/3021  Either BOF or EOF is True, or",
        "the current record has been deleted. Requested operation",
        "requires a current record.: MOVEFIRST Arguments: ()", "", "Quit"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prog_id);
    StartAgain();
    auto object = std::make_shared<RejectingAutomation>(c.prog_id, c.failure, c.text);
    const Value receiver = Value::MakeObject(object);
    // Esc makes ChooseInAlert show the box again and Enter then takes Quit, the only choice; hence
    // two waits with the same lines.
    PushKeys({keys::kEsc, keys::kEnter});
    int main_line = 0;
    bool ended = false;
    try {
      Routine r("MAIN");
      // Send takes a span of modifiable values, which the constant case cannot supply, so the
      // arguments are copied first.
      std::vector<Value> args(c.args.begin(), c.args.end());
      main_line = __LINE__ + 1;
      Send(receiver, c.message, std::span<Value>(args));
    } catch (const ProgramEnd&) {
      ended = true;
    }
    EXPECT_TRUE(ended);
    ASSERT_EQ(backend->waits.size(), 2u) << "Esc opens the box again";
    EXPECT_EQ(BoxLines(backend->waits[0]), c.box);
    EXPECT_EQ(BoxLines(backend->waits[1]), c.box);

    std::vector<std::string> expected = {""};
    for (const std::string& row : ConsoleRows(c.printed)) expected.push_back(row);
    expected.push_back("");
    // The order follows the calls: the rejecting routine is the "Error at" row and MAIN, which
    // sent the message, is its only caller.
    expected.push_back("Error at ...: TOLEAUTO:" + UpperName(c.message) + "(" +
                       std::to_string(object->raise_line) +
                       ") in Module: report/default_handler_test.cc");
    expected.push_back("Called from : MAIN(" + std::to_string(main_line) +
                       ") in Module: report/default_handler_test.cc");
    EXPECT_EQ(ScreenLines(), expected);

    const std::string log = ReadFile("error.log");
    // The line breaks on both sides tie the match to a whole line, so a longer value or a label
    // inside another text would not pass.
    EXPECT_NE(log.find("\r\nSubsystem Call ....: " + std::string(c.prog_id) + "\r\n"),
              std::string::npos);
    EXPECT_NE(log.find("\r\nSystem Code .......: " + std::to_string(c.failure & 0xFFFF) + "\r\n"),
              std::string::npos);
    // StrValue writes a false logical as ".f." and then turns all its text to upper case, which
    // gives ".F." here.
    EXPECT_NE(log.find("\r\nDefault Status ....: .F.\r\n"), std::string::npos);
    EXPECT_NE(log.find("\r\nOperation .........: " + UpperName(c.message) + "\r\n"),
              std::string::npos);
    EXPECT_NE(log.find("\r\nDos Error Code ....: 0\r\n"), std::string::npos);
    EXPECT_EQ(ErrorLevel(), 1);
  }
}

// The no-alert switch is settled once per run: this report runs in a process of its own,
// which ends with the exit code the report set.
TEST(DefErrorNoAlert, PrintsLogsAndEndsWithoutWaiting) {
  // In this style the child process runs the test program again from its start, so it does not
  // inherit a no-alert setting already settled by an earlier test.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The switch is set before the console and the handler are installed. The child works in a new
  // temporary directory because the log goes to the current one, and it notes whether the log
  // exists before deleting that directory. Every failed check exits with 3, so the expected code 1
  // can only be the error level set by the report. The message is looked for on row 1, below the
  // row left empty by the first line break.
  EXPECT_EXIT(
      {
        setenv("TORNELT", "//NOALERT", 1);
        auto owned = std::make_unique<RecordingBackend>();
        RecordingBackend* backend = owned.get();
        InstallConsole(std::move(owned));
        ResetErrorState();
        InstallErrorSystem();
        ErrorSys();
        std::string dir =
            (std::filesystem::temp_directory_path() / "report_noalert_XXXXXX").string();
        if (!mkdtemp(dir.data())) std::exit(3);
        std::filesystem::current_path(dir);
        const bool ended = EndsProgram(MakeError(1001));
        const bool logged = std::filesystem::is_regular_file("error.log");
        std::filesystem::remove_all(dir);
        const bool printed =
            backend->RowText(1).starts_with("Error BASE/1001  Something failed: OPEN");
        std::exit(ended && logged && printed && backend->waits.empty() ? ErrorLevel() : 3);
      },
      ::testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace clientes

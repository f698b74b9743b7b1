/*
 * Checks how launched errors travel to the handler and back, and how the process ends when they
 * cannot. The tests typically install a handler through the shared fixture, launch an error built
 * by ErrorWith or raised through core/raise.h, and then examine the result together with the
 * fixture's record of the last error seen and its count of handler calls. Outcomes that end the
 * process run in a death test's child process, so state changed there does not reach the parent.
 */
#include "errors/launch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/object.h"
#include "core/trace.h"
#include "testing/errors/error_state_for_test.h"

namespace clientes {
namespace {

using ::testing::ExitedWithCode;
using LaunchTest = ErrorStateTest;

ErrorRef ErrorWith(unsigned permissions) {
  ErrorRef e = ErrorNew({.SubSystem = Value::String("TEST"), .GenCode = Value::Integer(1)});
  e->SetPermissions(permissions);
  return e;
}

TEST_F(LaunchTest, LaunchErrorJudgesTheAnswerByThePermissions) {
  enum Outcome { kRetry, kDefault, k9001 };
  struct Case {
    const char* label;
    unsigned permissions;
    Value answer;
    Outcome outcome;
    // Flags the handler sets during its call; 0 leaves the object as it was. The row that starts
    // without flags and gains CanRetry succeeds because the flags are read after the handler
    // returns.
    unsigned granted_by_handler = 0;
  };
  const Case cases[] = {
      {"true with CanRetry", kCanRetry, Value::Logical(true), kRetry},
      {"false with CanDefault", kCanDefault, Value::Logical(false), kDefault},
      {"false with both", kCanRetry | kCanDefault, Value::Logical(false), kDefault},
      {"true granted by the handler", 0, Value::Logical(true), kRetry, kCanRetry},
      {"true without CanRetry", kCanDefault, Value::Logical(true), k9001},
      {"false without CanDefault", kCanRetry, Value::Logical(false), k9001},
      {"no answer", kCanRetry | kCanDefault, Value(), k9001},
      {"a number", kCanRetry | kCanDefault, Value::Integer(0), k9001},
      {"CanSubstitute on", kCanRetry | kCanSubstitute, Value::Logical(true), k9001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SetHandler([&c](const ErrorRef& e) {
      if (c.granted_by_handler) e->SetPermissions(c.granted_by_handler);
      return c.answer;
    });
    ErrorRef e = ErrorWith(c.permissions);
    if (c.outcome == k9001) {
      EXPECT_EXIT(Detached([&] { LaunchError(e); }), ExitedWithCode(1),
                  "Unrecoverable error 9001: Error recovery failure");
      continue;
    }
    EXPECT_EQ(LaunchError(e), c.outcome == kRetry ? LaunchAnswer::kRetry : LaunchAnswer::kDefault);
    // Only a retry counts as a try; taking the default leaves Tries at 0.
    EXPECT_EQ(e->Tries.Int(), c.outcome == kRetry ? 1 : 0);
    EXPECT_EQ(LaunchDepth(), 0);
  }
}

TEST_F(LaunchTest, EachRetryAddsToTries) {
  SetHandler([](const ErrorRef&) { return Value::Logical(true); });
  ErrorRef e = ErrorWith(kCanRetry);
  // The same object is launched each time, so its count carries over from one launch to the next.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(LaunchError(e), LaunchAnswer::kRetry);
  EXPECT_EQ(e->Tries.Int(), 3);
}

TEST_F(LaunchTest, SubstituteProtocolReturnsAnyValueOnlyWithCanSubstitute) {
  SetHandler([](const ErrorRef&) { return Value::Integer(42); });
  EXPECT_EQ(LaunchErrorSubst(ErrorWith(kCanSubstitute)).Int(), 42);
  EXPECT_EXIT(Detached([] { LaunchErrorSubst(ErrorWith(kCanRetry | kCanDefault)); }),
              ExitedWithCode(1), "Unrecoverable error 9001");
  // Here the flag is on at the launch but off by the time the handler returns, which is when it is
  // read, so 42 is refused.
  SetHandler([](const ErrorRef& e) {
    e->CanSubstitute = Value::Logical(false);
    return Value::Integer(42);
  });
  EXPECT_EXIT(Detached([] { LaunchErrorSubst(ErrorWith(kCanSubstitute)); }), ExitedWithCode(1),
              "Unrecoverable error 9001");
}

TEST_F(LaunchTest, RaisedErrorsBecomeErrorObjects) {
  int line_seen_by_handler = 0;
  SetHandler([&](const ErrorRef&) {
    line_seen_by_handler = ProcLine(1);  // level 0 is the handler's own callback
    return Value::String("instead");
  });
  Routine r("RUNNER");
  RuntimeError raised;
  raised.gen_code = 5;
  raised.sub_code = 1340;
  raised.operation = "/";
  raised.os_code = 32;
  raised.args = Array{Value::Integer(1), Value::Integer(0)};
  // The raise must stay on the line right after this one, because that number is what the error
  // object and the trace are compared with.
  const int line = __LINE__ + 1;
  EXPECT_EQ(RaiseSubstitutable(raised).Str(), "instead");
  ASSERT_NE(seen_, nullptr);
  EXPECT_EQ(seen_->SubSystem.Str(), "BASE");
  EXPECT_EQ(seen_->GenCode.Int(), 5);
  EXPECT_EQ(seen_->SubCode.Int(), 1340);
  EXPECT_EQ(seen_->Description.Str(), "Zero divisor");
  EXPECT_EQ(seen_->Operation.Str(), "/");
  EXPECT_EQ(seen_->Severity.Int(), 2);
  EXPECT_EQ(seen_->OsCode.Int(), 32);
  EXPECT_EQ(LastOsErrorCode(), 32);
  EXPECT_EQ(seen_->Permissions(), unsigned{kCanSubstitute});
  EXPECT_EQ(seen_->ProcName.Str(), "RUNNER");
  EXPECT_EQ(seen_->ProcLine.Int(), line);
  EXPECT_EQ(line_seen_by_handler, line);
  EXPECT_EQ(seen_->ModuleName.Str(), "errors/launch_test.cc");
  EXPECT_EQ(seen_->Args.Arr()->size(), 2u);

  // The second raise takes the other protocol: an empty subsystem still becomes BASE, a given
  // description wins over the generic text, and without arguments Args stays nil.
  SetHandler([](const ErrorRef&) { return Value::Logical(false); });
  RuntimeError plain;
  plain.subsystem = "";
  plain.gen_code = 21;
  plain.description = "Cannot open";
  plain.permissions = kCanDefault;
  EXPECT_EQ(RaiseError(plain), LaunchAnswer::kDefault);
  EXPECT_EQ(seen_->SubSystem.Str(), "BASE");
  EXPECT_EQ(seen_->Description.Str(), "Cannot open");
  EXPECT_TRUE(seen_->Args.IsNil());
  EXPECT_EQ(seen_->Permissions(), unsigned{kCanDefault});
}

// An object that is not an error and adds no messages of its own, used for unknown messages and
// for Throw's refusal.
class Plain : public Object {
 public:
  std::string ClassName() const override { return "TPLAIN"; }
};

TEST_F(LaunchTest, UnknownMessagesReportTheSendingRoutine) {
  SetHandler([](const ErrorRef&) { return Value(); });
  Value plain = Value::MakeObject(std::make_shared<Plain>());
  struct Case {
    const char* label;
    Value receiver;
    const char* message;
    size_t nargs;
    int gen, sub;
  };
  // On an object, a plain name is reported as a missing method, 13 and 1004, and the underscored
  // name with one argument as a missing property, 16 and 1005. A number as the receiver gives 19
  // and 1004.
  const Case cases[] = {
      {"no exported method", plain, "NOPE", 0, 13, 1004},
      {"no property", plain, "_NOPE", 1, 16, 1005},
      {"not an object", Value::Integer(3), "NOPE", 0, 19, 1004},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Routine outer("OUTER");
    int inner_line = 0;
    // INNER has already left the trace when the checks run, so its name and line must have been
    // stored in the error object during the raise.
    [&] {
      Routine inner("INNER");
      Array args(c.nargs, Value::Integer(1));
      // Send has to stay on the next line for this number to match.
      inner_line = __LINE__ + 1;
      Send(c.receiver, c.message, std::span<Value>(args));
    }();
    ASSERT_NE(seen_, nullptr);
    EXPECT_EQ(seen_->GenCode.Int(), c.gen);
    EXPECT_EQ(seen_->SubCode.Int(), c.sub);
    EXPECT_EQ(seen_->ProcName.Str(), "INNER");
    EXPECT_EQ(seen_->ProcLine.Int(), inner_line);
  }
}

TEST_F(LaunchTest, EightNestedLaunchesAreAllowedAndTheNinthIsRefused) {
  int deepest = 0;
  // Makes the handler raise from inside itself until the given number of calls is in progress;
  // each level then returns 0.
  auto nest_to = [&](int limit) {
    SetHandler([&deepest, limit](const ErrorRef&) {
      deepest = std::max(deepest, LaunchDepth());
      if (LaunchDepth() < limit) RaiseSubstitutable(Raised(5));
      return Value::Integer(0);
    });
  };
  // With 8, the handler at depth 7 opens the eighth call and nothing raises further. With 9, the
  // handler at depth 8 raises once more and that launch is refused.
  nest_to(8);
  EXPECT_EQ(RaiseSubstitutable(Raised(5)).Int(), 0);
  EXPECT_EQ(deepest, 8);
  EXPECT_EQ(LaunchDepth(), 0);
  nest_to(9);
  EXPECT_EXIT(Detached([] { RaiseSubstitutable(Raised(5)); }), ExitedWithCode(1),
              "Unrecoverable error 9003: Too many recursive error handler calls");
}

TEST_F(LaunchTest, NoHandlerEndsWith9002) {
  EXPECT_EXIT(Detached([] { RaiseError(Raised(1)); }), ExitedWithCode(1),
              "Unrecoverable error 9002: No ERRORBLOCK\\(\\) for error");
}

TEST_F(LaunchTest, ARaiseWhileEndingEndsWith9000WithoutTheHandler) {
  // If the handler ran, the child would exit with 3 and fail the match on 1.
  SetHandler([](const ErrorRef&) -> Value { std::_Exit(3); });
  std::remove("error.log");
  RequestQuit();
  RuntimeError raised = Raised(5, "DIVIDE");
  EXPECT_EXIT(Detached([&] { RaiseSubstitutable(raised); }), ExitedWithCode(1),
              "Unrecoverable error 9000: .*DIVIDE 'Zero divisor'");
  // The child wrote the log in the directory both processes share, so the parent can read it. The
  // removal above rules out an older one.
  std::ifstream log("error.log");
  std::stringstream text;
  text << log.rdbuf();
  EXPECT_NE(text.str().find("ending: DIVIDE 'Zero divisor'"), std::string::npos) << text.str();
}

TEST_F(LaunchTest, ARaiseWhileAnErrorObjectIsBeingMadeEndsWith9000) {
  SetHandler([](const ErrorRef&) { return Value(); });
  EXPECT_EXIT(Detached([] {
                // Marks an error object as under construction for this scope, so the raise cannot
                // make its own and ends the process although a handler is set.
                ErrorNewInProgress building;
                RaiseSubstitutable(Raised(5, "/"));
              }),
              ExitedWithCode(1), "Unrecoverable error 9000: .*/ 'Zero divisor'");
}

TEST_F(LaunchTest, QuitRequestedByTheHandlerEndsTheProgramAfterItReturns) {
  bool handler_finished = false;
  SetHandler([&](const ErrorRef&) {
    ErrorLevel(1);
    RequestQuit();
    handler_finished = true;
    return Value::Integer(0);
  });
  // The handler's 0 is discarded: the request is noticed after it returns, and ProgramEnd is
  // thrown in place of a result.
  EXPECT_THROW(LaunchErrorSubst(ErrorWith(kCanSubstitute)), ProgramEnd);
  EXPECT_TRUE(handler_finished);
  EXPECT_TRUE(QuitRequested());
  EXPECT_EQ(ErrorLevel(), 1);
  EXPECT_EQ(LaunchDepth(), 0);
}

TEST_F(LaunchTest, ANestedQuitUnwindsTheOuterHandlerToo) {
  bool outer_resumed = false;
  SetHandler([&](const ErrorRef&) {
    // At depth 1 the handler raises a second error; at depth 2 it asks for the end. The ProgramEnd
    // thrown for the nested launch passes through the first call before outer_resumed can be set.
    if (LaunchDepth() == 1) {
      RaiseSubstitutable(Raised(1));
      outer_resumed = true;
    } else {
      RequestQuit();
    }
    return Value();
  });
  EXPECT_THROW(RaiseSubstitutable(Raised(1)), ProgramEnd);
  EXPECT_FALSE(outer_resumed);
  EXPECT_EQ(LaunchDepth(), 0);
}

TEST_F(LaunchTest, WithTheEndPendingLaunchesBreakWithoutTheHandler) {
  SetHandler([](const ErrorRef&) { return Value::Logical(true); });
  RequestQuit();
  // These error objects are built by the test and launched directly, so the pending end gives a
  // quiet answer. A run-time raise in the same state would end with 9000, as it has to make its
  // object first.
  EXPECT_EQ(LaunchError(ErrorWith(kCanRetry)), LaunchAnswer::kBreak);
  EXPECT_TRUE(LaunchErrorSubst(ErrorWith(kCanSubstitute)).IsNil());
  EXPECT_EQ(calls_, 0);
}

TEST_F(LaunchTest, ThrowLaunchesErrorObjectsAndRefusesAnythingElse) {
  SetHandler([](const ErrorRef&) { return Value::String("handled"); });
  ErrorRef own = ErrorWith(kCanSubstitute);
  EXPECT_EQ(Throw(Value::MakeObject(own)).Str(), "handled");
  // The handler must receive the very object that was thrown, not a new one describing it.
  EXPECT_EQ(seen_, own);

  struct Case {
    const char* label;
    Value thrown;
  };
  const Case cases[] = {
      {"a number", Value::Integer(7)},
      {"an object of another class", Value::MakeObject(std::make_shared<Plain>())}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Throw(c.thrown).Str(), "handled");
    EXPECT_EQ(seen_->SubSystem.Str(), "BASE");
    EXPECT_EQ(seen_->GenCode.Int(), 1);
    EXPECT_EQ(seen_->SubCode.Int(), 9101);
    EXPECT_EQ(seen_->Operation.Str(), "THROW");
    EXPECT_EQ(seen_->Description.Str(), "Argument error");
    ASSERT_EQ(seen_->Args.Arr()->size(), 1u);
    EXPECT_TRUE((*seen_->Args.Arr())[0].SameAs(c.thrown));
  }
}

TEST_F(LaunchTest, DivideRaisesOnAZeroDivisorAndOnNonNumbers) {
  SetHandler([](const ErrorRef&) { return Value::Integer(0); });
  EXPECT_EQ(Divide(Value::Integer(6), Value::Integer(3)).Num().is_integer, true);
  EXPECT_EQ(Divide(Value::Integer(6), Value::Integer(3)).Int(), 2);
  EXPECT_DOUBLE_EQ(Divide(Value::Integer(7), Value::Integer(2)).Dbl(), 3.5);
  EXPECT_EQ(calls_, 0);

  struct Case {
    const char* label;
    Value a, b;
    int gen, sub;
  };
  // The second row shows that a floating zero counts as a zero divisor too, and the third that the
  // string "1" is not converted to a number.
  const Case cases[] = {{"integer zero", Value::Integer(1), Value::Integer(0), 5, 1340},
                        {"floating zero", Value::Float(2.5, 2), Value::Float(0.0, 2), 5, 1340},
                        {"a string", Value::String("1"), Value::Integer(2), 1, 1084}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Divide(c.a, c.b).Int(), 0);
    EXPECT_EQ(seen_->GenCode.Int(), c.gen);
    EXPECT_EQ(seen_->SubCode.Int(), c.sub);
    EXPECT_EQ(seen_->Operation.Str(), "/");
    EXPECT_TRUE(FlagOf(seen_->CanSubstitute));
    ASSERT_EQ(seen_->Args.Arr()->size(), 2u);
    EXPECT_TRUE((*seen_->Args.Arr())[0].SameAs(c.a));
    EXPECT_TRUE((*seen_->Args.Arr())[1].SameAs(c.b));
  }
}

TEST_F(LaunchTest, ErrorBlockAndErrorLevelAnswerThePreviousValue) {
  EXPECT_TRUE(ErrorBlock().IsNil());
  Value first = MakeBlock("FIRST", [](std::span<Value>) { return Value(); });
  EXPECT_TRUE(ErrorBlock(first).IsNil());
  // An integer is not a callback, so this call only answers the current handler and leaves it in
  // place, as the next check confirms.
  EXPECT_TRUE(ErrorBlock(Value::Integer(1)).SameAs(first));
  EXPECT_TRUE(ErrorBlock().SameAs(first));
  EXPECT_EQ(ErrorLevel(), 0);
  // The setting call answers the old 0; the new code shows only in the call after it.
  EXPECT_EQ(ErrorLevel(1), 0);
  EXPECT_EQ(ErrorLevel(), 1);
}

}  // namespace
}  // namespace clientes

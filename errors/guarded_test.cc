/*
 * Checks who receives an error raised while a guarded region is open: the region's recovery, the
 * handler or neither. The tests run Guarded with small lambdas and tell the path taken from the
 * returned value, the fixture's count of handler calls and the region state left behind.
 */
#include "errors/guarded.h"

#include <gtest/gtest.h>

#include "testing/errors/error_state_for_test.h"

namespace clientes {
namespace {

using GuardedTest = ErrorStateTest;

Value RaiseZeroDivisor() { return RaiseSubstitutable(Raised(5, "/")); }

TEST_F(GuardedTest, ABodyWithoutErrorsGivesItsResult) {
  bool recovered = false;
  Value v = Guarded([] { return Value::Integer(1); },
                    [&](const ErrorRef&) {
                      recovered = true;
                      return Value();
                    });
  EXPECT_EQ(v.Int(), 1);
  EXPECT_FALSE(recovered);
}

// The recovery answers with the error's GenCode, 5. A body that went on after the raise would give
// 1, and a recovery without an error object -1.
TEST_F(GuardedTest, ALaunchInsideGoesToTheRecoveryInsteadOfTheHandler) {
  SetHandler([](const ErrorRef&) { return Value::Integer(0); });
  struct Case {
    const char* label;
    std::function<void()> fail;
  };
  const Case cases[] = {
      {"substitutable raise", [] { RaiseZeroDivisor(); }},
      {"retry or default raise", [] { RaiseError(Raised(5)); }},
      {"thrown error object",
       [] { Throw(Value::MakeObject(ErrorNew({.GenCode = Value::Integer(5)}))); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    bool body_went_on = false;
    bool in_region_during_recovery = true;
    Value v = Guarded(
        [&] {
          c.fail();
          body_went_on = true;
          return Value::Integer(1);
        },
        [&](const ErrorRef& e) {
          in_region_during_recovery = InGuardedRegion();
          return Value::Integer(e ? NumberOf(e->GenCode) : -1);
        });
    EXPECT_EQ(v.Int(), 5);
    EXPECT_FALSE(body_went_on);
    EXPECT_FALSE(in_region_during_recovery);
    // SequenceBreak is thrown before the handler is called and before the depth is counted up.
    EXPECT_EQ(calls_, 0);
    EXPECT_EQ(LaunchDepth(), 0);
  }
}

// Follows three raises: the inner region turns the first into "inner", the second leaves the outer
// body, and the third, made by the outer recovery with no region open, gets the handler's 7.
TEST_F(GuardedTest, TheRecoveryRaisesToTheHandlerAndInnerRegionsTakeTheirOwn) {
  SetHandler([](const ErrorRef&) { return Value::Integer(7); });
  Value outer = Guarded(
      [] {
        Value inner = Guarded([] { return RaiseZeroDivisor(); },
                              [](const ErrorRef&) { return Value::String("inner"); });
        EXPECT_EQ(inner.Str(), "inner");
        return RaiseZeroDivisor();
      },
      [](const ErrorRef&) { return RaiseZeroDivisor(); });
  EXPECT_EQ(outer.Int(), 7);
  EXPECT_EQ(calls_, 1);
  EXPECT_FALSE(InGuardedRegion());
}

// The loop limit holds inside a region too: a launch at the limit is refused before the
// region could take the error.
TEST_F(GuardedTest, ALaunchAtTheLoopLimitIsRefusedInsideARegion) {
  SetHandler([](const ErrorRef&) {
    // Raises again until eight handler calls are in progress. The guarded raise at depth 8 then
    // ends the process, so "recovered" is never returned.
    if (LaunchDepth() < 8) return RaiseZeroDivisor();
    return Guarded([] { return RaiseZeroDivisor(); },
                   [](const ErrorRef&) { return Value::String("recovered"); });
  });
  EXPECT_EXIT(Detached([] { RaiseZeroDivisor(); }), ::testing::ExitedWithCode(1),
              "Unrecoverable error 9003: Too many recursive error handler calls");
}

TEST_F(GuardedTest, ProgramEndPassesThrough) {
  EXPECT_THROW(
      Guarded([]() -> Value { throw ProgramEnd{}; }, [](const ErrorRef&) { return Value(); }),
      ProgramEnd);
  // The region count falls even here, because its scope object is destroyed during unwinding.
  EXPECT_FALSE(InGuardedRegion());
}

}  // namespace
}  // namespace clientes

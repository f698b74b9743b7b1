/*
 * Checks the value rules that sit on a boundary: number widths, conversion to integer, emptiness
 * and sharing by reference. The last test runs a callback and reads the routine trace from inside
 * it and again afterwards. The expected decimals come from the settings table, so the width test
 * needs DECIMALS at its start value of 2.
 */
#include "core/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "core/settings.h"
#include "core/trace.h"

namespace clientes {
namespace {

// The cases stand in pairs on either side of each limit, such as 9999999999.0 with width 10 and
// 1e10 with width 20.
TEST(Value, NumberWidthsFollowTheValue) {
  struct Case {
    Value v;
    int width;
    int decimals;
  } cases[] = {
      {Value::Integer(42), 10, 0},
      {Value::Integer(-999999999), 10, 0},
      {Value::Integer(-1000000000), 20, 0},
      {Value::Float(3.5, DecimalsSetting()), 10, 2},
      {Value::Float(9999999999.0, DecimalsSetting()), 10, 2},
      {Value::Float(1e10, DecimalsSetting()), 20, 2},
      {Value::Float(-999999998.0, DecimalsSetting()), 10, 2},
      {Value::Float(-999999999.0, DecimalsSetting()), 20, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.v.Num().width, c.width) << c.v.Dbl();
    EXPECT_EQ(c.v.Num().decimals, c.decimals) << c.v.Dbl();
  }
}

// Covers both signs, because rounding down would turn -3.9 into -4 instead of -3.
TEST(Value, IntTruncatesAndSaturates) {
  struct Case {
    double v;
    int64_t want;
  } cases[] = {
      {3.9, 3}, {-3.9, -3}, {1e300, INT64_MAX}, {-1e300, INT64_MIN}, {std::nan(""), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Value::Float(c.v, 2).Int(), c.want) << c.v;
}

TEST(Value, EmptyAndNonEmptyText) {
  EXPECT_TRUE(IsEmpty(Value()));
  EXPECT_TRUE(IsEmpty(Value::Logical(false)));
  EXPECT_TRUE(IsEmpty(Value::Integer(0)));
  EXPECT_TRUE(IsEmpty(Value::MakeDate(0)));
  EXPECT_TRUE(IsEmpty(Value::MakeArray()));
  EXPECT_TRUE(IsEmpty(Value::String(" \t\r\n")));
  EXPECT_FALSE(IsEmpty(Value::String(" x")));
  EXPECT_FALSE(IsEmpty(Value::Logical(true)));
  // A lone blank is empty for IsEmpty, yet counts as non-empty text, which looks only at the
  // length.
  EXPECT_TRUE(IsNonEmptyText(Value::String(" ")));
  EXPECT_FALSE(IsNonEmptyText(Value::String("")));
  EXPECT_FALSE(IsNonEmptyText(Value::Integer(1)));
}

TEST(Value, ArraysAreShared) {
  Value a = Value::MakeArray(Array{Value::Integer(1)});
  Value b = a;  // NOLINT(performance-unnecessary-copy-initialization): the copy is the point
  b.Arr()->push_back(Value::Integer(2));
  EXPECT_EQ(a.Arr()->size(), 2u);
  EXPECT_TRUE(a.SameAs(b));
}

TEST(Value, CallbackRunsAsARoutineOfTheTrace) {
  std::string seen;
  Value block = MakeBlock("MAIN", [&](std::span<Value> args) {
    // Read while the callback runs: level 0 is its own frame, level 1 the routine that called
    // Eval.
    seen = ProcName(0) + "/" + ProcName(1);
    return args.empty() ? Value() : args[0];
  });
  Routine outer("MAIN");
  // The span refers to this variable rather than copying it, so it must live until Eval returns.
  Value arg = Value::Integer(7);
  Value result = Eval(block, std::span<Value>(&arg, 1));
  EXPECT_EQ(seen, "(b)MAIN/MAIN");
  EXPECT_EQ(result.Int(), 7);
  EXPECT_EQ(ProcName(0), "MAIN");
  // The callback's frame is gone and outer is the outermost routine, so level 1 has no name.
  EXPECT_EQ(ProcName(1), "");
  EXPECT_EQ(ProcFile(0), "core/value_test.cc");
}

}  // namespace
}  // namespace clientes

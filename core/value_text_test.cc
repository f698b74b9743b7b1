/*
 * Checks the text that numbers, dates and other values turn into, mostly through tables of cases
 * compared with exact strings, blanks included. Number cases run through Str and its rounding;
 * date cases go from civil date to day number and back before they are formatted, so a fault in
 * either conversion shows in them too. Tests that can raise an error use a fixture whose callbacks
 * record the error in globals and answer with a chosen substitute. Those globals are shared, so
 * the fixture resets them around each test. Expected date texts rely on the date format setting
 * being mm/dd/yy, which nothing here sets.
 */
#include "core/value_text.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>

#include "core/object.h"
#include "core/raise.h"

namespace clientes {
namespace {

// Sets width and decimals directly, so a case can pair a value with a width that is too small for
// it, zero, or above the cap of 90. The width counts the places before the point: -1234 with width
// 5 and 1 decimal fills 5 places and comes out as 7 characters.
Value Num(double v, int width, int decimals) {
  Number n;
  n.is_integer = false;
  n.floating = v;
  n.width = width;
  n.decimals = decimals;
  return Value::MakeNumber(n);
}

Value Day(int year, int month, int day) { return Value::MakeDate(DayNumber(year, month, day)); }

// Rounding works on 16 significant decimal digits, not on the binary value. For 2.675 they are
// 2675000000000000 with the point after the first; two decimals keep three digits, the next is 5,
// so 267 becomes 268. For 9.996 the kept 999 carries all the way, a 1 is put in front and the
// point moves, giving 10.00.
TEST(ValueText, StrWithTheNumbersOwnWidth) {
  struct Case {
    Value v;
    std::string text;
  } cases[] = {
      {Value::Integer(42), "        42"},
      {Value::Integer(-7), "        -7"},
      {Value::Integer(0), "         0"},
      {Value::Float(3.5, 2), "         3.50"},
      {Value::Float(-0.5, 2), "        -0.50"},
      {Value::Float(-0.001, 2), "         0.00"},  // rounds to zero: no sign
      {Value::Float(2.675, 2), "         2.68"},   // 2.67499999... in binary
      {Value::Float(1.005, 2), "         1.01"},
      {Value::Float(-2.675, 2), "        -2.68"},
      {Value::Float(9.996, 2), "        10.00"},  // the carry adds a digit
      {Value::Float(0.125, 2), "         0.13"},
      {Value::Float(2e10, 2), "         20000000000.00"},
      {Value::Integer(-9223372036854775807), "-9223372036854775807"},
      {Value::Integer(9223372036854775807), "**********"},  // width 10
      {Num(123456, 5, 0), "*****"},                         // digits do not fit
      {Num(-12345, 5, 0), "*****"},                         // nor the sign
      {Num(-1234, 5, 1), "-1234.0"},
      {Num(1e300, 20, 2), std::string(23, '*')},
      {Num(5, 0, 0), ""},
      {Num(1.0 / 3.0, 100, 0), std::string(89, ' ') + "0"},  // width at most 90
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Str(c.v), c.text) << c.v.Dbl();
  }
  // 20 places before the point, the point itself and 2 decimals; the 11 integer digits are padded
  // to the 20.
  EXPECT_EQ(Str(Value::Float(2e10, 2)).size(), 23u);
}

// A number made from an exact decimal shows its own digits, rounded on all of them: digits a
// double cannot hold come out as they are, and a half is a half.
TEST(ValueText, StrOfAnExactDecimalShowsItsOwnDigits) {
  // The double stands for the decimal in arithmetic and gives its width (Value::Float's).
  const auto decimal = [](uint32_t high, uint64_t low, uint8_t scale, bool negative,
                          double approximately) {
    // The decimal is (high * 2^64 + low) / 10^scale, so low 12345 with scale 2 is 123.45. The
    // final 2 is the number of decimals shown when a case gives none.
    return Value::FromDecimal({.high = high, .low = low, .scale = scale, .negative = negative},
                              approximately, 2);
  };
  // Small values test rounding where no digit is kept. 0.005 has the single digit 5 and its point
  // at -2; with two decimals zero digits stay, the dropped 5 rounds up, and a new 1 lands in the
  // second decimal place: 0.01. With -0.004 nothing rounds up, the result is zero and the sign
  // goes.
  struct Case {
    Value v;
    std::optional<int> width, decimals;
    std::string text;
  } cases[] = {
      {decimal(0, 1234567890123456725, 2, false, 12345678901234567.25), std::nullopt, std::nullopt,
       "   12345678901234567.25"},
      {decimal(0, 9223372036854775807, 4, false, 922337203685477.5807), std::nullopt, std::nullopt,
       "     922337203685477.58"},
      {decimal(0, 5, 3, false, 0.005), std::nullopt, std::nullopt, "         0.01"},
      {decimal(0, 5, 3, true, -0.005), std::nullopt, std::nullopt, "        -0.01"},
      {decimal(0, 4, 3, true, -0.004), std::nullopt, std::nullopt, "         0.00"},
      {decimal(0, 12345, 2, false, 123.45), 12, 4, "    123.4500"},
      // 2^96 - 1, the largest of them, and 2^64 beside it.
      {decimal(0xFFFFFFFF, 0xFFFFFFFFFFFFFFFF, 0, false, 7.9228162514264338e28), 30, std::nullopt,
       " 79228162514264337593543950335"},
      {decimal(1, 0, 0, false, 18446744073709551616.0), 25, std::nullopt,
       "     18446744073709551616"},
      {decimal(0xFFFFFFFF, 0xFFFFFFFFFFFFFFFF, 28, false, 7.9228162514264338), 30, 28,
       "7.9228162514264337593543950335"},
      {decimal(0xFFFFFFFF, 0xFFFFFFFFFFFFFFFF, 0, false, 7.9228162514264338e28), std::nullopt,
       std::nullopt, std::string(23, '*')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Str(c.v, c.width, c.decimals), c.text);
  }
}

// Given decimals come off the width, whether that width is an argument or the number's own. Width
// 8 with 3 decimals leaves 8 - 4 = 4 places before the point, so 3.14159 takes 8 characters in
// all. Width 6 with 2 decimals leaves 3 places, too few for 12345, and the asterisks fill the full
// 6.
TEST(ValueText, StrWithWidthAndDecimalsArguments) {
  struct Case {
    Value v;
    std::optional<int> width, decimals;
    std::string text;
  } cases[] = {
      {Value::Float(3.5, 2), 5, std::nullopt, "    4"},     // a width sets decimals to 0
      {Value::Integer(42), 0, std::nullopt, "        42"},  // below 1 counts as 10
      {Value::Integer(42), -3, std::nullopt, "        42"},
      {Value::Float(3.14159, 2), 8, 3, "   3.142"},  // decimals come off the width
      {Value::Float(3.14159, 2), 8, 0, "       3"},
      {Value::Float(3.14159, 2), 8, -2, "       3"},
      {Value::Float(3.14159, 2), std::nullopt, 3, "     3.142"},
      {Value::Integer(42), 6, 2, " 42.00"},
      {Value::Integer(12345), 6, 2, "******"},
      {Value::Float(3.5, 2), 2, 1, ""},  // nothing left before the point
  };
  for (const Case& c : cases) {
    // In a failure message -99 marks an argument that was left out; no case passes it as a real
    // value.
    EXPECT_EQ(Str(c.v, c.width, c.decimals), c.text)
        << c.v.Dbl() << " " << c.width.value_or(-99) << " " << c.decimals.value_or(-99);
  }
}

TEST(ValueText, DayNumbersAreJulian) {
  // Pins the absolute day number. The round trips below would still pass if both conversions were
  // off by the same number of days.
  EXPECT_EQ(DayNumber(2000, 1, 1), 2451545);
  struct Ymd {
    int y, m, d;
  } dates[] = {{2000, 1, 1}, {2008, 10, 13}, {2000, 2, 29},
               {1900, 3, 1}, {1, 1, 1},      {9999, 12, 31}};
  for (const Ymd& c : dates) {
    // Starts from values no case expects, so an output that CivilDate failed to write would be
    // noticed.
    int y = -1, m = -1, d = -1;
    CivilDate(DayNumber(c.y, c.m, c.d), y, m, d);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(d, c.d);
  }
  // 2000 is divisible by 400 and has a 29 February between the two dates; 1900 is divisible by 100
  // only and has none.
  EXPECT_EQ(DayNumber(2000, 3, 1) - DayNumber(2000, 2, 28), 2);
  EXPECT_EQ(DayNumber(1900, 3, 1) - DayNumber(1900, 2, 28), 1);
  // Day numbers far outside any calendar give a date text, not an arithmetic fault.
  for (int64_t far : {INT64_MAX, INT64_MIN + 1, int64_t{1} << 62}) {
    // CivilDate clamps the day number to 700,000,000 either way before it multiplies, so these
    // values do not overflow. The length stays 8 because each run of letters yields exactly as
    // many digits as it has letters, whatever the year.
    EXPECT_EQ(DToC(Value::MakeDate(far)).size(), 8u) << far;
  }
}

// The length of a run decides how many last digits are shown: for 2003 a single y gives 3, and for
// 2008 yy gives 08. For the empty date the digit places turn blank while the separators stay.
TEST(ValueText, DateTextFollowsTheFormat) {
  const Date oct13{DayNumber(2008, 10, 13)};
  const Date jan5{DayNumber(2003, 1, 5)};
  const Date empty{};
  struct Case {
    Date date;
    const char* format;
    const char* text;
  } cases[] = {
      {oct13, "mm/dd/yy", "10/13/08"},        {empty, "mm/dd/yy", "  /  /  "},
      {oct13, "DD.MM.YYYY", "13.10.2008"},    {empty, "dd.mm.yyyy", "  .  .    "},
      {jan5, "yyyy-mm-dd", "2003-01-05"},     {jan5, "d/m/y", "5/1/3"},
      {oct13, "dd.mm.yyyy mm", "13.10.2008"},  // read up to 10 characters
      {oct13, "dd/mm/dd", "13/10/DD"},         // a second run is the letter
      {oct13, "yy a-mm", "08 A-10"},           // other letters in upper case
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DateText(c.date, c.format), c.text) << c.format;
  }
}

// Records what was raised and answers with a settable substitute.
RuntimeError g_last;
int g_raised = 0;
Value g_substitute;
// Copies the error, since the tests look at it after the raising call has returned. The count is
// kept apart from the copy so that a second raise of the same error is seen.
Value RecordSubstitute(const RuntimeError& e) {
  g_last = e;
  ++g_raised;
  return g_substitute;
}
// Feeds the same counter and record as RecordSubstitute, so an error that arrives by this route
// also breaks the tests that expect none.
LaunchAnswer RecordLaunch(const RuntimeError& e) {
  g_last = e;
  ++g_raised;
  return LaunchAnswer::kDefault;
}

class ValueTextRaise : public ::testing::Test {
 protected:
  // The globals outlive a test, so the count and the substitute are set afresh before the
  // callbacks go in. A test may change g_substitute afterwards to try another answer.
  void SetUp() override {
    g_raised = 0;
    g_substitute = Value::String("subst");
    InstallErrorLauncher({RecordSubstitute, RecordLaunch});
  }
  // Takes the recorders out again so that later tests do not reach them, and clears the stored
  // values, including the arguments held in g_last.
  void TearDown() override {
    InstallErrorLauncher({nullptr, nullptr});
    g_substitute = Value();
    g_last = RuntimeError();
  }
};

class TFoo : public Object {
 public:
  std::string ClassName() const override { return "TFOO"; }
};

// The expected number texts hold only while FixedSetting() is off. With it on, 42 and 3.5 would
// both take their decimals from DecimalsSetting(), and here one shows none and the other two.
TEST_F(ValueTextRaise, TransformByKind) {
  struct Case {
    Value v;
    Value picture;
    std::string text;
  } cases[] = {
      {Value::String("abc "), Value::String(""), "abc "},
      {Value::Memo("memo"), Value(), "memo"},
      {Value::Integer(42), Value(), "        42"},
      {Value::Float(3.5, 2), Value::String(""), "         3.50"},
      {Day(2008, 10, 13), Value::String(""), "10/13/08"},
      {Day(2008, 10, 13), Value::String("@D"), "10/13/08"},
      {Value::MakeDate(0), Value::String("@D"), "  /  /  "},
      {Value::Logical(true), Value(), "T"},
      {Value::Logical(false), Value::String(""), "F"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Transform(c.v, c.picture), c.text) << c.v.Type();
  }
  EXPECT_EQ(g_raised, 0);
}

TEST_F(ValueTextRaise, TransformOfAKindWithoutTextRaises1122) {
  const Value picture = Value::String("");
  const Value kinds[] = {Value(),
                         Value::MakeArray(),
                         Value::MakeObject(std::make_shared<TFoo>()),
                         MakeBlock("MAIN", [](std::span<Value>) { return Value(); }),
                         Value::MakeHash(std::make_shared<Hash>()),
                         Value::Pointer(&g_raised)};
  for (const Value& v : kinds) {
    // Reset for each kind, so that the check for 1 below means one raise per call.
    g_raised = 0;
    EXPECT_EQ(Transform(v, picture), "subst") << v.Type();
    EXPECT_EQ(g_raised, 1);
    EXPECT_EQ(g_last.subsystem, "BASE");
    EXPECT_EQ(g_last.gen_code, 1);
    EXPECT_EQ(g_last.sub_code, 1122);
    EXPECT_EQ(g_last.operation, "TRANSFORM");
    EXPECT_TRUE(g_last.permissions & kCanSubstitute);
    ASSERT_TRUE(g_last.args.has_value());
    // An assertion that stops the test, because the next lines index both arguments.
    ASSERT_EQ(g_last.args->size(), 2u);
    EXPECT_TRUE((*g_last.args)[0].SameAs(v));
    EXPECT_TRUE((*g_last.args)[1].SameAs(picture));
  }
  g_substitute = Value::Integer(5);  // only a string substitute becomes the text
  EXPECT_EQ(Transform(Value(), picture), "");
}

TEST_F(ValueTextRaise, DToCOfANonDateRaises1118) {
  EXPECT_EQ(DToC(Day(2008, 10, 13)), "10/13/08");
  EXPECT_EQ(DToC(Value::MakeDate(0)), "  /  /  ");
  EXPECT_EQ(g_raised, 0);
  EXPECT_EQ(DToC(Value::Integer(3)), "subst");
  EXPECT_EQ(g_raised, 1);
  EXPECT_EQ(g_last.gen_code, 1);
  EXPECT_EQ(g_last.sub_code, 1118);
  EXPECT_EQ(g_last.operation, "DTOC");
  EXPECT_TRUE(g_last.permissions & kCanSubstitute);
  // A nil substitute is not a string, so the text falls back to empty.
  g_substitute = Value();
  EXPECT_EQ(DToC(Value::String("x")), "");
}

// A negative n becomes 0 before it is converted to an unsigned length; without that, -2 would ask
// for an enormous number of blanks.
TEST(ValueText, PadCutsOrFills) {
  struct Case {
    const char* text;
    int n;
    const char* right;
    const char* left;
  } cases[] = {
      {"abc", 5, "abc  ", "  abc"},
      {"abcdefg", 3, "abc", "abc"},  // both keep the first n
                                     // characters
      {"abc", 0, "", ""},
      {"abc", -2, "", ""},
      {"", 2, "  ", "  "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PadR(c.text, c.n), c.right) << c.text << " " << c.n;
    EXPECT_EQ(PadL(c.text, c.n), c.left) << c.text << " " << c.n;
  }
}

// The kind letter is settled before any text is made: L returns 1 at once, and letters other than
// N, C and D return 0. That is why nil and the array, which Transform would raise on, leave the
// error count at 0.
TEST_F(ValueTextRaise, LenValPerKind) {
  const Value none;
  const Value empty = Value::String("");
  struct Case {
    Value v;
    Value kind;
    Value picture;
    int length;
  } cases[] = {
      {Value::Logical(true), none, none, 1},
      {Value::Integer(42), none, empty, 10},
      {Value::Float(3.5, 2), Value::String("N"), none, 13},
      {Value::Float(2e10, 2), none, none, 23},
      {Value::String("abc"), none, none, 3},
      {Value::String("abc"), Value::String("C"), Value::String("@D"), 3},
      {Day(2008, 10, 13), none, Value::String("@D"), 8},
      {Value::MakeDate(0), Value::String("D"), none, 8},
      {Value::Memo("long text"), none, none, 0},
      {Value(), none, none, 0},
      {Value::MakeArray(Array{Value()}), none, none, 0},
      {Value::String("abc"), Value::String("L"), none, 1},  // the kind argument rules
      {Value::String("abc"), Value::String("U"), none, 0},
      {Value::String("abc"), Value::Integer(1), none, 3},  // not a string: own kind
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LenVal(c.v, c.kind, c.picture), c.length) << c.v.Type();
  }
  EXPECT_EQ(g_raised, 0);
}

TEST(ValueText, CStrPerKind) {
  int target = 0;
  char hex[32];
  // The address differs from run to run, so the expected text is made here with the same format as
  // CStr uses.
  std::snprintf(hex, sizeof hex, "%" PRIxPTR, reinterpret_cast<uintptr_t>(&target));
  // Only the number of entries appears in the text; the keys differ so that there are two of them.
  Hash two = {{Value::Integer(1), Value()}, {Value::Integer(2), Value()}};
  struct Case {
    Value v;
    std::string text;
  } cases[] = {
      {Value(), "NIL"},
      {Value::String("abc"), "abc"},
      {Value::Memo("memo"), "memo"},
      {Day(2008, 10, 13), "20081013"},
      {Value::MakeDate(0), "        "},
      {Value::Logical(true), ".T."},
      {Value::Logical(false), ".F."},
      {Value::Integer(42), "        42"},
      {Value::Float(3.5, 2), "         3.50"},
      {Value::MakeArray(Array{Value(), Value(), Value()}), "{ Array of 3 Items }"},
      {MakeBlock("MAIN", [](std::span<Value>) { return Value(); }), "{|| Block }"},
      {Value::MakeObject(std::make_shared<TFoo>()), "{ TFOO Object }"},
      {Value::Pointer(&target), hex},
      {Value::MakeHash(std::make_shared<Hash>(two)), "{ Hash of 2 Items }"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CStr(c.v), c.text) << c.v.Type();
  }
}

// The letter follows the kind and not the content: an empty memo, the empty date and a null
// pointer keep their own letters and do not turn into U.
TEST(ValueText, ValTypeLetters) {
  EXPECT_EQ(ValType(Value()), 'U');
  EXPECT_EQ(ValType(Value::Memo("")), 'M');
  EXPECT_EQ(ValType(Value::MakeDate(0)), 'D');
  EXPECT_EQ(ValType(Value::Pointer(nullptr)), 'P');
}

}  // namespace
}  // namespace clientes

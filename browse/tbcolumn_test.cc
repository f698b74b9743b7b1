/*
 * Drives a column through its creation, typed properties, colour list, style flags and message
 * names, and checks both what a call returns and what the column holds afterwards. A property
 * writer returns the value in force after the call, so a refused value shows up as the old one in
 * the same expression. Style calls build on one another within their test, so their order matters.
 * Errors raised on the way are read from g_raised.
 */
#include "browse/tbcolumn.h"

#include <gtest/gtest.h>

#include "browse/browse_for_test.h"

namespace clientes {
namespace {

using testing::g_raised;

class TBColumnTest : public testing::BrowseTest {};

Value Num(int n) { return Value::Integer(n); }

// The value must hold a list of numbers, since Arr() is dereferenced without a test.
std::vector<int64_t> Ints(const Value& list) {
  std::vector<int64_t> out;
  for (const Value& v : *list.Arr()) out.push_back(v.Int());
  return out;
}

// The third case covers wrong kinds for both arguments: the number 7 gives the heading " ", not
// the "" that nil gives, and a string given as block leaves Block nil.
TEST_F(TBColumnTest, NewSetsHeadingFootingBlockAndColours) {
  const Value block = MakeBlock("TEST", [](std::span<Value>) { return Value::Integer(1); });
  struct Case {
    Value heading, block;
    const char* want_heading;
    bool want_block;
  } cases[] = {
      {Value(), Value(), "", false},
      {Value::String("Columna 1"), block, "Columna 1", true},
      {Value::Integer(7), Value::String("not a block"), " ", false},
  };
  for (const Case& c : cases) {
    auto column = TBColumnNew(c.heading, c.block);
    EXPECT_EQ(column->Heading().Str(), c.want_heading);
    EXPECT_EQ(column->Footing().Str(), "");
    EXPECT_EQ(column->Block().IsCallback(), c.want_block);
    EXPECT_EQ(Ints(column->DefColor()), (std::vector<int64_t>{1, 2, 1, 1}));
    EXPECT_TRUE(column->Width().IsNil());
    EXPECT_TRUE(column->ColSep().IsNil());
  }
}

TEST_F(TBColumnTest, TypedPropertiesKeepTheirValueForOtherKinds) {
  auto column = TBColumnNew(Value::String("H"));
  // Nothing has been stored yet, so refusing the string returns the initial nil.
  EXPECT_TRUE(column->Width(Value::String("10")).IsNil());
  EXPECT_EQ(column->Width(Num(10)).Int(), 10);
  EXPECT_EQ(column->Width(Value()).Int(), 10);  // cannot go back to nil
  EXPECT_EQ(column->Heading(Num(3)).Str(), "H");
  EXPECT_EQ(column->Heading(Value::Memo("memo")).Str(), "H");  // a memo is not "C"
  EXPECT_EQ(column->Picture(Value::String("@D")).Str(), "@D");
  EXPECT_TRUE(column->Block(Num(1)).IsNil());

  column->Cargo(Num(5));
  EXPECT_EQ(column->Cargo(Value()).Int(), 5);  // nil does not clear it
}

TEST_F(TBColumnTest, DefColorIsPaddedInPlaceOnTheCallersList) {
  struct Case {
    std::vector<int> given;
    std::vector<int64_t> want;
  } cases[] = {
      {{3}, {3, 3, 3, 3}},
      {{3, 4}, {3, 4, 3, 4}},
      {{3, 4, 5}, {3, 4, 5, 3}},
      {{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    auto column = TBColumnNew();
    Array entries;
    for (int n : c.given) entries.push_back(Num(n));
    const Value list = Value::MakeArray(std::move(entries));
    column->DefColor(list);
    EXPECT_EQ(Ints(list), c.want);
    EXPECT_TRUE(column->DefColor().SameAs(list));  // adopted, not copied
  }
  // {3} is padded to {3, 3, 3, 3}; the empty list and the plain number that follow must leave that
  // list in force.
  auto column = TBColumnNew();
  column->DefColor(Value::MakeArray({Num(3)}));
  column->DefColor(Value::MakeArray());
  column->DefColor(Num(2));
  EXPECT_EQ(Ints(column->DefColor()), (std::vector<int64_t>{3, 3, 3, 3}));
}

TEST_F(TBColumnTest, StylesGrowOnlyByOneAndModeZeroRaises) {
  auto column = TBColumnNew();
  const Value yes = Value::Logical(true);
  // New leaves four flags, so 5 is the one mode AddStyle can append. SetStyle(5) does not grow the
  // list, and 7 would leave a gap; after AddStyle(5) the same mode can be read.
  EXPECT_FALSE(column->SetStyle(Num(5), yes));
  EXPECT_FALSE(column->AddStyle(Num(7), yes));
  EXPECT_TRUE(column->AddStyle(Num(5), yes));
  EXPECT_TRUE(column->SetStyle(Num(5)));
  EXPECT_FALSE(column->SetStyle(Num(2), yes));  // the old flag
  EXPECT_TRUE(column->SetStyle(Num(2)));
  EXPECT_TRUE(g_raised.empty());

  // A mode below 1 raises an error, whereas the too high mode 5 above was refused silently.
  EXPECT_FALSE(column->SetStyle(Num(0), yes));
  ASSERT_EQ(g_raised.size(), 1u);
  EXPECT_EQ(g_raised[0].subsystem, "BASE");
  EXPECT_EQ(g_raised[0].sub_code, 1132);
  EXPECT_EQ(*g_raised[0].description, "Bound error: array access");
}

TEST_F(TBColumnTest, AnswersItsPropertiesByName) {
  Value column = Value::MakeObject(TBColumnNew(Value::String("H")));
  // Names match in either case, and a property name with an argument assigns even without the
  // leading underscore, as "heading" shows.
  EXPECT_EQ(Send(column, "_width", {Num(12)}).Int(), 12);
  EXPECT_EQ(Send(column, "WIDTH").Int(), 12);
  EXPECT_EQ(Send(column, "heading", {Value::String("Nuevo")}).Str(), "Nuevo");
  EXPECT_EQ(Send(column, "_DEFCOLOR", {Value::MakeArray({Num(2)})}).Arr()->size(), 4u);
  EXPECT_TRUE(Send(column, "ADDSTYLE", {Num(5), Value::Logical(true)}).Bool());
  EXPECT_EQ(Send(column, "CLASSNAME").Str(), "TBCOLUMN");
}

}  // namespace
}  // namespace clientes

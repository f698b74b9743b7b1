/*
 * Checks the reading of colour texts into tables, the writing back, and the helpers that pick, cut
 * and check pairs. Most tests run a list of cases through one function and compare with values
 * worked out by hand. Reading is tested over a table unlike the start table where it matters which
 * entries were touched, and over the start table where only the resulting attribute counts.
 */
#include "console/colour_spec.h"

#include <gtest/gtest.h>

namespace clientes {
namespace {

// Widened to int because gtest prints a uint8_t as a character. The underline marks are left out
// of the comparison.
std::vector<int> Attrs(const ColourTable& table) {
  std::vector<int> attrs;
  for (const ColourEntry& e : table) attrs.push_back(e.attr);
  return attrs;
}

// A table that differs from the start table in every entry, to see which entries a
// specification replaces.
ColourTable Marked() { return {{1}, {2}, {3}, {4}, {5}}; }

// An expected 2, 3, 4 or 5 in its own place is an untouched entry. In "W/N,,N/N" the empty second
// pair leaves entry 2 at 2, and that old value is then copied into entry 5.
TEST(ColourSpec, ReadReplacesThePairsGiven) {
  struct Case {
    const char* spec;
    std::vector<int> attrs;
  } cases[] = {
      {"B/W", {113, 2, 3, 4, 5}},
      {"W/N,N/W", {7, 112, 3, 4, 112}},                   // two pairs copy entry 2 into 5
      {"W/N,,N/N", {7, 2, 0, 4, 2}},                      // an empty pair keeps its entry
      {"W/N,N/W,N/N,N/N", {7, 112, 0, 0, 5}},             // four pairs copy nothing
      {"W/N,N/W,N/N,N/N,B/N,R/N", {7, 112, 0, 0, 1, 4}},  // the table grows
      {"", {7, 112, 0, 0, 112}},
  };
  for (const Case& c : cases) {
    // A new table for each case, so that no case sees entries written by the one before.
    ColourTable table = Marked();
    ReadColourSpec(c.spec, table);
    EXPECT_EQ(Attrs(table), c.attrs) << c.spec;
  }
}

// The sixth entry lies beyond the start table and must keep its 6.
TEST(ColourSpec, EmptyTextResetsOnlyTheStartEntries) {
  ColourTable table = {{1}, {2}, {3}, {4}, {5}, {6}};
  ReadColourSpec("", table);
  EXPECT_EQ(Attrs(table), (std::vector<int>{7, 112, 0, 0, 112, 6}));
}

// Each text is read over the start table, so "" keeps its 7, while " " is a pair without any
// meaningful character and gives 0. In "1234567/N" the first six digits make 123456, which is 0
// modulo 16, and the 7 left over then replaces it.
TEST(ColourSpec, PairSyntax) {
  struct Case {
    const char* spec;
    int attr;
  } cases[] = {
      {"W/N", 7},    {"N/W", 112},    {" W + / B ", 31},
      {"w+/b", 31},  {"15/1", 31},    {"31/1", 31},
      {"N/W*", 240}, {"I", 112},      {"W+*/I", 0x78 | 128},
      {"GR+/B", 30}, {"RB/BG", 0x35}, {"BBB/N", 1},
      {"X/W", 112},  {"7", 7},        {"1234567/N", 7},
      {"Q?/W", 112}, {"", 7},         {" ", 0},
      {"U/N", 1},    {"W/U", 7},      {"W/I", 112},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FirstPairAttribute(c.spec), c.attr) << c.spec;
  }
}

TEST(ColourSpec, UnderlineMarksAreKeptButNotShown) {
  ColourTable table = StartColourTable();
  ReadColourSpec("U/N,W/U", table);
  EXPECT_EQ(table[0], (ColourEntry{1, true, false}));  // black on black shows in blue
  EXPECT_EQ(table[1], (ColourEntry{7, false, true}));
  // Two pairs copy entry 2 into entry 5 with its marks, hence the last "W/U". An underlined side
  // is written as U whatever its colour bits are.
  EXPECT_EQ(ColourTableText(table), "U/N,W/U,N/N,N/N,W/U");
}

TEST(ColourSpec, TableText) {
  EXPECT_EQ(ColourTableText(StartColourTable()), "W/N,N/W,N/N,N/N,N/W");
  EXPECT_EQ(ColourTableText({{30}}), "GR+/B");
  EXPECT_EQ(ColourTableText({{240}}), "N/W*");
  // The low digit 5 is blue and red, the high digit 3 blue and green; letters are written in the
  // order B, G, R.
  EXPECT_EQ(ColourTableText({{0x35}}), "BR/BG");
  // A further pair only while the text is shorter than 56 characters.
  ColourTable wide(20, ColourEntry{0xFF});  // "W+/W*": 5 characters, 6 with the comma
  const std::string text = ColourTableText(wide);
  // 5 + 9 * 6 = 59. At 53 characters a tenth pair is still added; at 59 the loop stops.
  EXPECT_EQ(text.size(), 59u);  // ten pairs: 53 characters before the tenth comma
  EXPECT_EQ(text.substr(0, 12), "W+/W*,W+/W*,");
}

// Holds only for texts already in the writer's form, since "RB" would come back as "BR". Both have
// five pairs, so no entry is copied over the fifth.
TEST(ColourSpec, ReadAndWriteRoundTrip) {
  for (const char* spec : {"W/N,N/W,N/N,N/N,N/W", "GR+/B,W+/R*,BG/N,N/N,BR/G"}) {
    ColourTable table = StartColourTable();
    ReadColourSpec(spec, table);
    EXPECT_EQ(ColourTableText(table), spec);
  }
}

// Pairs count from 0 here, while the lists given to DefColorOK count from 1. The largest 64-bit
// index must be refused before it is narrowed to int.
TEST(ColourSpec, PairPick) {
  struct Case {
    Value spec;
    Value n;
    const char* pair;
  } cases[] = {
      {Value::String("W/N, N/W ,N/N"), Value::Integer(1), "N/W"},
      {Value::String("W/N, N/W ,N/N"), Value::Integer(0), "W/N"},
      {Value::String("W/N, N/W ,N/N"), Value::Integer(2), "N/N"},
      {Value::String("W/N"), Value::Integer(1), ""},
      {Value::String("W/N,,N/N"), Value::Integer(1), ""},
      {Value::String("W/N,N/W"), Value::Integer(-1), ""},
      {Value::String("W/N,N/W"), Value::String("1"), ""},
      {Value(), Value::Integer(0), ""},
      {Value::String("W/N,N/W"), Value::Integer(9223372036854775807), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ColourPairPick(c.spec, c.n), c.pair);
  }
}

TEST(ColourSpec, Color2ArrayCutsAtCommas) {
  using Pieces = std::vector<std::string>;
  // Five pairs, so a result of five pieces shows that the current text was used instead of the nil
  // or blank one.
  const std::string_view current = "W/N,N/W,N/N,N/N,N/W";
  EXPECT_EQ(Color2Array(Value::String("W/N, N/W "), current), (Pieces{"W/N", " N/W"}));
  EXPECT_EQ(Color2Array(Value::String("W/N "), current), (Pieces{"W/N"}));
  EXPECT_EQ(Color2Array(Value::String("W/N ,,"), current), (Pieces{"W/N ", "", ""}));
  EXPECT_EQ(Color2Array(Value(), current).size(), 5u);
  EXPECT_EQ(Color2Array(Value::String("  "), current).size(), 5u);
}

TEST(ColourSpec, DefColorOK) {
  const Value five = Value::String("W/N,N/W,N/N,N/N,N/W");
  auto list = [](std::initializer_list<int> ns) {
    Array a;
    for (int n : ns) a.push_back(Value::Integer(n));
    return Value::MakeArray(std::move(a));
  };
  struct Case {
    Value spec;
    Value list;
    bool valid;
  } cases[] = {
      {five, list({1, 2, 1, 1}), true},
      {five, list({5}), true},
      {five, list({}), true},
      {five, list({0, 2}), false},
      {five, list({1, 6}), false},
      {Value::String("W/N,N/W"), list({3}), false},
      {Value(), list({5}), true},  // nil: the current specification
      {five, Value::MakeArray(Array{Value::String("1")}), false},
  };
  for (const Case& c : cases) {
    const Value result = DefColorOK(c.spec, c.list, "W/N,N/W,N/N,N/N,N/W");
    EXPECT_EQ(result.SameAs(c.list), c.valid);
    if (!c.valid) {
      // ASSERT ends the test on failure, so the array is not used unless there is one. The size
      // tells the default from the refused lists, which have one or two entries.
      ASSERT_TRUE(result.IsArray());
      ASSERT_EQ(result.Arr()->size(), 4u);
      EXPECT_EQ((*result.Arr())[1].Int(), 2);
    }
  }
  // A nil list is answered before any pairs are counted, so the empty current text plays no part.
  const Value fresh = DefColorOK(five, Value(), "");
  ASSERT_TRUE(fresh.IsArray());
  EXPECT_EQ(fresh.Arr()->size(), 4u);
}

}  // namespace
}  // namespace clientes

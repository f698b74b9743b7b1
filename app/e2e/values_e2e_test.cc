// The real clientes in tmux on values a double cannot hold: integers beyond 2^53 that SQLite
// keeps as integers in NUMERIC, DECIMAL(20,0), untyped and INTEGER columns show every digit
// as stored, and a number too wide for its column shows as asterisks, never as another
// number.
#include <gtest/gtest.h>

#include <string>

#include "app/e2e/e2e_for_test.h"

namespace clientes::e2e {
namespace {

constexpr int64_t kPastDoubles = 9007199254740993;  // 2^53 + 1
constexpr int64_t kLargest = 9223372036854775807;
constexpr const char* kColumns = "a NUMERIC, b DECIMAL(20,0), c, d INTEGER, e TEXT, f TEXT";

TEST(ClientesValues, IntegersBeyondADoublesDigitsShowAsStored) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  TempDir dir;
  WriteTaller(dir.path(),
              FixtureTable{kColumns,
                           {{kPastDoubles, kLargest, kPastDoubles, kLargest, "x", "y"},
                            {int64_t{7}, int64_t{8}, int64_t{9}, int64_t{10}, "a", "b"}}});
  TmuxSession tmux(ClientesIn(dir.path()));
  ASSERT_TRUE(tmux.Started());
  Snapshot screen;
  ASSERT_TRUE(tmux.WaitForText("Columna 1", &screen)) << screen.Dump();
  const std::string first = screen.rows[1];
  EXPECT_NE(first.find("    9007199254740993 "), std::string::npos) << screen.Dump();
  EXPECT_NE(first.find(" 9223372036854775807 "), std::string::npos) << screen.Dump();
  EXPECT_FALSE(screen.Contains("9007199254740992")) << screen.Dump();
  EXPECT_FALSE(screen.Contains("9223372036854776000")) << screen.Dump();
  tmux.SendKeys({"Escape"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

// Columns laid out by a first record of small numbers: a later integer of 16 or 19 digits is
// wider than the column and shows as asterisks across it.
TEST(ClientesValues, ANumberTooWideForItsColumnIsAsterisks) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  TempDir dir;
  WriteTaller(dir.path(),
              FixtureTable{kColumns,
                           {{int64_t{7}, int64_t{8}, int64_t{9}, int64_t{10}, "a", "b"},
                            {kPastDoubles, kLargest, kPastDoubles, kLargest, "x", "y"}}});
  TmuxSession tmux(ClientesIn(dir.path()));
  ASSERT_TRUE(tmux.Started());
  Snapshot screen;
  ASSERT_TRUE(tmux.WaitForText("Columna 1", &screen)) << screen.Dump();
  EXPECT_NE(screen.rows[1].find("         7"), std::string::npos) << screen.Dump();
  EXPECT_EQ(screen.rows[2].rfind("        ********** ********** ********** ********** x", 0), 0u)
      << screen.Dump();
  EXPECT_FALSE(screen.Contains("900719925474099")) << screen.Dump();
  tmux.SendKeys({"Escape"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

}  // namespace
}  // namespace clientes::e2e

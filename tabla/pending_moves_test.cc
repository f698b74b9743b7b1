// Keys added up move as the browse would for each in turn.
#include "tabla/pending_moves.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/console.h"

namespace clientes::tabla {
namespace {

constexpr int kRows = 22;

TEST(PendingMoves, EachKeyAddsWhatTheBrowseWouldMoveForIt) {
  struct Case {
    const char* what;
    int row;
    std::vector<int> keys;
    int64_t records;
    int end_row;
  };
  const Case cases[] = {
      {"30 PgUp from row 5", 5, std::vector<int>(30, keys::kPgUp), -30 * kRows, 5},
      {"30 PgDn from row 1", 1, std::vector<int>(30, keys::kPgDn), 30 * kRows, 1},
      {"Down past the last row scrolls", 20, std::vector<int>(5, keys::kDown), 5, kRows},
      {"Up past the first row scrolls", 3, std::vector<int>(4, keys::kUp), -4, 1},
      {"mixed, in order",
       10,
       {keys::kPgUp, keys::kDown, keys::kDown, keys::kPgDn, keys::kUp},
       -kRows + 2 + kRows - 1,
       11},
  };
  for (const Case& c : cases) {
    PendingMove move{.records = 0, .row = c.row, .keys = 0};
    for (int key : c.keys) {
      ASSERT_TRUE(AddsUp(key));
      move = AddUp(move, key, kRows);
    }
    EXPECT_EQ(move.records, c.records) << c.what;
    EXPECT_EQ(move.row, c.end_row) << c.what;
    EXPECT_EQ(move.keys, static_cast<int>(c.keys.size())) << c.what;
  }
  for (int key : {keys::kLeft, keys::kCtrlEnd, keys::kEnter, static_cast<int>('n')}) {
    EXPECT_FALSE(AddsUp(key)) << key;
  }
  EXPECT_TRUE(StartsASum(keys::kPgUp));
  EXPECT_TRUE(StartsASum(keys::kPgDn));
  EXPECT_FALSE(StartsASum(keys::kDown)) << "one row moves within the records held";
}

}  // namespace
}  // namespace clientes::tabla

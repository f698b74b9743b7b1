// Keys added up move as the browse would for each in turn.
#include "tabla/pending_moves.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/console.h"
#include "tabla/key_table.h"

namespace clientes::tabla {
namespace {

constexpr int kRows = 22;

TEST(PendingMoves, EachKeyAddsWhatTheBrowseWouldMoveForIt) {
  struct Case {
    const char* what;
    int row;
    std::vector<Command> keys;
    int64_t records;
    int end_row;
  };
  // In the mixed case the records run -22, -21, -20, 2, 1 and the row 10, 11, 12, 12, 11, since a
  // screen up or down keeps the row. Five Downs from row 20 reach row 22 after two, yet all five
  // count as records.
  const Case cases[] = {
      {"30 PgUp from row 5", 5, std::vector<Command>(30, Command::kPageUp), -30 * kRows, 5},
      {"30 PgDn from row 1", 1, std::vector<Command>(30, Command::kPageDown), 30 * kRows, 1},
      {"Down past the last row scrolls", 20, std::vector<Command>(5, Command::kDown), 5, kRows},
      {"Up past the first row scrolls", 3, std::vector<Command>(4, Command::kUp), -4, 1},
      {"mixed, in order",
       10,
       {Command::kPageUp, Command::kDown, Command::kDown, Command::kPageDown, Command::kUp},
       -kRows + 2 + kRows - 1,
       11},
  };
  for (const Case& c : cases) {
    PendingMove move{.records = 0, .row = c.row, .keys = 0};
    for (Command command : c.keys) {
      // AddUp counts a key even for a command that moves nothing, so its precondition is checked
      // before each call.
      ASSERT_TRUE(AddsUp(command));
      move = AddUp(move, command, kRows);
    }
    EXPECT_EQ(move.records, c.records) << c.what;
    EXPECT_EQ(move.row, c.end_row) << c.what;
    EXPECT_EQ(move.keys, static_cast<int>(c.keys.size())) << c.what;
  }
  // The keys as the table's key table reads them: VisiData's j and k add up as Down and Up.
  for (int key : {keys::kUp, keys::kDown, keys::kPgUp, keys::kPgDn, static_cast<int>('j'),
                  static_cast<int>('k')}) {
    EXPECT_TRUE(AddsUp(CommandOf(Screen::kTable, Key{key}))) << key;
  }
  // None of these may map to a movement that adds up, even one that moves the browse, such as
  // Ctrl+End.
  for (int key : {keys::kLeft, keys::kCtrlEnd, keys::kEnter, static_cast<int>('n'),
                  keys::kWheelDown, keys::CtrlKey('C')}) {
    EXPECT_FALSE(AddsUp(CommandOf(Screen::kTable, Key{key}))) << key;
  }
  // StartsASum is the narrower test: what it accepts also passes AddsUp, but a single Up or Down
  // passes only AddsUp.
  EXPECT_TRUE(StartsASum(Command::kPageUp));
  EXPECT_TRUE(StartsASum(Command::kPageDown));
  EXPECT_FALSE(StartsASum(Command::kDown)) << "one row moves within the records held";
}

}  // namespace
}  // namespace clientes::tabla

/*
 * Tests the cursor planner in two ways. A table fixes the exact bytes for chosen trips on real
 * terminal descriptions; then random trips are fed to a FakeTerminal, which must end on the target
 * cell. Both also check that Cost equals the number of bytes Append writes.
 */
#include "platform/terminal/cursor_motion.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/terminal/fake_terminal.h"

namespace clientes {
namespace {

// A description that cannot be loaded fails the test here and gives null, so callers skip that
// terminal and go on.
std::unique_ptr<TerminalCaps> Load(const char* name) {
  std::string error;
  std::unique_ptr<TerminalCaps> caps = TerminalCaps::Load(name, &error);
  EXPECT_TRUE(caps) << error;
  return caps;
}

TEST(CursorMotion, TakesTheFewestBytes) {
  // Sequences count from 1, so column 2 is "\x1b[3G". Two cells left are cheaper as "\b\b", but
  // five cost 4 bytes as "\x1b[5D", which ties with "\x1b[6G" and wins because relative moves are
  // weighed first.
  struct Case {
    const char* terminal;
    int from_row, from_col, row, col;
    std::string bytes;
  } cases[] = {
      {"xterm-256color", 3, 10, 3, 10, ""},
      {"xterm-256color", 3, 10, 3, 11, "\x1b[C"},
      {"xterm-256color", 3, 10, 3, 16, "\x1b[6C"},
      {"xterm-256color", 3, 10, 3, 8, "\b\b"},
      {"xterm-256color", 3, 10, 3, 5, "\x1b[5D"},
      {"xterm-256color", 3, 10, 4, 10, "\n"},
      {"xterm-256color", 3, 10, 5, 0, "\n\n\r"},
      {"xterm-256color", 3, 30, 4, 2, "\n\x1b[3G"},
      {"xterm-256color", 3, 10, 2, 10, "\x1b[A"},
      {"xterm-256color", 3, 10, 20, 70, "\x1b[21;71H"},
      {"xterm-256color", 3, -1, 3, 5, "\x1b[6G"},  // the column is not known
      {"xterm-256color", 3, -1, 3, 0, "\r"},
      {"xterm-256color", -1, -1, 3, 10, "\x1b[4;11H"},
      {"tmux-256color", 3, 10, 2, 10, "\x1bM"},  // reverse index goes up
      {"vt100", 3, -1, 3, 5, "\r\x1b[5C"},       // no hpa
      {"vt100", 3, 10, 3, 9, "\b"},
      {"vt100", 0, 0, 10, 20, "\x1b[11;21H"},  // without the padding vt100 lists
      {"vt52", 3, 3, 3, 4,
       "\x1b"
       "C"},
      {"vt52", 3, 3, 9, 9, "\x1bY))"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TerminalCaps> caps = Load(c.terminal);
    if (!caps) continue;
    CursorMotion motion(*caps);
    std::string out;
    motion.Append(c.from_row, c.from_col, c.row, c.col, out);
    EXPECT_EQ(out, c.bytes) << c.terminal << " " << c.from_row << "," << c.from_col << " to "
                            << c.row << "," << c.col;
    EXPECT_EQ(motion.Cost(c.from_row, c.from_col, c.row, c.col), out.size()) << c.terminal;
  }
}

// Random trips, from known and unknown places, on terminals with different moves: each
// lands where asked and costs what Cost says, never more than cursor addressing.
TEST(CursorMotion, EveryTripLandsWhereAsked) {
  for (const char* name : {"xterm-256color", "tmux-256color", "vt100", "ansi", "linux"}) {
    std::unique_ptr<TerminalCaps> caps = Load(name);
    if (!caps) continue;
    CursorMotion motion(*caps);
    FakeTerminal term(25, 80);
    // The fixed seed repeats the same trips on each run, so a failing trip number can be
    // reproduced.
    std::mt19937 random(11);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    int row = 0, col = 0;
    for (int trip = 0; trip < 2000; ++trip) {
      // Often a short trip, as between the changed cells of a frame.
      const int to_row = pick(2) ? std::clamp(row + pick(5) - 2, 0, 24) : pick(25);
      // Half the time the column moves by -4 to 4, as pick(9) gives 0 to 8, and is held within 0
      // to 79.
      const int to_col = pick(2) ? std::clamp(col + pick(9) - 4, 0, 79) : pick(80);
      // About one trip in eight hides the row, and with it the column; the next line hides the
      // column alone in some of the others. The fake terminal keeps its real position meanwhile.
      const int from_row = pick(8) == 0 ? -1 : row;
      const int from_col = from_row < 0 || pick(8) == 0 ? -1 : col;
      std::string out;
      motion.Append(from_row, from_col, to_row, to_col, out);
      term.Feed(out);
      // Stops at the first miss, since each trip starts where the last one should have ended.
      ASSERT_EQ(term.row(), to_row) << name << ", trip " << trip;
      ASSERT_EQ(term.col(), to_col) << name << ", trip " << trip;
      ASSERT_EQ(motion.Cost(from_row, from_col, to_row, to_col), out.size()) << name;
      ASSERT_LE(out.size(), caps->Cup(to_row, to_col).size()) << name;
      row = to_row;
      col = to_col;
    }
  }
}

}  // namespace
}  // namespace clientes

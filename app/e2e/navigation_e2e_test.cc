// The real clientes in tmux: every key of the browse, inside the window, at its edges and
// at both ends of the data, with what the screen shows after each step.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/e2e/e2e_for_test.h"

namespace clientes::e2e {
namespace {

using std::chrono::milliseconds;

// Long enough for the program to have read and acted on a key that changes nothing.
constexpr milliseconds kStillPeriod{600};

class BrowseKeys : public ::testing::Test {
 protected:
  void Start(const FixtureTable& table) {
    WriteTaller(dir_.path(), table);
    tmux_ = std::make_unique<TmuxSession>(ClientesIn(dir_.path()));
    ASSERT_TRUE(tmux_->Started());
  }

  // Waits until rows 1.. show records first..last with the highlight on 'row'.
  void ExpectWindow(int first, int last, int row,
                    milliseconds timeout = TmuxSession::kDefaultWait) {
    Snapshot screen;
    EXPECT_TRUE(tmux_->WaitUntil(
        [&](const Snapshot& s) { return ShowsRecords(s, first, last, row); }, &screen, timeout))
        << "expected records " << first << "-" << last << " with the highlight on row " << row
        << "; " << DescribeWindow(screen);
  }

  // Sends keys that must change nothing on the screen.
  void ExpectNoChange(const std::vector<std::string>& keys) {
    const Snapshot before = tmux_->Capture();
    ASSERT_EQ(before.rows.size(), 25u) << "no screen to compare with";
    tmux_->SendKeys(keys);
    EXPECT_TRUE(tmux_->HoldsStill(before, kStillPeriod)) << "before:\n"
                                                         << before.Dump() << "after:\n"
                                                         << tmux_->Capture().Dump();
  }

  void Keys(const std::vector<std::string>& keys) { tmux_->SendKeys(keys); }
  static std::vector<std::string> Times(int n, const std::string& key) {
    return std::vector<std::string>(static_cast<size_t>(n), key);
  }

  void EndWithEsc() {
    Keys({"Escape"});
    EXPECT_EQ(tmux_->WaitForExit(), 0) << tmux_->Capture().Dump();
  }

  void SetUp() override { CLIENTES_SKIP_WITHOUT_TMUX(); }

  TempDir dir_;
  std::unique_ptr<TmuxSession> tmux_;
};

TEST_F(BrowseKeys, DownAndUpMoveInsideTheWindowAndScrollItOneLineAtItsEdges) {
  Start(NumberedCustomers(30));
  ExpectWindow(1, 24, 1);
  Keys({"Down", "Down", "Down"});
  ExpectWindow(1, 24, 4);
  Keys({"Up"});
  ExpectWindow(1, 24, 3);
  Keys(Times(21, "Down"));
  ExpectWindow(1, 24, 24);
  Keys({"Down"});  // the window scrolls up one line
  ExpectWindow(2, 25, 24);
  Keys(Times(23, "Up"));
  ExpectWindow(2, 25, 1);
  Keys({"Up"});  // and down one line
  ExpectWindow(1, 24, 1);
  EndWithEsc();
}

// At either end the key finds no record: nothing moves, nothing is drawn for the bell
// character, and the next key acts as usual because the hit flags were cleared.
TEST_F(BrowseKeys, AtBothEndsOfTheDataNothingMovesAndTheNextKeyActs) {
  Start(NumberedCustomers(30));
  ExpectWindow(1, 24, 1);
  ExpectNoChange({"Up"});
  Keys({"Down"});
  ExpectWindow(1, 24, 2);

  Keys({"C-End"});
  ExpectWindow(7, 30, 24);
  ExpectNoChange({"Down"});
  ExpectNoChange({"Down", "Down"});
  Keys({"Up"});
  ExpectWindow(7, 30, 23);
  EndWithEsc();
}

TEST_F(BrowseKeys, PageDownAndPageUpNearBothEnds) {
  Start(NumberedCustomers(30));
  ExpectWindow(1, 24, 1);
  Keys({"NPage"});  // 29 records follow: the window is filled up to the last one
  ExpectWindow(7, 30, 1);
  Keys({"NPage"});  // the last record is on screen: the highlight goes to it
  ExpectWindow(7, 30, 24);
  ExpectNoChange({"NPage"});
  Keys({"Up"});
  ExpectWindow(7, 30, 23);

  Keys({"PPage"});  // the first record is just above: the window refills from it
  ExpectWindow(1, 24, 23);
  Keys({"PPage"});  // the first record is on screen: the highlight goes to it
  ExpectWindow(1, 24, 1);
  ExpectNoChange({"PPage"});
  Keys({"Down"});
  ExpectWindow(1, 24, 2);

  Keys({"C-Home"});
  ExpectWindow(1, 24, 1);
  Keys({"C-c"});  // Ctrl+C reads as PgDn
  ExpectWindow(7, 30, 1);
  Keys({"C-Home"});
  ExpectWindow(1, 24, 1);
  EndWithEsc();
}

TEST_F(BrowseKeys, PagesOnALongTableMoveAWindowAndKeepTheHighlightRow) {
  Start(NumberedCustomers(500));
  ExpectWindow(1, 24, 1);
  Keys({"NPage"});
  ExpectWindow(25, 48, 1);
  Keys({"NPage"});
  ExpectWindow(49, 72, 1);
  Keys({"PPage"});
  ExpectWindow(25, 48, 1);
  Keys({"C-End"});
  ExpectWindow(477, 500, 24);
  Keys({"PPage"});
  ExpectWindow(453, 476, 24);
  Keys({"C-Home"});
  ExpectWindow(1, 24, 1);
  EndWithEsc();
}

TEST_F(BrowseKeys, CtrlEndWithFewerRecordsThanRowsStopsOnTheLastRecord) {
  Start(NumberedCustomers(3));
  ExpectWindow(1, 3, 1);
  Keys({"C-End"});
  ExpectWindow(1, 3, 3);
  ExpectNoChange({"Down"});
  ExpectNoChange({"NPage"});
  Keys({"C-Home"});
  ExpectWindow(1, 3, 1);
  Keys({"NPage"});  // fewer records than a page: the highlight stops on the last one
  ExpectWindow(1, 3, 3);
  EndWithEsc();
}

TEST_F(BrowseKeys, KeysOutsideTheNineChangeNothing) {
  Start(NumberedCustomers(30));
  ExpectWindow(1, 24, 1);
  Keys({"Down"});
  ExpectWindow(1, 24, 2);
  ExpectNoChange({"x", "Q", "7", "Enter", "Space", "Home", "End", "F1", "F10", "Tab", "BTab", "IC",
                  "DC", "C-a"});
  Keys({"Down"});
  ExpectWindow(1, 24, 3);
  EndWithEsc();
}

// 1,000 presses sent at once all reach the program: the last record becomes current, and
// 499 Ups sent at once then lead back exactly to the first record (one lost Up would leave
// the second one current).
TEST_F(BrowseKeys, AThousandDownPressesSentAtOnceAllArrive) {
  Start(NumberedCustomers(500));
  ExpectWindow(1, 24, 1);
  Keys(Times(1000, "Down"));
  ExpectWindow(477, 500, 24, milliseconds(60'000));
  Keys(Times(499, "Up"));
  ExpectWindow(1, 24, 1, milliseconds(60'000));
  EndWithEsc();
}

// Six columns of 20 characters: three fit in 80 (62 wide, 9 blanks before).
class ColumnScrolling : public BrowseKeys {
 protected:
  static FixtureTable SixWideColumns() {
    FixtureTable table{
        "A VARCHAR(20), B VARCHAR(20), C VARCHAR(20), D VARCHAR(20), "
        "E VARCHAR(20), F VARCHAR(20)",
        {}};
    for (int r = 1; r <= 3; ++r) {
      std::vector<SqlValue> row;
      for (int c = 1; c <= 6; ++c) row.emplace_back(Cell(r, c));
      table.rows.push_back(row);
    }
    return table;
  }
  static std::string Cell(int row, int column) {
    std::string text = "F" + std::to_string(row) + "C" + std::to_string(column);
    return text + std::string(20 - text.size(), '=');
  }
  // Rows 0 and 1 when columns first..first+2 are on screen.
  static std::string Headings(int first) {
    std::string text = std::string(9, ' ');
    for (int c = first; c < first + 3; ++c) {
      text += "Columna " + std::to_string(c) + (c < first + 2 ? std::string(12, ' ') : "");
    }
    return text;
  }
  static std::string FirstRow(int first) {
    return std::string(9, ' ') + Cell(1, first) + " " + Cell(1, first + 1) + " " +
           Cell(1, first + 2);
  }

  // Columns first..first+2 shown, the highlight on row 1 over the 'slot'-th of them.
  void ExpectColumns(int first, int slot) {
    const Span highlight{1, 9 + 21 * slot, 28 + 21 * slot};
    Snapshot screen;
    EXPECT_TRUE(tmux_->WaitUntil(
        [&](const Snapshot& s) {
          return s.rows.size() > 1 && s.rows[0] == Headings(first) &&
                 s.rows[1] == FirstRow(first) && Highlight(s) == highlight;
        },
        &screen))
        << "expected columns " << first << "-" << first + 2 << " with the highlight on the "
        << slot + 1 << ". of them; " << DescribeWindow(screen);
  }
};

TEST_F(ColumnScrolling, LeftAndRightScrollTheColumnsThatDoNotFit) {
  Start(SixWideColumns());
  ExpectColumns(1, 0);
  Keys({"Right", "Right"});
  ExpectColumns(1, 2);
  Keys({"Right"});  // column 4 comes in on the right
  ExpectColumns(2, 2);
  Keys({"Right"});
  ExpectColumns(3, 2);
  Keys({"Right"});
  ExpectColumns(4, 2);
  ExpectNoChange({"Right"});  // on the last column
  Keys({"Left", "Left"});
  ExpectColumns(4, 0);
  Keys({"Left"});  // column 3 comes in on the left
  ExpectColumns(3, 0);
  Keys({"Left", "Left"});
  ExpectColumns(1, 0);
  ExpectNoChange({"Left"});  // on the first column
  Keys({"Right"});
  ExpectColumns(1, 1);
  EndWithEsc();
}

}  // namespace
}  // namespace clientes::e2e

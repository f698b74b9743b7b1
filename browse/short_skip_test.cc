// Going back when the data source moves fewer records than asked, or none: the data shrank
// at its start or the source goes no further. The record the source is on stays the current
// one, the highlight stays on it, and the rows on screen show the records in order from the
// first one left, none of them twice.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "browse/browse_for_test.h"

namespace clientes {
namespace {

using testing::BrowseInternals;
using testing::ExpectScreen;
using testing::MemorySource;

class ShortSkipTest : public testing::BrowseTest {};

Value RecordNumber(int record, int) { return Value::Integer(record); }

// The application's way of moving: re-read the row being left, then move; then stabilise.
void AppMove(TBrowse& b, TBrowse& (TBrowse::*move)()) {
  b.RefreshCurrent();
  (b.*move)();
  b.ForceStable();
}

// A window of 7 data rows on a screen of 8 by 20: records first..last from row 1, blank
// rows after them, the highlight on row 'current'.
void ExpectWindow(int first, int last, int current) {
  std::vector<std::string> text = {"     Columna 1"};
  for (int record = first; record <= last && record < first + 7; ++record) {
    const std::string number = std::to_string(record);
    text.push_back(std::string(15 - number.size(), ' ') + number);
  }
  std::vector<std::string> attrs(static_cast<size_t>(current) + 1);
  attrs[static_cast<size_t>(current)] = ".....##########";
  ExpectScreen(text, attrs);
}

TEST_F(ShortSkipTest, GoingBackKeepsTheRowsInStepWithTheDataSource) {
  // Each case starts on records 15..21 with record 18 current on row 4, unless 'start' says
  // otherwise; then the records before 'first_left' are dropped and 'act' runs.
  const auto window_15_to_21 = [](TBrowse& b) {
    b.PageDown();  // records 8..14
    b.ForceStable();
    b.PageDown();  // records 15..21
    b.ForceStable();
    b.SetRowPos(Value::Integer(4));
    b.ForceStable();
  };
  const auto up = [](TBrowse& b) { AppMove(b, &TBrowse::Up); };
  const auto page_up = [](TBrowse& b) { AppMove(b, &TBrowse::PageUp); };
  struct Case {
    const char* name;
    int records = 100;
    std::function<void(TBrowse&)> start;
    int first_left;
    std::function<void(TBrowse&)> act;
    int want_first, want_last, want_row, want_record;
    bool want_hit_top;
  } cases[] = {
      {"Up finds the current record is the first left", 100, window_15_to_21, 18, up, 18, 24, 1, 18,
       true},
      {"Up onto the first record left, then Up again", 100, window_15_to_21, 17,
       [&](TBrowse& b) {
         up(b);  // record 17 on row 3: nothing tells yet that 15 and 16 are gone
         up(b);
       },
       17, 23, 1, 17, true},
      {"three Ups stop at the first record left", 100, window_15_to_21, 16,
       [](TBrowse& b) {
         b.RefreshCurrent();
         b.Up();
         b.Up();
         b.Up();
         b.ForceStable();
       },
       16, 22, 1, 16, false},
      {"Up when the current record itself is gone", 100, window_15_to_21, 20, up, 20, 26, 1, 20,
       true},
      {"Up after a PageUp that refilled the window", 100,
       [&](TBrowse& b) {
         window_15_to_21(b);
         page_up(b);  // records 8..14, record 11 current on row 4; the rows are read again
                      // at the next stabilisation
       },
       10, up, 10, 16, 1, 10, false},
      {"PageUp onto the first record left, inside the window", 100, window_15_to_21, 16, page_up,
       16, 22, 1, 16, false},
      {"PageUp onto the first record left, above the window", 100, window_15_to_21, 12, page_up, 12,
       18, 4, 15, false},
      {"PageUp finds the current record is the first left", 100, window_15_to_21, 18, page_up, 18,
       24, 1, 18, true},
      {"a stabilisation after a PageUp that refilled the window", 100,
       [&](TBrowse& b) {
         window_15_to_21(b);
         page_up(b);
       },
       10, [](TBrowse& b) { b.ForceStable(); }, 10, 16, 2, 11, false},
      // Filled from the bottom up with record 8 on the last row; going up from record 5 finds
      // nothing before it.
      {"PageDown painting up past the first record left", 8,
       [](TBrowse& b) {
         b.SetRowPos(Value::Integer(5));
         b.ForceStable();
       },
       5, [](TBrowse& b) { AppMove(b, &TBrowse::PageDown); }, 5, 8, 2, 6, false},
  };
  UseScreen(8, 20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemorySource source(c.records, RecordNumber, false);
    auto browse = MakeBrowse(source, 1, 0, 0, 7, 19);
    browse->ForceStable();
    c.start(*browse);
    source.DropBefore(c.first_left);
    c.act(*browse);
    ExpectWindow(c.want_first, c.want_last, c.want_row);
    EXPECT_EQ(browse->rowPos(), c.want_row);
    EXPECT_EQ(source.record(), c.want_record);
    EXPECT_EQ(BrowseInternals(*browse).oDataCache().CurrentRow(), browse->rowPos());
    EXPECT_EQ(browse->HitTop(), c.want_hit_top);
    browse->ForceStable();  // an idle turn changes nothing
    ExpectWindow(c.want_first, c.want_last, c.want_row);
    EXPECT_EQ(source.record(), c.want_record);
  }
}

// The data shrinks while the window is painted: once the last row is read, the records
// before it are gone, so the skip back to the current record finds nothing. The record the
// source stays on becomes the current one.
TEST_F(ShortSkipTest, AFailedReturnToTheCurrentRecordMovesTheHighlightToTheRecordReached) {
  UseScreen(8, 20);
  MemorySource* shrinking = nullptr;
  MemorySource source(100, [&](int record, int) {
    if (record == 7) shrinking->DropBefore(7);
    return Value::Integer(record);
  });
  shrinking = &source;
  auto browse = MakeBrowse(source, 1, 0, 0, 7, 19);
  browse->ForceStable();
  ExpectWindow(1, 7, 7);
  EXPECT_EQ(browse->rowPos(), 7);
  EXPECT_EQ(source.record(), 7);
  EXPECT_EQ(BrowseInternals(*browse).oDataCache().CurrentRow(), 7);
}

}  // namespace
}  // namespace clientes

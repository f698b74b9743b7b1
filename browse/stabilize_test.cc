// Call sequences of stabilisation: which positioning and column callbacks run, in which
// order, for the first display and for each kind of movement.
#include <gtest/gtest.h>

#include <functional>

#include "browse/browse_for_test.h"

namespace clientes {
namespace {

using testing::BrowseInternals;
using testing::MemorySource;

// The tens carry the record and the last digit the field, so a cell value tells where it was read:
// field 2 of record 34 gives 342. This holds for fields 0 to 9.
Value IntField(int record, int field) { return Value::Integer(record * 10 + field); }

// One fetched row: the skip that reaches it, then the six column callbacks.
std::string Fetch(const std::string& skip) { return skip + " c1 c2 c3 c4 c5 c6"; }

// A count of zero or less gives an empty string, which Join then leaves out.
std::string Times(int n, const std::string& entry) {
  std::string joined;
  for (int k = 0; k < n; ++k) joined += (k ? " " : "") + entry;
  return joined;
}

// Empty parts are skipped so that no double space appears; the result is compared character by
// character with the source's log.
std::string Join(std::initializer_list<std::string> parts) {
  std::string joined;
  for (const std::string& p : parts) {
    if (p.empty()) continue;
    joined += (joined.empty() ? "" : " ") + p;
  }
  return joined;
}

// Configuring the columns calls each of the six blocks twice. It comes before the first skip, so a
// source with no records gets these calls too.
const std::string kConfigure = "c1 c1 c2 c2 c3 c3 c4 c4 c5 c5 c6 c6";

class StabilizeTest : public testing::BrowseTest {
 protected:
  // The log of the first display is thrown away here, so a test that starts from this browse sees
  // just the calls its own movements cause.
  std::shared_ptr<TBrowse> Shown(MemorySource& source) {
    auto browse = MakeBrowse(source, 6);
    browse->ForceStable();
    source.Take();
    return browse;
  }
  // The application's way of moving: re-read the row being left, then move.
  static void AppMove(TBrowse& b, TBrowse& (TBrowse::*move)()) {
    // Marking the row before the move is what puts the detour into the expected logs. For Down
    // from record 1 the source goes to record 2 (s1), back to record 1 to read it again (s-1 and
    // the columns), then to record 2 once more (s1).
    b.RefreshCurrent();
    (b.*move)();
  }
};

// In the logs "s4" is a skip of 4 that moved 4, and "s4=2" one that moved 2. With 5 records, s0
// reads record 1, four s1 read records 2 to 5, s1=0 finds the end and s-4 returns to record 1.
// With 24 records the window is full after 23 skips, so the end is not probed. An empty source
// still has one row read with s0.
TEST_F(StabilizeTest, FirstDisplayReadsEachRowOnceAndReturnsToTheFirst) {
  struct Case {
    int records;
    std::string want;
  } cases[] = {
      {100, Join({kConfigure, Fetch("s0"), Times(23, Fetch("s1")), "s-23"})},
      {24, Join({kConfigure, Fetch("s0"), Times(23, Fetch("s1")), "s-23"})},
      {5, Join({kConfigure, Fetch("s0"), Times(4, Fetch("s1")), "s1=0", "s-4"})},
      {1, Join({kConfigure, Fetch("s0"), "s1=0"})},
      {0, Join({kConfigure, Fetch("s0"), "s1=0"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.records);
    MemorySource source(c.records, IntField);
    auto browse = MakeBrowse(source, 6);
    EXPECT_EQ(source.Take(), "");  // adding columns calls nothing
    EXPECT_EQ(browse->rowCount, 25);
    browse->ForceStable();
    EXPECT_EQ(source.Take(), c.want);
    // The heading line is taken off once the columns are configured, so the count drops from 25 to
    // 24 during the first stabilisation.
    EXPECT_EQ(browse->rowCount, 24);
    EXPECT_EQ(browse->rowPos(), 1);
    EXPECT_EQ(source.record(), c.records > 0 ? 1 : 0);
    EXPECT_TRUE(browse->stable);
    browse->ForceStable();  // stable: the current cell is repainted from the cache
    EXPECT_EQ(source.Take(), "");
  }
}

// One movement from a settled window. 'want' covers the calls made by 'act' and the stabilisation
// after it, not those of 'before'. A case that leaves the two flags out asserts that both are
// false.
struct Movement {
  const char* name;
  int records;
  std::function<void(TBrowse&)> before;  // followed by ForceStable
  std::function<void(TBrowse&)> act;     // followed by ForceStable
  std::string want;
  int row, record;
  bool hit_top = false, hit_bottom = false;
};

// The page skips depend on the row: PageDown asks for the rows below the highlight plus a window
// of 24, PageUp for the rows above it plus 24. From row 1 PageDown asks for 23 + 24 = 47, from row
// 10 for 14 + 24 = 38; PageUp from row 10 asks for 9 + 24 = 33.
TEST_F(StabilizeTest, MovementsCallTheDataSourceAsFewTimesAsTheScreenNeeds) {
  auto at_row = [](int row) { return [row](TBrowse& b) { b.SetRowPos(Value::Integer(row)); }; };
  auto app = [](TBrowse& (TBrowse::*move)()) { return [move](TBrowse& b) { AppMove(b, move); }; };
  auto nothing = [](TBrowse&) {};
  // Each log can be followed as a route through the records. PageDown from record 1 of 100: s47
  // reaches record 48, s0 reads it, and 23 times s-1 read upwards to record 25, which ends on row
  // 1. GoBottom with 100 records: B lands on 100, s-23 goes to 77, s23 returns to 100, s23=0 finds
  // nothing after it, and reading runs from 77 down to 100.
  const Movement cases[] = {
      {"Down without RefreshCurrent", 100, nothing, [](TBrowse& b) { b.Down(); }, "s1", 2, 2},
      {"Down inside the window", 100, nothing, app(&TBrowse::Down),
       Join({"s1", Fetch("s-1"), "s1"}), 2, 2},
      {"Up inside the window", 100, at_row(5), app(&TBrowse::Up), Join({"s-1", Fetch("s1"), "s-1"}),
       4, 4},
      {"Down on the bottom row scrolls one line", 100, at_row(24), app(&TBrowse::Down),
       Join({"s1", Fetch("s-1"), Fetch("s1")}), 24, 25},
      // The rows scrolled with the screen stay cached: going back reads nothing.
      {"Up after a Down that scrolled", 100,
       [&](TBrowse& b) {
         b.SetRowPos(Value::Integer(24));
         b.ForceStable();
         AppMove(b, &TBrowse::Down);
       },
       [](TBrowse& b) {
         // Movements made before a stabilisation add up to one skip: s-2 takes record 25 on row 24
         // to record 23 on row 22.
         b.Up();
         b.Up();
       },
       "s-2", 22, 23},
      {"Up on the top row scrolls one line", 100,
       [](TBrowse& b) { b.PageDown(); },  // record 25 on row 1
       app(&TBrowse::Up), Join({"s-1", Fetch("s0"), Fetch("s1"), "s-1"}), 1, 24},
      {"Down on the last record", 5, at_row(5), app(&TBrowse::Down), Join({"s1=0", Fetch("s0")}), 5,
       5, false, true},
      {"Up on the first record", 5, nothing, app(&TBrowse::Up), Join({"s-1=0", Fetch("s0")}), 1, 1,
       true, false},
      {"Down then Up skip nothing", 100, nothing,
       [](TBrowse& b) {
         // The two pending steps cancel out, so no skip is asked for, not even one of 0.
         b.Down();
         b.Up();
       },
       "", 1, 1},
      {"two Down on row 23 scroll two lines and refetch", 100, at_row(23),
       [](TBrowse& b) {
         // s2 goes from record 23 to 25, then s-22 to record 3, where reading starts. 23 times s1
         // reach record 26 and s-1 returns to 25. The window is now 3..26, with the highlight
         // still on row 23.
         b.Down();
         b.Down();
       },
       Join({"s2", Fetch("s-22"), Times(23, Fetch("s1")), "s-1"}), 23, 25},
      {"PageDown with a window of records after it", 100, nothing, [](TBrowse& b) { b.PageDown(); },
       Join({"s47", Fetch("s0"), Times(23, Fetch("s-1"))}), 1, 25},
      {"PageDown reaching past the window", 30, nothing, [](TBrowse& b) { b.PageDown(); },
       Join({"s47=29", Fetch("s0"), Times(23, Fetch("s-1"))}), 1, 7},
      {"PageDown with the last record on screen", 10, nothing, [](TBrowse& b) { b.PageDown(); },
       Join({"s47=9", Fetch("s0")}), 10, 10},
      {"PageDown on the last record", 10, at_row(10), [](TBrowse& b) { b.PageDown(); }, "s38=0", 10,
       10, false, true},
      {"PageUp with the first record on screen", 100, at_row(5), [](TBrowse& b) { b.PageUp(); },
       Join({"s-28=-4", Fetch("s0")}), 1, 1},
      {"PageUp reaching back past the window", 100,
       [](TBrowse& b) {
         // The page is settled before the row is set, so row 10 counts within records 25..48. The
         // PageUp then goes from 34 to record 1, reads up to record 24, and s-14 puts the
         // highlight on record 10.
         b.PageDown();  // records 25..48, record 25 on row 1
         b.ForceStable();
         b.SetRowPos(Value::Integer(10));  // record 34
       },
       [](TBrowse& b) { b.PageUp(); }, Join({"s-33", Fetch("s0"), Times(23, Fetch("s1")), "s-14"}),
       10, 10},
      {"PageUp stopping at the first record above the window", 30,
       [](TBrowse& b) {
         // Just 15 records lie before record 16, so the skip of 33 is cut to 15. It still ends
         // above the window, so 24 rows are read afresh and the highlight stays on row 10.
         b.PageDown();  // records 7..30, record 7 on row 1
         b.ForceStable();
         b.SetRowPos(Value::Integer(10));  // record 16
       },
       [](TBrowse& b) { b.PageUp(); },
       Join({"s-33=-15", Fetch("s0"), Times(23, Fetch("s1")), "s-14"}), 10, 10},
      {"PageUp on the first record", 100, nothing, [](TBrowse& b) { b.PageUp(); }, "s-24=0", 1, 1,
       true, false},
      {"GoTop", 100, [](TBrowse& b) { b.PageDown(); }, [](TBrowse& b) { b.GoTop(); },
       Join({"T", Fetch("s0"), Fetch("s0"), Times(23, Fetch("s1")), "s-23"}), 1, 1},
      {"GoBottom with 10 records", 10, nothing, [](TBrowse& b) { b.GoBottom(); },
       Join({"B s-23=-9", "s9 s23=0", Fetch("s-9"), Times(9, Fetch("s1"))}), 10, 10},
      {"GoBottom with 100 records", 100, nothing, [](TBrowse& b) { b.GoBottom(); },
       Join({"B s-23", "s23 s23=0", Fetch("s-23"), Times(23, Fetch("s1"))}), 24, 100},
  };
  for (const Movement& c : cases) {
    SCOPED_TRACE(c.name);
    MemorySource source(c.records, IntField);
    auto browse = Shown(source);
    c.before(*browse);
    browse->ForceStable();
    // Drops what 'before' and its stabilisation logged; without this the comparison below would
    // include those calls.
    source.Take();
    c.act(*browse);
    browse->ForceStable();
    EXPECT_EQ(source.Take(), c.want);
    EXPECT_EQ(browse->rowPos(), c.row);
    EXPECT_EQ(source.record(), c.record);
    // In the Up, Down and page cases a skip cut short sets no flag, but one that moves nothing
    // does: "s-28=-4" leaves HitTop false, "s-24=0" sets it.
    EXPECT_EQ(browse->HitTop(), c.hit_top);
    EXPECT_EQ(browse->HitBottom(), c.hit_bottom);
    // The row cache keeps its own current row, which has to agree with the highlight once the
    // browse is stable.
    EXPECT_EQ(BrowseInternals(*browse).oDataCache().CurrentRow(), browse->rowPos());
  }
}

TEST_F(StabilizeTest, AfterAFullRefreshTheNextStabilisationRereadsTheCurrentRow) {
  MemorySource source(100, IntField);
  auto browse = Shown(source);
  browse->PageDown();
  browse->ForceStable();
  browse->SetRowPos(Value::Integer(10));
  browse->ForceStable();
  browse->PageUp();
  browse->ForceStable();  // the first record reached: the window is refilled
  source.Take();
  browse->ForceStable();
  // The source goes from record 10 to record 1 without reading there, then nine forward to record
  // 10, where the six columns are read.
  EXPECT_EQ(source.Take(), Join({"s-9", Fetch("s9")}));
  EXPECT_EQ(source.record(), 10);
  browse->ForceStable();
  // The extra reading happens once; the stabilisation after it calls nothing.
  EXPECT_EQ(source.Take(), "");
}

// With a single record, Up and Down have nowhere to go, so their skips move nothing. The flag is
// set when the stabilisation carries out the skip but cleared as soon as the next movement is
// called, which is why HitTop is checked before the ForceStable that follows Down.
TEST_F(StabilizeTest, HitFlagsLastUntilTheNextMovement) {
  MemorySource source(1, IntField);
  auto browse = Shown(source);
  browse->Up();
  browse->ForceStable();
  EXPECT_TRUE(browse->HitTop());
  browse->ForceStable();
  browse->RefreshAll();
  browse->ForceStable();
  EXPECT_TRUE(browse->HitTop());  // neither stabilisation nor refresh clears it
  browse->Down();
  EXPECT_FALSE(browse->HitTop());
  browse->ForceStable();
  EXPECT_TRUE(browse->HitBottom());
  browse->Left();  // every movement clears them, one across the columns too
  EXPECT_FALSE(browse->HitBottom());
  browse->Down();
  browse->ForceStable();
  EXPECT_TRUE(browse->HitBottom());
  browse->SetHitBottom(false);
  EXPECT_FALSE(browse->HitBottom());

  browse->Down();
  browse->GoTop();  // a pending movement that finds no record sets no flag after GoTop
  browse->ForceStable();
  EXPECT_FALSE(browse->HitBottom());
  EXPECT_FALSE(browse->HitTop());
}

// The final call returns true and is not counted, so a full window of 24 rows takes 25 calls.
TEST_F(StabilizeTest, StabilizeReturnsFalseOncePerPendingRow) {
  struct Case {
    int records;
    std::function<void(TBrowse&)> act;
    int want_false;
  } cases[] = {
      {2, [](TBrowse&) {}, 3},  // two rows and the blank rows below them
      {100, [](TBrowse&) {}, 24},
      {100,
       [](TBrowse& b) {
         // Settles the first display, so that its 24 rows stay out of the count for the movement.
         b.ForceStable();
         AppMove(b, &TBrowse::Down);
       },
       2},
  };
  for (const Case& c : cases) {
    MemorySource source(c.records, IntField);
    auto browse = MakeBrowse(source, 6);
    c.act(*browse);
    int falses = 0;
    while (!browse->Stabilize()) ++falses;
    EXPECT_EQ(falses, c.want_false);
    EXPECT_TRUE(browse->stable);
  }
}

// The 30 records exceed one window. Each browse has a source of its own, so both start from the
// same record and their logs can be compared whole.
TEST_F(StabilizeTest, StabilizeStepByStepCallsWhatForceStableCalls) {
  MemorySource stepped(30, IntField);
  auto step_browse = MakeBrowse(stepped, 6);
  while (!step_browse->Stabilize()) {
  }
  MemorySource forced(30, IntField);
  MakeBrowse(forced, 6)->ForceStable();
  EXPECT_EQ(stepped.Take(), forced.Take());
}

TEST_F(StabilizeTest, SkipAnswersOfNilOrTheWrongDirectionCountAsNoMovement) {
  struct Case {
    Value answer;
    std::string want;
  } cases[] = {
      {Value(), "s1=nil"},
      {Value::String("x"), "s1=nil"},
      {Value::Integer(-1), Join({"s1=-1", Fetch("s0")})},
  };
  for (const Case& c : cases) {
    MemorySource source(100, IntField);
    auto browse = Shown(source);
    // Set after the first display, so that the forced answer goes to the skip asked for by Down.
    source.forced_answers = {c.answer};
    browse->Down();
    browse->ForceStable();
    EXPECT_EQ(source.Take(), c.want);
    // A useless answer ends like a skip of 0: the bottom flag is set, while the highlight and the
    // source stay where they were.
    EXPECT_TRUE(browse->HitBottom());
    EXPECT_EQ(browse->rowPos(), 1);
    EXPECT_EQ(source.record(), 1);
  }
}

TEST_F(StabilizeTest, AnEmptySourceShowsOneRowReadWithSkipZero) {
  MemorySource source(0, IntField);
  auto browse = Shown(source);
  for (auto move : {&TBrowse::Down, &TBrowse::Up, &TBrowse::PageDown, &TBrowse::PageUp}) {
    (browse.get()->*move)();
    browse->ForceStable();
    EXPECT_EQ(browse->rowPos(), 1);
  }
  // The highlight stays on row 1 throughout, so the page skips keep their sizes for that row: 23 +
  // 24 = 47 down and 0 + 24 = 24 up.
  EXPECT_EQ(source.Take(), "s1=0 s-1=0 s47=0 s-24=0");
}

// The record is kept in preference to the row. With records 6 onwards left and record 10 current,
// four records lie above it, so it can be no lower than row 5.
TEST_F(StabilizeTest, ColumnsAddedAgainKeepTheCurrentRecordOnItsRow) {
  struct Case {
    int records, row, want_row;
    int first_left = 1;  // the records before it are gone when the columns come back
  } cases[] = {
      {100, 10, 10},  // enough records above: the same record stays on row 10
      {5, 5, 5},
      {100, 10, 5, 6},  // only four above: the record moves up to row 5
  };
  for (const Case& c : cases) {
    MemorySource source(c.records, IntField);
    auto browse = Shown(source);
    browse->SetRowPos(Value::Integer(c.row));
    browse->ForceStable();
    source.DropBefore(c.first_left);
    // Taken before the columns are removed, as this is the record that has to be current when they
    // return.
    const int record = source.record();
    // Deleting from the last column to the first keeps every number valid while the columns get
    // fewer.
    for (int k = 6; k >= 1; --k) browse->DelColumn(k);
    browse->AddColumn(TBColumnNew(Value::String("Otra"), source.FieldBlock(0)));
    browse->ForceStable();
    EXPECT_EQ(browse->rowPos(), c.want_row);
    EXPECT_EQ(source.record(), record);
    // Row 1 must hold the record want_row - 1 places before the current one. In the third case
    // that is 10 - 5 + 1 = 6, and field 0 of record 6 reads 60.
    EXPECT_EQ(BrowseInternals(*browse).oDataCache().GetCell(1, 1).Int(),
              (record - c.want_row + 1) * 10);
  }
}

}  // namespace
}  // namespace clientes

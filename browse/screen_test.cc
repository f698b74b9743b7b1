// Whole screens, text and attributes, painted by the browse on the headless console.
#include <gtest/gtest.h>

#include <functional>

#include "browse/browse_for_test.h"
#include "browse/tbcolumn.h"
#include "core/program_text.h"
#include "core/value_text.h"

namespace clientes {
namespace {

using testing::BrowseInternals;
using testing::ExpectScreen;
using testing::g_raised;
using testing::MemorySource;

// Builds small browses over an in-memory source, stabilises them and compares the painted cells,
// their attributes, the cursor and the browse's own counters with values worked out by hand.
// Movements alternate with ForceStable, because most expectations describe a settled screen. Rows
// given to ExpectScreen leave off trailing blanks, and an empty attribute row stands for the
// normal colour. Many tests run tables: some give each case a fresh browse, while the horizontal
// scrolling steps share one, so there the order of the entries matters.
class ScreenTest : public testing::BrowseTest {};

Value Text(const char* s) { return Value::String(s); }

// An integer as the automation bridge delivers one beyond ten digits: 20 wide.
Value BridgeInteger(int64_t v) {
  // The declared width of 20 is separate from the digits. 123456789012 needs 12 cells, and the
  // cases using it show that fitting goes by the digits: it is whole in a 13-cell column and
  // asterisks in a 10-cell one.
  Number n;
  n.is_integer = true;
  n.integer = v;
  n.width = 20;
  return Value::MakeNumber(n);
}

// "r<record>c<column>".
Value RowColumnText(int record, int field) {
  // Fields count from 0 and columns from 1, hence the + 1: record 2, field 0 reads "r2c1". With
  // one-digit numbers the text takes 4 cells, so a "Columna 1" heading of 9 decides the column's
  // width.
  std::string text = "r";
  text.append(std::to_string(record)).append("c").append(std::to_string(field + 1));
  return Value::String(std::move(text));
}

// The columns come out 10, 9, 14, 9, 9 and 13 wide; with five separators that is 69 cells, so an
// 80-cell window leaves (80 - 69) / 2 = 5 blanks on the left. The wider of heading and data
// decides: 14 comes from "Calle Mayor 11", 9 from the headings.
TEST_F(ScreenTest, TheApplicationsFirstScreen) {
  MemorySource source(5, testing::SampleField);
  auto browse = MakeBrowse(source, 6);
  browse->ForceStable();
  ExpectScreen(
      {
          "     Columna 1  Columna 2 Columna 3      Columna 4 Columna 5 Columna 6",
          "              1 Ana       Calle Mayor 11 10/13/08      T              1.50",
          "              2 Ber       Calle Mayor 12 10/14/08      F              2.50",
          "              3 Ber       Calle Mayor 13 10/15/08      T              3.50",
          "              4 Ber       Calle Mayor 14 10/16/08      F              4.50",
          "              5 Ber       Calle Mayor 15 10/17/08      T              5.50",
      },
      {
          "",
          ".....##########",
      });
  // The cursor rests on the first cell of the highlighted data, and nRow and nCol report the same
  // place.
  EXPECT_EQ(Screen().cursor_row, 1);
  EXPECT_EQ(Screen().cursor_col, 5);
  EXPECT_EQ(browse->nRow, 1);
  EXPECT_EQ(browse->nCol, 5);
  EXPECT_EQ(Screen().cursor_shape, 1);  // hidden while painting, then restored
  // What the backend last presented has to equal the screen buffer, so no painting may be left
  // waiting after ForceStable.
  EXPECT_EQ(backend_->shown().cells, Screen().cells);
  EXPECT_EQ(browse->ColWidth(2), 9);
  EXPECT_EQ(browse->leftVisible, 1);
  EXPECT_EQ(browse->rightVisible, 6);
}

TEST_F(ScreenTest, OneStabilisationIsOneDisplayBatch) {
  MemorySource source(100, testing::SampleField);
  auto browse = MakeBrowse(source, 6);
  // presents() is a running count, so the checks work with differences; headings and rows together
  // have to reach the display in one present.
  const int before = backend_->presents();
  browse->ForceStable();
  EXPECT_EQ(backend_->presents() - before, 1);
  browse->RefreshCurrent();
  browse->Down();  // the de-highlight is painted at once
  // Sampled after Down, so that whatever its immediate painting presents stays out of the count
  // for the stabilisation.
  const int moved = backend_->presents();
  browse->ForceStable();
  EXPECT_EQ(backend_->presents() - moved, 1);
}

// One column over two records, row 1 painted normally, row 2 highlighted.
struct CellCase {
  const char* name;
  const char* heading;
  // Follows from (16 - column width) / 2, rounded down, in the 16-cell window: 3 for a width of 9
  // or 10, 1 for 13, 5 for 5.
  int pre;  // blanks before the column
  Value first, second;
  // Left empty, the column takes its width from the heading and the first value.
  std::optional<int> width;
  const char* row1;
  const char* row2;
  // Covers the data cells and not the whole column: "abc" in a 9-cell column highlights 3 cells, a
  // logical 1.
  const char* row2_attrs;
  // 0 means that the case must raise nothing.
  int raised_sub_code = 0;
};

// Record 1 settles the layout and record 2 is then painted by it. A first value "abc" fixes 3 data
// cells, so "abcdefg" shows as "abc". A first value of nil ties the column to no kind: a later
// value is laid out by its own type over the heading's 9 cells, so 42 ends at 3 + 9 = 12. A first
// value that is an array leaves the column blank even for a later text.
TEST_F(ScreenTest, CellsArePaintedByTheKindRecordedAtConfiguration) {
  const Value oct13 = Value::MakeDate(DayNumber(2008, 10, 13));
  // Decimals widen a number column: 10 digits, the point and 2 decimals make 13 cells, which
  // -999999999.99 fills exactly. A logical stands half the column width from the column's start,
  // rounded down: "T" is at 3 + 5 = 8 in a 10-cell column and at 3 + 4 = 7 in a 9-cell one.
  const CellCase cases[] = {
      {"numbers are right-aligned",
       "N",
       3,
       Value::Integer(42),
       Value::Integer(-7),
       {},
       "           42",
       "           -7",
       "...##########"},
      // A number is never cut: whole when its sign, digits and decimals fit the column,
      // else asterisks across it.
      {"a number wider than the data width is shown whole",
       "Columna 1",
       1,
       Value::Float(1234.5, 2),
       Value::Float(-999999999.99, 2),  // its own width is 20
       {},
       "       1234.50",
       " -999999999.99",
       ".#############"},
      {"a number wider than the data width takes more of the column",
       "Numero grande",
       1,
       Value::Integer(42),
       BridgeInteger(123456789012),
       {},
       "            42",
       "  123456789012",
       "..############"},
      {"a number wider than the column shows asterisks",
       "N",
       3,
       Value::Integer(42),
       BridgeInteger(123456789012),
       {},
       "           42",
       "   **********",
       "...##########"},
      {"a number with decimals in a column of integers keeps them",
       "N",
       3,
       Value::Integer(42),
       Value::Float(3.5, 2),
       {},
       "           42",
       "         3.50",
       "...##########"},
      {"an explicit width shows the digits, or asterisks", "N", 5, Value::Integer(42),
       Value::Integer(123456), 5, "        42", "     *****", ".....#####"},
      {"texts keep the first value's data width",
       "Columna 2",
       3,
       Text("abc"),
       Text("abcdefg"),
       {},
       "   abc",
       "   abc",
       "...###"},
      {"an explicit width fills the cell", "C", 5, Text("ab"), Text("abcdefg"), 5, "     ab",
       "     abcde", ".....#####"},
      {"dates",
       "Fecha",
       4,
       oct13,
       Value::MakeDate(0),
       {},
       "    10/13/08",
       "      /  /",
       "....########"},
      {"logicals centred in 10",
       "Logico 10.",
       3,
       Value::Logical(true),
       Value::Logical(false),
       {},
       "        T",
       "        F",
       "........#"},
      {"logicals centred in 9",
       "Columna 1",
       3,
       Value::Logical(true),
       Value::Logical(false),
       {},
       "       T",
       "       F",
       ".......#"},
      {"nil in a text column is blank",
       "Columna 2",
       3,
       Text("abc"),
       Value(),
       {},
       "   abc",
       "",
       "...###"},
      {"nil in a number column is blank",
       "Numero grande",
       1,
       Value::Integer(42),
       Value(),
       {},
       "            42",
       "",
       "....##########"},
      {"nil in a date column is blank",
       "Columna 1",
       3,
       oct13,
       Value(),
       {},
       "   10/13/08",
       "",
       "...########"},
      {"nil in a logical column is blank",
       "Columna 1",
       3,
       Value::Logical(true),
       Value(),
       {},
       "       T",
       "",
       ".......#"},
      {"a column first nil shows a later text",
       "Columna 1",
       3,
       Value(),
       Text("texto"),
       {},
       "",
       "   texto",
       "...#########"},
      {"a column first nil shows a later number",
       "Columna 1",
       3,
       Value(),
       Value::Integer(42),
       {},
       "",
       "          42",
       "...#########"},
      {"a column first nil shows a later logical",
       "Columna 1",
       3,
       Value(),
       Value::Logical(true),
       {},
       "",
       "       T",
       ".......#"},
      {"a column first an array is blank",
       "Columna 2",
       3,
       Value::MakeArray(),
       Text("abc"),
       {},
       "",
       "",
       "...#########"},
      {"a value without text raises",
       "Columna 2",
       3,
       Text("abc"),
       Value::MakeArray(),
       {},
       "   abc",
       "",
       "...###",
       1122},
      {"a non-logical in a logical column raises",
       "Columna 1",
       3,
       Value::Logical(true),
       Value::Integer(1),
       {},
       "       T",
       "       F",
       ".......#",
       1066},
  };
  // Three rows hold the heading and both records, so Down moves the highlight without scrolling.
  UseScreen(3, 16);
  for (const CellCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The list outlives a case: without this, the 1122 raised by one case would be compared with
    // the 1066 expected by the next.
    g_raised.clear();
    // The lambda refers to the case in the table, which lives as long as the loop. It ignores the
    // field, as there is one column.
    MemorySource source(2, [&](int record, int) { return record == 1 ? c.first : c.second; });
    auto browse = std::make_shared<TBrowse>(0, 0, 2, 15);
    browse->skipBlock = source.SkipBlock();
    auto column = TBColumnNew(Text(c.heading), source.FieldBlock(0));
    if (c.width) column->Width(Value::Integer(*c.width));
    browse->AddColumn(column);
    browse->ForceStable();
    // The first stabilisation highlights row 1; after this move row 1 has to be back in the normal
    // colour, hence its empty attributes below.
    browse->Down();
    browse->ForceStable();
    ExpectScreen({std::string(static_cast<size_t>(c.pre), ' ') + c.heading, c.row1, c.row2},
                 {"", "", c.row2_attrs});
    if (c.raised_sub_code) {
      // ASSERT leaves the whole test function, so the cases after a failing one would not run; the
      // EXPECT checks let the loop go on.
      ASSERT_FALSE(g_raised.empty());  // once per painting of the cell
      for (const RuntimeError& e : g_raised) EXPECT_EQ(e.sub_code, c.raised_sub_code);
    } else {
      EXPECT_TRUE(g_raised.empty());
    }
  }
}

// Of 12 rows the border, the headings, the separators and the footings take 2 each, leaving 4 for
// data from screen row 4 on. The columns are 3 and 10 wide with 3 cells between them, 16 of the 28
// inside the border, so they start at 1 + 6 = 7. A one-line heading sits on the last heading line,
// a one-line footing on the first footing line.
TEST_F(ScreenTest, HeadingsFootingsSeparatorsAndBorder) {
  UseScreen(12, 30);
  MemorySource source(6, [](int record, int field) {
    return field == 0 ? Value::String(std::string("a").append(std::to_string(record)))
                      : Value::Integer(record);
  });
  auto browse = std::make_shared<TBrowse>(0, 0, 11, 29);
  browse->skipBlock = source.SkipBlock();
  auto a = TBColumnNew(Text("Uno;Dos"), source.FieldBlock(0));
  a->Footing(Text("Pie"));
  auto b = TBColumnNew(Text("Tres"), source.FieldBlock(1));
  b->Footing(Text("P1;P2"));
  browse->AddColumn(a).AddColumn(b);
  // The cells between the columns are 10 to 12, so the bar of this separator and the plus of the
  // heading separator both fall on screen column 11.
  browse->SetColSep(Text(" | "));
  browse->SetHeadSep(Text("-+-"));
  browse->SetFootSep(Text("="));  // lengthened to the heading separator's length
  browse->SetBorder(Text("+-+|+-+|"));
  browse->ForceStable();
  // Frame, headings and footings are the same for any first record, so a scroll that disturbed
  // them would show as a difference.
  const auto screen = [](int first_record) {
    std::vector<std::string> text = {
        "+----------------------------+",
        "|      Uno                   |",
        "|      Dos   Tres            |",
        "|----------+-----------------|",
    };
    for (int r = first_record; r < first_record + 4; ++r) {
      const std::string n = std::to_string(r);
      text.push_back("|      a" + n + "  |          " + n + "      |");
    }
    text.insert(text.end(), {
                                "|============================|",
                                "|      Pie   P1              |",
                                "|            P2              |",
                                "+----------------------------+",
                            });
    return text;
  };
  ExpectScreen(screen(1), {"", "", "", "", ".......##"});
  EXPECT_EQ(browse->rowCount, 4);
  // The window edges still include the border: nTop stays 0 although the first heading line is on
  // row 1.
  EXPECT_EQ(browse->nTop(), 0);
  EXPECT_EQ(browse->nRight(), 29);

  // Two lines of scroll from row 3 move the data rows only: the footing separator stays.
  browse->SetRowPos(Value::Integer(3));
  browse->ForceStable();
  // Both movements are pending when ForceStable runs. From record 3 they lead to record 5; the
  // window then shows 3 to 6 and the highlight keeps data row 3, which is screen row 3 + 3 = 6.
  browse->Down();
  browse->Down();
  browse->ForceStable();
  ExpectScreen(screen(3), {"", "", "", "", "", "", ".......##"});
}

// A movement one row past the window's edge scrolls the rows on screen by a line.
TEST_F(ScreenTest, OneLineScrollsMoveTheRowsOnScreen) {
  struct Case {
    const char* name;
    std::function<void(TBrowse&)> before;
    // A pointer to member lets one loop drive both directions.
    TBrowse& (TBrowse::*move)();
    // The record expected on the top data row after the move, and the data row of the highlight,
    // which equals its screen row because the heading takes one line.
    int first, current_row;
  } cases[] = {
      {"Down on the bottom row", [](TBrowse& b) { b.SetRowPos(Value::Integer(4)); }, &TBrowse::Down,
       2, 4},
      {"Up on the top row", [](TBrowse& b) { b.PageDown(); },  // records 5..8
       &TBrowse::Up, 4, 1},
  };
  UseScreen(5, 20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemorySource source(20, [](int record, int) { return Value::Integer(record); });
    auto browse = MakeBrowse(source, 1, 0, 0, 4, 19);
    browse->ForceStable();
    // Leaves the highlight on an edge: row 4 of records 1 to 4, or row 1 of records 5 to 8. The
    // move then has to bring in one record, 5 or 4, giving 2 to 5 or 4 to 7.
    c.before(*browse);
    browse->ForceStable();
    browse->RefreshCurrent();
    (browse.get()->*c.move)();
    browse->ForceStable();
    std::vector<std::string> text = {"     Columna 1"};
    for (int r = c.first; r < c.first + 4; ++r) {
      // The 10-cell number column starts at 5, so the last digit is on cell 14: 14 blanks go
      // before one digit and 13 before two.
      text.push_back(std::string(r < 10 ? 14 : 13, ' ') + std::to_string(r));
    }
    std::vector<std::string> attrs(static_cast<size_t>(c.current_row) + 1);
    attrs.back() = ".....##########";
    ExpectScreen(text, attrs);
  }
}

TEST_F(ScreenTest, ColumnsThatDoNotFitScrollHorizontally) {
  UseScreen(4, 30);
  MemorySource source(2, RowColumnText);
  auto browse = MakeBrowse(source, 5, 0, 0, 3, 29);
  browse->ForceStable();
  // Discards what the source logged during the first painting, so that the check after the steps
  // sees what the movements caused.
  source.Take();
  // Three columns of 9 fit in 30 with one blank between them; the block is centred.
  auto expect = [](int first, int current_offset) {
    // The gap brings the next column to 10 cells further on: 1 blank after a 9-cell heading, 6
    // after a 4-cell value.
    auto line = [first](const std::string& prefix, const char* gap) {
      std::string text;
      for (int k = first; k < first + 3; ++k)
        text += (k > first ? gap : "") + prefix + std::to_string(k);
      return text;
    };
    std::string attrs(static_cast<size_t>(current_offset), '.');
    // Four cells for the text "r1c1", not the 9 of the column.
    attrs += "####";
    ExpectScreen({line("Columna ", " "), line("r1c", "      "), line("r2c", "      ")},
                 {"", attrs});
  };
  expect(1, 0);
  struct Step {
    TBrowse& (TBrowse::*move)();
    // The offset equals (col_pos - first) * 10: column 4 in a window that starts at column 2 is at
    // 20.
    int first, offset, col_pos;
  } steps[] = {
      {&TBrowse::Right, 1, 10, 2},   {&TBrowse::Right, 1, 20, 3},  {&TBrowse::Right, 2, 20, 4},
      {&TBrowse::Right, 3, 20, 5},   {&TBrowse::Right, 3, 20, 5},  {&TBrowse::Left, 3, 10, 4},
      {&TBrowse::Left, 3, 0, 3},     {&TBrowse::Left, 2, 0, 2},    {&TBrowse::PanLeft, 1, 10, 2},
      {&TBrowse::PanRight, 2, 0, 2}, {&TBrowse::PanEnd, 3, 20, 5}, {&TBrowse::PanHome, 1, 0, 1},
      {&TBrowse::End, 1, 20, 3},     {&TBrowse::Home, 1, 0, 1},    {&TBrowse::Left, 1, 0, 1},
  };
  // The browse carries over from step to step. Right scrolls when the current column is the third
  // shown and Left when it is the first, and both stay put at the ends, columns 5 and 1. PanLeft
  // and PanRight shift the window by one, and column 2 remains current here because it stays on
  // screen.
  for (const Step& step : steps) {
    SCOPED_TRACE(::testing::Message() << "to column " << step.col_pos);
    (browse.get()->*step.move)();
    browse->ForceStable();
    expect(step.first, step.offset);
    EXPECT_EQ(browse->colPos(), step.col_pos);
  }
  EXPECT_EQ(source.Take().find("s"), std::string::npos);  // no record was read again

  // The current column assigned, and the movements that find nothing to scroll.
  const auto col = [](int n) { return [n](TBrowse& b) { b.SetColPos(Value::Integer(n)); }; };
  // Gives the movements the same callable type as the assignments to colPos and drops the TBrowse&
  // they return. The pointer is captured by value because the returned function outlives this
  // call.
  const auto call = [](TBrowse& (TBrowse::*move)()) { return [move](TBrowse& b) { (b.*move)(); }; };
  struct Assigned {
    const char* name;
    std::function<void(TBrowse&)> move;
    int first, offset, col_pos;
  } assigned[] = {
      {"End to the rightmost column", call(&TBrowse::End), 1, 20, 3},
      {"End on the rightmost column", call(&TBrowse::End), 1, 20, 3},
      {"colPos to a column right of the window", col(5), 3, 20, 5},
      {"colPos to a column on screen", col(4), 3, 10, 4},
      {"PanEnd with the last column on screen", call(&TBrowse::PanEnd), 3, 20, 5},
      {"colPos to a column left of the window", col(1), 1, 0, 1},
      {"colPos to the next column on screen", col(2), 1, 10, 2},
      {"PanHome with the first column on screen", call(&TBrowse::PanHome), 1, 0, 1},
      {"End to the rightmost", call(&TBrowse::End), 1, 20, 3},
      {"Right past it", call(&TBrowse::Right), 2, 20, 4},
      {"PanLeft on the rightmost column", call(&TBrowse::PanLeft), 1, 20, 3},
      {"Right again", call(&TBrowse::Right), 2, 20, 4},
      {"colPos to the column just right of the window", col(5), 3, 20, 5},
  };
  // Continues with the same browse, at column 1 with columns 1 to 3 shown. Assigning column 5
  // scrolls to a window from 3, the first that includes it. PanLeft from columns 2 to 4 with
  // column 4 current pushes that column off the right side, so column 3, the rightmost one shown,
  // becomes current.
  for (const Assigned& step : assigned) {
    SCOPED_TRACE(step.name);
    step.move(*browse);
    browse->ForceStable();
    expect(step.first, step.offset);
    EXPECT_EQ(browse->colPos(), step.col_pos);
  }
}

// The two 9-cell columns and their separator take 19 of the 32 cells, and the other 13 stay at the
// right. Centred, the block would start at (32 - 19) / 2 = 6.
TEST_F(ScreenTest, AlignedLeftTheColumnsStartAtTheEdgeWithTheSpareWidthAfterThem) {
  UseScreen(4, 32);
  MemorySource source(2, RowColumnText);
  auto browse = MakeBrowse(source, 2, 0, 0, 3, 31);
  browse->alignLeft = true;
  browse->SetHeadSep(Value::String("-"));
  const auto expect = [&] {
    // The rows are compared at their full 32 cells, so the blanks after the columns count as well.
    const std::vector<std::string> rows = testing::ScreenText();
    EXPECT_EQ(rows[0], PadR("Columna 1 Columna 2", 32));
    EXPECT_EQ(rows[1], std::string(32, '-'));  // the separator row runs on across the window
    EXPECT_EQ(rows[2], PadR("r1c1      r1c2", 32));
  };
  browse->ForceStable();
  expect();
  // Freezing a column must not move the spare width in between the two columns, so the same
  // expectation holds.
  browse->SetFreeze(1);
  browse->ForceStable();
  expect();
}

// In UTF-8 the cells are laid out in screen cells: a wide character takes two of a column's
// width, a combining mark none; and with linesAtSemicolons off a heading is one line,
// whatever it holds.
TEST_F(ScreenTest, InUtf8ColumnsAreCountedInScreenCellsAndHeadingsNeedNotSplit) {
  // Set before the browse is configured, so that its texts are measured as UTF-8 from the start.
  UseProgramTextEncoding(TextEncoding::kUtf8);
  UseScreen(4, 20);
  MemorySource source(2, [](int record, int field) {
    if (field == 0) return Value::String(record == 1 ? "漢字テスト" : "e\xCC\x81x");
    return Value::String("z");
  });
  auto browse = MakeBrowse(source, 2, 0, 0, 3, 19);
  browse->alignLeft = true;
  browse->linesAtSemicolons = false;
  // The columns already belong to the browse, so they are reached through GetColumn, which counts
  // from 1. The static_cast checks nothing and depends on the object being a TBColumn. A width of
  // 7 and one separator put column 2 at cell 8.
  static_cast<TBColumn&>(*browse->GetColumn(1).Obj()).Width(Value::Integer(7));
  static_cast<TBColumn&>(*browse->GetColumn(1).Obj()).Heading(Value::String("a;b"));
  static_cast<TBColumn&>(*browse->GetColumn(2).Obj()).Heading(Value::String("中"));
  static_cast<TBColumn&>(*browse->GetColumn(2).Obj()).Width(Value::Integer(3));
  browse->ForceStable();
  // Put back once the painting is done; the checks below read cells that are already laid out.
  UseProgramTextEncoding(TextEncoding::kCodePage850);
  EXPECT_EQ(backend_->RowUtf8(0), "a;b     中          ");
  EXPECT_EQ(backend_->RowUtf8(1), "漢字テ  z           ");  // テ and a blank: ス does not fit
  // The e with its accent takes one cell and the x another, so 6 blanks lead to column 2 at cell
  // 8.
  EXPECT_EQ(backend_->RowUtf8(2), "e\xCC\x81x      z           ");
  // Split at its semicolon, "a;b" would need two heading lines.
  EXPECT_EQ(testing::BrowseInternals(*browse).nHeaderHeight(), 1);
}

// Three columns of 9 with two separators take 29 of the 32 cells. Half of the spare 3, rounded
// down to 1, goes after the frozen column, so the first scrollable column shown starts at 9 + 1 +
// 1 = 11 and the next one at 21.
TEST_F(ScreenTest, FrozenColumnsStayLeftWithTheBlankFillAfterThem) {
  UseScreen(4, 32);
  MemorySource source(2, RowColumnText);
  auto browse = MakeBrowse(source, 5, 0, 0, 3, 31);
  browse->SetFreeze(1);
  browse->ForceStable();
  auto expect = [](int second, const char* attrs) {
    const std::string s = std::to_string(second), t = std::to_string(second + 1);
    ExpectScreen({"Columna 1  Columna " + s + " Columna " + t,
                  "r1c1       r1c" + s + "      r1c" + t, "r2c1       r2c" + s + "      r2c" + t},
                 {"", attrs});
  };
  expect(2, "####");
  // The frozen column is current before this pan; afterwards the highlight is on column 3, the
  // first scrollable one shown.
  browse->PanRight();
  browse->ForceStable();
  expect(3, "...........####");
  // The last column becomes current at cell 21, with columns 4 and 5 beside the frozen one.
  // PanHome below goes back to column 1.
  browse->PanEnd();
  browse->ForceStable();
  expect(4, ".....................####");
  browse->PanHome();
  browse->ForceStable();
  expect(2, "####");
  EXPECT_EQ(browse->freeze(), 1);
}

// A column scrolled away behind the frozen ones comes back on screen when Right or Left
// makes it the current one; the highlight is always on a column shown.
TEST_F(ScreenTest, RightAndLeftNextToFrozenColumnsHighlightAColumnOnScreen) {
  const auto col = [](int n) { return [n](TBrowse& b) { b.SetColPos(Value::Integer(n)); }; };
  const auto call = [](TBrowse& (TBrowse::*move)()) { return [move](TBrowse& b) { (b.*move)(); }; };
  struct Case {
    const char* name;
    int freeze;
    // The earlier steps set up the scrolled window for the last one. Assigning the number of a
    // frozen column makes it current while the other columns stay scrolled, which is the starting
    // point for Right and Left from the frozen part.
    std::vector<std::function<void(TBrowse&)>> steps;  // each followed by ForceStable
    std::vector<std::string> text;
    const char* attrs;
    int want_col;
    // At 32 cells one blank of fill follows the frozen columns; at 29 = 3 * 9 + 2 there is none,
    // so one cell counted too many would keep a column out.
    int width = 32;
  } cases[] = {
      {"Right from the frozen column into one scrolled behind it",
       1,
       {call(&TBrowse::PanRight), col(1), call(&TBrowse::Right)},
       {"Columna 1  Columna 2 Columna 3", "r1c1       r1c2      r1c3"},
       "...........####",
       2},
      {"the same with two columns scrolled behind it",
       1,
       {call(&TBrowse::PanEnd), col(1), call(&TBrowse::Right)},
       {"Columna 1  Columna 2 Columna 3", "r1c1       r1c2      r1c3"},
       "...........####",
       2},
      {"Right from the last of two frozen columns",
       2,
       {call(&TBrowse::PanRight), col(2), call(&TBrowse::Right)},
       {"Columna 1 Columna 2  Columna 3", "r1c1      r1c2       r1c3"},
       ".....................####",
       3},
      {"Right from the frozen column with nothing scrolled",
       1,
       {call(&TBrowse::Right)},
       {"Columna 1  Columna 2 Columna 3", "r1c1       r1c2      r1c3"},
       "...........####",
       2},
      {"Left from the first column shown brings back the one behind it",
       1,
       {call(&TBrowse::PanRight), call(&TBrowse::Left)},
       {"Columna 1  Columna 2 Columna 3", "r1c1       r1c2      r1c3"},
       "...........####",
       2},
      {"Left from the first scrollable column reaches the frozen one",
       1,
       {call(&TBrowse::PanRight), call(&TBrowse::Left), call(&TBrowse::Left)},
       {"Columna 1  Columna 2 Columna 3", "r1c1       r1c2      r1c3"},
       "####",
       1},
      {"Left from the frozen column with columns scrolled keeps them",
       1,
       {call(&TBrowse::PanEnd), col(1), call(&TBrowse::Left)},
       {"Columna 1  Columna 4 Columna 5", "r1c1       r1c4      r1c5"},
       "####",
       1},
      // Two scrollable columns fit only when the separator before the first of them is
      // counted once, with the frozen ones.
      {"Left scrolling back to the first scrollable column in a tight window",
       1,
       {call(&TBrowse::PanEnd), call(&TBrowse::Left), call(&TBrowse::Left)},
       {"Columna 1 Columna 2 Columna 3", "r1c1      r1c2      r1c3"},
       "....................####",
       3,
       29},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The width differs between cases, so the screen is sized inside the loop, and the window's
    // right edge is width - 1.
    UseScreen(3, c.width);
    MemorySource source(1, RowColumnText);
    auto browse = MakeBrowse(source, 5, 0, 0, 2, c.width - 1);
    browse->SetFreeze(c.freeze);
    browse->ForceStable();
    for (const auto& step : c.steps) {
      step(*browse);
      browse->ForceStable();
    }
    ExpectScreen(c.text, {"", c.attrs});
    EXPECT_EQ(browse->colPos(), c.want_col);
  }
}

// A column without a value callback has no width and no kind: nothing of it is painted,
// no separator follows it, and as the current column it shows no highlight.
TEST_F(ScreenTest, AColumnWithoutACallbackTakesNoRoom) {
  UseScreen(3, 30);
  MemorySource source(
      1, [](int, int field) { return field == 0 ? Value::Integer(42) : Value::String("abc"); });
  auto browse = std::make_shared<TBrowse>(0, 0, 2, 29);
  browse->skipBlock = source.SkipBlock();
  // The first and third columns take 10 + 1 + 9 = 20 of the 30 cells and start at 5. One more
  // separator for "Nada" would make 21 and move the start to 4.
  browse->AddColumn(TBColumnNew(Text("Columna 1"), source.FieldBlock(0)))
      .AddColumn(TBColumnNew(Text("Nada")))
      .AddColumn(TBColumnNew(Text("Columna 3"), source.FieldBlock(2)));
  const std::vector<std::string> text = {"     Columna 1  Columna 3", "             42 abc"};
  browse->ForceStable();
  ExpectScreen(text, {"", ".....##########"});
  // The first Right does stop on the column without a callback, where no highlight is expected;
  // the second reaches the third column, whose text starts at cell 16.
  for (const char* attrs : {"", "................###"}) {
    browse->Right();
    browse->ForceStable();
    ExpectScreen(text, {"", attrs});
  }
  EXPECT_EQ(browse->ColWidth(2), 0);
}

// Without autoLite the current cell is not highlighted; the cursor stands where its text
// begins.
TEST_F(ScreenTest, WithoutAutoLiteTheCursorMarksTheCurrentCell) {
  UseScreen(3, 40);
  MemorySource source(
      1, [](int, int field) { return field == 0 ? Value::Integer(42) : Value::Logical(true); });
  auto browse = std::make_shared<TBrowse>(0, 0, 2, 39);
  browse->skipBlock = source.SkipBlock();
  // Columns of 13 and 10 cells with a separator take 24 of 40, so they start at 8 and 22. The
  // number's data part is the last 10 cells of its column, and the cursor goes to the start of
  // that part, not to the digits of 42.
  browse->autoLite = false;
  browse->AddColumn(TBColumnNew(Text("Numero grande"), source.FieldBlock(0)))
      .AddColumn(TBColumnNew(Text("Logico 10."), source.FieldBlock(1)));
  const std::vector<std::string> text = {"        Numero grande Logico 10.",
                                         "                   42      T"};
  struct Step {
    int col_pos, want_col;
  } steps[] = {{1, 11}, {2, 27}};  // 8 + 13 - 10; 22 + (10 - 1 + 1) / 2
  for (const Step& step : steps) {
    SCOPED_TRACE(step.col_pos);
    browse->SetColPos(Value::Integer(step.col_pos));
    browse->ForceStable();
    // The empty attribute list expects no highlight anywhere, whichever column is current.
    ExpectScreen(text, {});
    EXPECT_EQ(Screen().cursor_row, 1);
    EXPECT_EQ(Screen().cursor_col, step.want_col);
    EXPECT_EQ(browse->nCol, step.want_col);
  }
}

TEST_F(ScreenTest, ColourCallbacksAndColourRectangles) {
  UseScreen(5, 30);
  MemorySource source(3, [](int record, int field) {
    return field == 0 ? Value::Integer(record == 2 ? -5 : record) : Value::String("abc");
  });
  auto browse = std::make_shared<TBrowse>(0, 0, 4, 29);
  browse->skipBlock = source.SkipBlock();
  // Colours are chosen by their position in this list, counted from 1: 3 is GR+/B and 4 is W/R.
  browse->SetColorSpec(Text("W/N,N/W,GR+/B,W/R"));
  auto numbers = TBColumnNew(Text("Columna 1"), source.FieldBlock(0));
  // Receives the cell's value and returns a pair, the normal colour and then the highlight colour:
  // -5 gives 3 and 4, the other records 1 and 2. Int() relies on this column holding integers in
  // all records.
  numbers->ColorBlock(MakeBlock("TEST", [](std::span<Value> a) {
    const bool negative = a[0].Int() < 0;
    return Value::MakeArray({Value::Integer(negative ? 3 : 1), Value::Integer(negative ? 4 : 2)});
  }));
  browse->AddColumn(numbers).AddColumn(TBColumnNew(Text("Columna 2"), source.FieldBlock(1)));
  // An attribute is background * 16 + foreground: N/W is 7 * 16 = 112, GR+/B is 1 * 16 + 14 = 30
  // and W/R is 4 * 16 + 7 = 71.
  const std::map<int, char> legend{{7, '.'}, {112, '#'}, {30, 'y'}, {71, 'r'}};
  const std::vector<std::string> text = {
      "     Columna 1  Columna 2",
      "              1 abc",
      "             -5 abc",
      "              3 abc",
  };
  browse->ForceStable();
  ExpectScreen(text, {"", ".....##########", ".....yyyyyyyyyy"}, legend);

  // The corners are top, left, bottom and right in data rows and browse columns, so this covers
  // column 2 on rows 2 and 3. The colours are expected on screen with no stabilisation in between.
  browse->ColorRect({2, 2, 3, 2}, Value::MakeArray({Value::Integer(4), Value::Integer(2)}));
  ExpectScreen(text, {"", ".....##########", ".....yyyyyyyyyy.rrr", "................rrr"}, legend);

  browse->Down();
  // Inside the rectangle the current cell takes the pair's second colour, 2, shown as '#', while
  // the number beside it keeps its callback's normal colour.
  browse->Right();
  browse->ForceStable();
  ExpectScreen(text, {"", "", ".....yyyyyyyyyy.###", "................rrr"}, legend);
  // Column 1 of row 2 becomes current, so the callback's highlight colour, 4, replaces its normal
  // colour, 3.
  browse->Left();
  browse->ForceStable();
  ExpectScreen(text, {"", "", ".....rrrrrrrrrr.rrr", "................rrr"}, legend);

  // A rectangle over the current cell wins over its colour callback, and the stabilisation
  // that paints it leaves the cell unhighlighted until the next one.
  browse->ColorRect({2, 1, 2, 1}, Value::MakeArray({Value::Integer(4), Value::Integer(3)}));
  ExpectScreen(text, {"", "", ".....rrrrrrrrrr.rrr", "................rrr"}, legend);
  browse->ForceStable();
  ExpectScreen(text, {"", "", ".....yyyyyyyyyy.rrr", "................rrr"}, legend);
}

TEST_F(ScreenTest, BlankRowsKeepTheColumnsAndTheirColours) {
  UseScreen(5, 30);
  MemorySource source(1, [](int, int field) { return Value::Integer(field); });
  // One record in a window of four data rows leaves three blank ones. Both columns are 10 wide, so
  // 10 + 1 + 10 = 21 cells start at 4 and the bar falls on screen column 14, on the blank rows
  // too.
  auto browse = MakeBrowse(source, 2, 0, 0, 4, 29);
  browse->SetColorSpec(Text("W/N,N/W,W/B"));
  browse->SetColSep(Text("|"));
  auto column = browse->GetColumn(2).Obj();
  // Sent as a message by name. Colour 3 then applies to the column's heading, its value and its
  // blank rows, while the separator keeps the normal colour.
  Send(Value::MakeObject(column), "_DEFCOLOR", {Value::MakeArray({Value::Integer(3)})});
  browse->ForceStable();
  const std::map<int, char> legend{{7, '.'}, {112, '#'}, {23, 'b'}};
  ExpectScreen(
      {
          "    Columna 1  Columna 2",
          "             0|         1",
          "              |",
          "              |",
          "              |",
      },
      {"...............bbbbbbbbbb", "....##########.bbbbbbbbbb", "...............bbbbbbbbbb",
       "...............bbbbbbbbbb", "...............bbbbbbbbbb"},
      legend);
}

TEST_F(ScreenTest, ARecordWhoseFirstValueIsNilIsStillShown) {
  UseScreen(5, 30);
  // Record 2 has nil in the first column and a number in the second, so a nil at the start of a
  // row must not be taken for the end of the data.
  MemorySource source(3, [](int record, int field) {
    if (field == 1) return Value::Integer(record);
    return record == 1 ? Text("uno") : record == 2 ? Value() : Text("dos");
  });
  auto browse = MakeBrowse(source, 2, 0, 0, 4, 29);
  browse->ForceStable();
  ExpectScreen(
      {
          "     Columna 1 Columna 2",
          "     uno                1",
          "                        2",
          "     dos                3",
      },
      {"", ".....###"});
  // On the nil the highlight covers the 3 cells that "uno" set as the data width.
  browse->Down();
  browse->ForceStable();  // the highlighted nil is blank in the highlight colour
  ExpectScreen(
      {
          "     Columna 1 Columna 2",
          "     uno                1",
          "                        2",
          "     dos                3",
      },
      {"", "", ".....###"});
  EXPECT_TRUE(g_raised.empty());
}

// A null logical field on screen, highlighted or not, is blank and stops nothing.
TEST_F(ScreenTest, NilInALogicalColumnIsBlankOnEveryRow) {
  UseScreen(5, 20);
  // Two nils lie between a true and a false, so painting has to get past them for the F to appear
  // on row 4.
  MemorySource source(4, [](int record, int) {
    return record == 1 || record == 4 ? Value::Logical(record == 1) : Value();
  });
  auto browse = MakeBrowse(source, 1, 0, 0, 4, 19);
  browse->ForceStable();
  const std::vector<std::string> text = {"     Columna 1", "         T", "", "", "         F"};
  ExpectScreen(text, {"", ".........#"});
  browse->RefreshCurrent();
  // Puts the highlight on a nil; it is a single cell, centred at 5 + 4 = 9 like the T above it.
  browse->Down();
  browse->ForceStable();
  ExpectScreen(text, {"", "", ".........#"});
  EXPECT_TRUE(g_raised.empty());
}

// With no value to measure, the columns keep the 9 cells of their headings: 6 * 9 + 5 = 59, so
// they start at (80 - 59) / 2 = 10. The highlight covers the whole 9 cells of column 1.
TEST_F(ScreenTest, AnEmptySourceShowsBlankCellsAndABlankHighlight) {
  MemorySource source(0, testing::SampleField);
  auto browse = MakeBrowse(source, 6);
  browse->ForceStable();
  ExpectScreen({"          Columna 1 Columna 2 Columna 3 Columna 4 Columna 5 Columna 6"},
               {"", "..........#########"});
  EXPECT_TRUE(g_raised.empty());
}

// The cache knows the data to end above the current row (the data source stopped short
// when it was fetched): the highlight shows the blank value of the column's kind.
TEST_F(ScreenTest, TheCurrentCellPastTheEndOfTheDataShowsTheBlankOfItsKind) {
  // Record 3 itself would show 30, 10/15/08, T or r3, so each expected blank (0, an empty date, F,
  // an empty text) can be told apart from the real value.
  struct Case {
    const char* name;
    MemorySource::Field field;
    std::vector<std::string> text;  // rows 1 to 4; row 3 is the current one
    const char* current_attrs;
  } cases[] = {
      {"number",
       [](int r, int) { return Value::Integer(r * 10); },
       {"             10", "             20", "              0", "             40"},
       ".....##########"},
      {"date",
       [](int r, int) { return Value::MakeDate(DayNumber(2008, 10, 12 + r)); },
       {"     10/13/08", "     10/14/08", "       /  /", "     10/16/08"},
       ".....########"},
      {"logical",
       [](int r, int) { return Value::Logical(r % 2 == 1); },
       {"         T", "         F", "         F", "         F"},
       ".........#"},
      {"text",
       [](int r, int) { return Value::String("r" + std::to_string(r)); },
       {"     r1", "     r2", "", "     r4"},
       ".....##"},
  };
  UseScreen(5, 20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemorySource source(12, c.field);
    auto browse = MakeBrowse(source, 1, 0, 0, 4, 19);
    browse->ForceStable();
    // Row 3 is made current and painted with its record first, so the blank seen later comes from
    // the cache's changed state.
    browse->SetRowPos(Value::Integer(3));
    browse->ForceStable();
    // Row 3 is the one invalidated; row 4 keeps what was painted before, such as 40, though it too
    // lies past the last row set next.
    BrowseInternals(*browse).oDataCache().Invalidate(3);
    // Rows count from 1, so a last row of 2 puts the current row just past the end. Both changes
    // have to be in place before ForceStable paints.
    BrowseInternals(*browse).SetCacheLastRow(2);
    browse->ForceStable();
    std::vector<std::string> text = c.text;
    text.insert(text.begin(), "     Columna 1");
    ExpectScreen(text, {"", "", "", c.current_attrs});
    EXPECT_TRUE(g_raised.empty());
  }
}

}  // namespace
}  // namespace clientes

// Layout: column widths, bands and data rows in low windows, the limit errors, the column
// list and the property writers.
#include <gtest/gtest.h>

#include "browse/browse_for_test.h"

namespace clientes {
namespace {

using testing::BrowseInternals;
using testing::g_raised;
using testing::MemorySource;

// Fixture for browses of one column over one record. The source is a member because the browse
// goes on calling the blocks taken from it after OneColumn has returned. A second call replaces
// the source, so a test finishes with one browse before it asks for the next.
class LayoutTest : public testing::BrowseTest {
 protected:
  // A browse over one record with one column.
  std::shared_ptr<TBrowse> OneColumn(const Value& value, const std::shared_ptr<TBColumn>& column,
                                     int bottom = 24) {
    // The lambda ignores the record and field it is asked for and holds its own copy of the value,
    // so whatever cell is read gives the same answer.
    source_ = std::make_unique<MemorySource>(1, [value](int, int) { return value; });
    auto browse = std::make_shared<TBrowse>(0, 0, bottom, 79);
    // The skip block and the column's block are in place before AddColumn, because adding a column
    // already runs a layout pass.
    browse->skipBlock = source_->SkipBlock();
    column->Block(source_->FieldBlock(0));
    browse->AddColumn(column);
    return browse;
  }
  std::unique_ptr<MemorySource> source_;
};

Value Text(const std::string& s) { return Value::String(s); }

std::string Trimmed(const std::string& line) {
  const size_t first = line.find_first_not_of(' ');
  // A blank line has no first character to cut from, and substr with npos would throw. Otherwise "
  // Uno  " gives first 2, last 4 and a length of 4 - 2 + 1 = 3.
  return first == std::string::npos ? ""
                                    : line.substr(first, line.find_last_not_of(' ') - first + 1);
}

// A heading of 9 characters loses to an integer's 10 but beats a text of 4, which leaves width 9
// and data width 4. An explicit width replaces the measured one and is itself limited to the
// window: 200 becomes 80 for columns 0 to 79.
TEST_F(LayoutTest, ColumnWidthIsTheWidestOfHeadingFootingAndFirstValue) {
  struct Case {
    const char* name;
    std::string heading, footing;
    Value value;
    std::optional<int> width;
    int want_width, want_data_width;
    // Null means Picture is never called, which differs from the blank picture "   " that one case
    // sets; a date is painted with "@D" either way.
    const char* picture = nullptr;
    const char* want_picture = "";  // the picture the cells are painted with
  } cases[] = {
      {"integer", "Columna 1", "", Value::Integer(42), {}, 10, 10},
      {"floating", "Columna 1", "", Value::Float(3.5, 2), {}, 13, 13},
      {"short text", "Columna 2", "", Text("abcd"), {}, 9, 4},
      {"date", "Columna 4", "", Value::MakeDate(2454753), {}, 9, 8, nullptr, "@D"},
      {"blank picture", "Columna 4", "", Value::MakeDate(2454753), {}, 9, 8, "   ", "@D"},
      {"text with a picture", "Columna 2", "", Text("abcd"), {}, 9, 4, "@!", "@!"},
      {"logical", "Columna 5", "", Value::Logical(true), {}, 9, 1},
      {"nil", "Columna 6", "", Value(), {}, 9, 0},
      {"long footing", "H", "Pie de columna", Text("x"), {}, 14, 1},
      {"heading lines stop at the first empty one", "Uno;;Tres largo", "", Text("x"), {}, 3, 1},
      {"explicit width", "Columna 1", "", Text("abcdefgh"), 5, 5, 5},
      {"explicit width above the window", "H", "", Text("x"), 200, 80, 1},
      {"value wider than the window", "H", "", Text(std::string(100, 'x')), {}, 80, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto column = TBColumnNew(Text(c.heading));
    column->Footing(Text(c.footing));
    if (c.width) column->Width(Value::Integer(*c.width));
    if (c.picture) column->Picture(Text(c.picture));
    auto browse = OneColumn(c.value, column);
    const BrowseInternals inside(*browse);
    browse->ForceStable();
    // ColWidth counts columns from 1, while aColsInfo is indexed from 0; both read the same column
    // here.
    EXPECT_EQ(browse->ColWidth(1), c.want_width);
    EXPECT_EQ(inside.aColsInfo()[0].nDataWidth, c.want_data_width);
    EXPECT_EQ(inside.aColsInfo()[0].cPict.Str(), c.want_picture);
  }
}

TEST_F(LayoutTest, BandsAndDataRowsOfTheWindow) {
  struct Case {
    const char* name;
    std::string heading, footing, head_sep, column_head_sep;
    // The window starts at row 0, so it has bottom + 1 rows: 24 gives 25, and 0 gives a single
    // row.
    int bottom;
    // Data rows are what the bands leave: with heading "A;B", a separator and footing "F", 25 - 2
    // - 1 - 1 = 21. nRowData is the screen row just above data row 1, so it is 2 in that case and
    // -1 when the data starts on row 0.
    int want_rows, want_row_data, want_header_height, want_footer_height;
    bool want_head_sep;
    const char* want_top_row;  // the window's first screen row, without its blank fill
  } cases[] = {
      {"the application", "Columna 1", "", "", "", 24, 24, 0, 1, 0, false, "Columna 1"},
      {"three heading lines, the second empty", "Uno;;Tres", "", "", "", 24, 22, 2, 3, 0, false,
       "Uno"},
      {"heading, footing and separator rows", "A;B", "F", "-", "", 24, 21, 2, 2, 1, true, "A"},
      {"height 1 gives up the heading", "Columna 1", "", "", "", 0, 1, -1, 0, 0, false, "1"},
      {"height 1 gives up the heading separator too", "Columna 1", "", "-", "", 0, 1, -1, 0, 0,
       false, "1"},
      // A band cut to fewer lines than the heading keeps the heading's first lines.
      {"height 2 gives up footing lines first", "A;B", "F;G", "", "", 1, 1, 0, 1, 0, false, "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto column = TBColumnNew(Text(c.heading));
    column->Footing(Text(c.footing));
    auto browse = OneColumn(Value::Integer(1), column, c.bottom);
    // The separator arrives after the column was added, so the row count from AddColumn is out of
    // date until ForceStable lays the window out again.
    browse->SetHeadSep(Text(c.head_sep));
    const BrowseInternals inside(*browse);
    browse->ForceStable();
    EXPECT_EQ(browse->rowCount, c.want_rows);
    EXPECT_EQ(inside.nRowData(), c.want_row_data);
    EXPECT_EQ(inside.nHeaderHeight(), c.want_header_height);
    EXPECT_EQ(inside.nFooterHeight(), c.want_footer_height);
    EXPECT_EQ(inside.lHeadSep(), c.want_head_sep);
    // The redraw marks and the cache are indexed by data row, so both must follow the row count
    // whenever the bands change.
    EXPECT_EQ(inside.aRedraw().size(), static_cast<size_t>(c.want_rows));
    EXPECT_EQ(inside.oDataCache().rows(), c.want_rows);
    // Screen row 0 is the window's top row. It shows the heading, or the record's value 1 when the
    // heading was given up.
    EXPECT_EQ(Trimmed(testing::ScreenText()[0]), c.want_top_row);
    EXPECT_TRUE(g_raised.empty());
  }
}

// The data rectangle starts at row 1, below the one heading line. The columns take 69 of 80 screen
// columns, and the 5 blanks before them agree with (80 - 69) / 2 rounded down.
TEST_F(LayoutTest, TheApplicationsDataRectangle) {
  MemorySource source(30, testing::SampleField);
  auto browse = MakeBrowse(source, 6);
  const BrowseInternals inside(*browse);
  browse->ForceStable();
  EXPECT_EQ(inside.nVisWidth(), 80);
  EXPECT_EQ(browse->rect(), (std::array<int, 4>{1, 0, 24, 79}));
  EXPECT_EQ(inside.nColsWidth(), 69);
  EXPECT_EQ(inside.cSpacePre().size(), 5u);
}

TEST_F(LayoutTest, WindowsTooSmallRaiseTheLimitErrors) {
  struct Case {
    const char* name;
    int top, left, bottom, right;
    bool column_head_sep;
    const char* want;
    // The height case has one report fewer than the first, since its width is valid and the choice
    // of columns finds nothing to report. The last case has the first one's 4 plus 2 repeated
    // width checks.
    size_t want_reports;  // every layout pass that meets the limit reports it
  } cases[] = {
      // AddColumn's Configure(1), Configure(3), Configure(2), then the choice of columns.
      {"no width", 0, 10, 24, 5, false, "Width limit exceeded", 4},
      {"no data row left", 0, 0, 0, 79, true, "High limit exceeded", 3},
      // Configure(3) and Configure(2) each check the width again after giving up the heading.
      {"no width, and no room for the heading", 0, 10, 0, 5, false, "Width limit exceeded", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case leaves its errors in this shared list, and they would be counted again
    // here.
    g_raised.clear();
    MemorySource source(3, testing::SampleField);
    auto browse = std::make_shared<TBrowse>(c.top, c.left, c.bottom, c.right);
    browse->skipBlock = source.SkipBlock();
    auto column = TBColumnNew(Text("Columna 1"), source.FieldBlock(0));
    if (c.column_head_sep) column->HeadSep(Text("-"));  // a column's own row is never given up
    browse->AddColumn(column);
    browse->ForceStable();
    ASSERT_EQ(g_raised.size(), c.want_reports);
    for (const RuntimeError& e : g_raised) {
      EXPECT_EQ(e.subsystem, "TBROWSE");
      EXPECT_EQ(e.gen_code, 31);
      EXPECT_EQ(e.sub_code, 0);
      EXPECT_EQ(*e.description, c.want);
      EXPECT_EQ(e.permissions, 0u);
    }
  }
}

TEST_F(LayoutTest, ColumnListEdges) {
  MemorySource source(3, testing::SampleField);
  auto browse = MakeBrowse(source, 3);
  // Positions run from 1 to 3, so 0 and 4 lie just outside. These calls answer nil or no value
  // without raising; the count of exactly one error after DelColumn proves it.
  EXPECT_TRUE(browse->GetColumn(0).IsNil());
  EXPECT_TRUE(browse->GetColumn(4).IsNil());
  EXPECT_FALSE(browse->ColWidth(4).has_value());
  EXPECT_TRUE(browse->SetColumn(4, Value::MakeObject(TBColumnNew())).IsNil());

  EXPECT_TRUE(browse->DelColumn(9).IsNil());
  ASSERT_EQ(g_raised.size(), 1u);
  EXPECT_EQ(g_raised[0].subsystem, "BASE");
  EXPECT_EQ(g_raised[0].sub_code, 1132);
  EXPECT_EQ(*g_raised[0].description, "Bound error: array access");

  const Value extra = Value::MakeObject(TBColumnNew(Text("Extra"), source.FieldBlock(3)));
  EXPECT_TRUE(browse->InsColumn(9, extra).SameAs(extra));  // appended, its callback called now
  EXPECT_EQ(browse->ColCount(), 4);
  EXPECT_TRUE(browse->GetColumn(4).SameAs(extra));
  // The log numbers fields from 1, so FieldBlock(3) appears as c4. Take also empties the log.
  EXPECT_EQ(source.Take(), "c4 c4");

  browse->ForceStable();
  // Deleting from the last position down keeps the remaining positions valid and ends with an
  // empty list.
  for (int k = 4; k >= 1; --k) browse->DelColumn(k);
  source.Take();
  browse->AddColumn(TBColumnNew(Text("Otra"), source.FieldBlock(0)));
  EXPECT_EQ(source.Take(), "");  // never displayed again: nothing is read
  browse->ForceStable();
  EXPECT_EQ(browse->ColCount(), 1);
  EXPECT_TRUE(browse->stable);
}

TEST_F(LayoutTest, PropertyWritersAndTheirResults) {
  MemorySource source(3, testing::SampleField);
  auto browse = MakeBrowse(source, 2);
  const BrowseInternals inside(*browse);
  browse->ForceStable();
  EXPECT_TRUE(browse->SetHeadSep(Text("=")));
  EXPECT_TRUE(browse->SetHeadSep(Text("")));  // keeps the text, and the row
  EXPECT_EQ(browse->headSep(), "=");
  browse->ForceStable();
  EXPECT_TRUE(inside.lConfigured());
  EXPECT_EQ(browse->SetColorSpec(Text("   ")), browse->colorSpec());  // blanks change nothing
  EXPECT_TRUE(inside.lConfigured());
  // A row outside the window is refused: the answer is the current row and no move is recorded.
  // Row 3 from row 1 records 3 - 1 = 2 records.
  EXPECT_EQ(browse->SetRowPos(Value::Integer(99)), 1);
  EXPECT_EQ(inside.nRecsToSkip(), 0);
  EXPECT_EQ(browse->SetRowPos(Value::Integer(3)), 3);
  EXPECT_EQ(inside.nRecsToSkip(), 2);
  // A border text of 3 characters is refused and leaves the border empty, while one of 8 is taken.
  browse->SetBorder(Text("bad"));
  EXPECT_EQ(browse->border(), "");
  browse->SetBorder(Text("12345678"));
  EXPECT_EQ(browse->nTop(), 0);
  // With a border the writer answers the row inside the frame, 20 - 1 = 19, whereas nBottom still
  // gives the outer edge.
  EXPECT_EQ(browse->SetBottom(20), 19);  // the inner bottom row
  EXPECT_EQ(browse->nBottom(), 20);
  EXPECT_FALSE(inside.lConfigured());
  EXPECT_TRUE(browse->SetStyle(Value::Integer(8), Value::Logical(true)));
  EXPECT_FALSE(browse->SetStyle(Value::Integer(0), Value::Logical(true)));
}

}  // namespace
}  // namespace clientes

// The layout changed on a displayed browse: separators, border, window edges and the column
// list. The current record keeps its row where that row is still in the window (else the
// nearest one), the records around it stay, and the columns move with the new separators
// and window. What lies outside the new window keeps what was painted there.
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

// Brings a browse of 100 records to the page of records 17 to 24 with record 20 on row 4, applies
// one layout change, stabilises, and compares the screen, the highlight, the row and the source's
// position. The cases form a table: a change callback works on the browse and, where a new column
// is needed, takes its value block from the source. Expected rows are built from record numbers by
// small helpers, or written out where the layout differs from theirs. Each case makes its own
// source and browse, while the screen is sized once before the loop.
class RelayoutTest : public testing::BrowseTest {};

// Field numbers start at 0. Adding 1000 and dropping the first digit pads the record to three
// digits, so 17 becomes "1017" and then "n017"; this holds up to record 999. Field 2 keeps the
// last digit, "z7" for 17, and serves the columns that cases add.
Value Field(int record, int field) {
  if (field == 0) return Value::Integer(record);
  if (field == 1) return Value::String("n" + std::to_string(1000 + record).substr(1));
  return Value::String("z" + std::to_string(record % 10));
}

Value Text(const char* s) { return Value::String(s); }

// Records first..last as the two columns show them, centred in 30 cells.
std::vector<std::string> Rows(int first, int last, const std::string& sep = " ") {
  std::vector<std::string> rows;
  for (int r = first; r <= last; ++r) {
    const std::string n = std::to_string(r);
    // The 10-cell number, the separator and the 9-cell second column take 20 of the 30 cells with
    // a one-cell separator, leaving 5 on the left, and 22 with " | ", leaving 4.
    const std::string pre = sep.size() == 1 ? "     " : "    ";
    // The literal "n0" agrees with Field for two-digit records; record 9 would need "n009".
    rows.push_back(pre + std::string(10 - n.size(), ' ') + n + sep + "n0" + n);
  }
  return rows;
}

// Stacks blocks of rows from top to bottom, so a case can put rows of the new layout above or
// below rows left over from the old one.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// With a one-line heading, record 20 on data row 4 is on screen row 4. A line added above the data
// moves it to screen row 5 with rowPos unchanged, and a top edge of 3 puts it on 3 + 4 = 7. A
// bottom edge of 3 leaves three data rows, so the record goes to row 3: the window shows 18 to 20,
// and the old 20 to 24 remain below it.
TEST_F(RelayoutTest, TheCurrentRecordKeepsItsRowAndTheRecordsAroundIt) {
  const std::string heading = "     Columna 1  Columna 2";
  struct Case {
    const char* name;
    std::function<void(TBrowse&, MemorySource&)> change;
    std::vector<std::string> text;
    int highlight_row;  // screen row
    // The default is the number's 10 cells after 5 blanks; cases that shift, cut or replace the
    // first column give their own.
    std::string highlight_attrs = ".....##########";
    int want_row = 4;
    int want_record = 20;
  } cases[] = {
      {"a heading separator", [](TBrowse& b, MemorySource&) { b.SetHeadSep(Text("-")); },
       Join({{heading, std::string(30, '-')}, Rows(17, 23)}), 5},
      {"a footing separator", [](TBrowse& b, MemorySource&) { b.SetFootSep(Text("=")); },
       Join({{heading}, Rows(17, 23), {std::string(30, '=')}}), 4},
      {"a wider column separator", [](TBrowse& b, MemorySource&) { b.SetColSep(Text(" | ")); },
       Join({{"    Columna 1    Columna 2"}, Rows(17, 24, " | ")}), 4, "....##########"},
      {"a border",
       [](TBrowse& b, MemorySource&) { b.SetBorder(Text("+-+|+-+|")); },
       {"+----------------------------+", "|    Columna 1  Columna 2    |",
        "|            17 n017         |", "|            18 n018         |",
        "|            19 n019         |", "|            20 n020         |",
        "|            21 n021         |", "|            22 n022         |",
        "+----------------------------+"},
       5},
      {"a lower top edge", [](TBrowse& b, MemorySource&) { b.SetTop(3); },
       Join({{heading}, Rows(17, 18), {heading}, Rows(17, 21)}), 7},
      {"a higher bottom edge", [](TBrowse& b, MemorySource&) { b.SetBottom(5); },
       Join({{heading}, Rows(17, 24)}), 4},
      {"a bottom edge above the current row", [](TBrowse& b, MemorySource&) { b.SetBottom(3); },
       Join({{heading}, Rows(18, 20), Rows(20, 24)}), 3, ".....##########", 3},
      {"a right edge that leaves one column",
       [](TBrowse& b, MemorySource&) { b.SetRight(15); },
       {"   Columna 1    Columna 2", "           17   n017", "           18   n018",
        "           19   n019", "           20   n020", "           21   n021",
        "           22   n022", "           23   n023", "           24   n024"},
       4,
       "...##########"},
      {"a right edge that cuts the column",
       [](TBrowse& b, MemorySource&) { b.SetRight(8); },
       {"Columna 1mna 1  Columna 2", "       17    17 n017", "       18    18 n018",
        "       19    19 n019", "       20    20 n020", "       21    21 n021",
        "       22    22 n022", "       23    23 n023", "       24    24 n024"},
       4,
       "#########"},
      {"a left edge that leaves one column",
       [](TBrowse& b, MemorySource&) { b.SetLeft(20); },
       {"     Columna 1  ColuColumna 1", "             17 n017        17",
        "             18 n018        18", "             19 n019        19",
        "             20 n020        20", "             21 n021        21",
        "             22 n022        22", "             23 n023        23",
        "             24 n024        24"},
       4,
       "....................##########"},
      {"a column with a heading of two lines",
       [](TBrowse& b, MemorySource& s) {
         // The new column is 3 wide, so 10 + 1 + 9 + 1 + 3 = 24 cells start at (30 - 24) / 2 = 3.
         // Its second heading line costs one data row, leaving 17 to 23.
         b.AddColumn(TBColumnNew(Text("Uno;Dos"), s.FieldBlock(2)));
       },
       {"                        Uno", "   Columna 1  Columna 2 Dos", "           17 n017      z7",
        "           18 n018      z8", "           19 n019      z9", "           20 n020      z0",
        "           21 n021      z1", "           22 n022      z2", "           23 n023      z3"},
       5,
       "...##########"},
      {"a column removed",
       [](TBrowse& b, MemorySource&) { b.DelColumn(1); },
       {"          Columna 2", "          n017", "          n018", "          n019",
        "          n020", "          n021", "          n022", "          n023", "          n024"},
       4,
       "..........####"},
      {"a column replaced",
       [](TBrowse& b, MemorySource& s) {
         // Columns count from 1 and fields from 0, so the "n" column gives way to field 2. "Otra"
         // makes it 4 wide, and 10 + 1 + 4 = 15 cells leave 7 blanks on the left.
         b.SetColumn(2, Value::MakeObject(TBColumnNew(Text("Otra;col"), s.FieldBlock(2))));
       },
       {"                  Otra", "       Columna 1  col", "               17 z7",
        "               18 z8", "               19 z9", "               20 z0",
        "               21 z1", "               22 z2", "               23 z3"},
       5,
       ".......##########"},
      // A movement still pending is carried out from the current record.
      {"a border with a Down pending",
       [](TBrowse& b, MemorySource&) {
         b.RefreshCurrent();
         b.Down();
         // No stabilisation comes after Down, so the layout changes with the movement outstanding.
         // Record 21 ends on data row 5, which the border and the heading put on screen row 6.
         b.SetBorder(Text("+-+|+-+|"));
       },
       {"+----------------------------+", "|    Columna 1  Columna 2    |",
        "|            17 n017         |", "|            18 n018         |",
        "|            19 n019         |", "|            20 n020         |",
        "|            21 n021         |", "|            22 n022         |",
        "+----------------------------+"},
       6,
       ".....##########",
       5,
       21},
  };
  UseScreen(9, 30);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemorySource source(100, Field, false);
    auto browse = MakeBrowse(source, 2, 0, 0, 8, 29);
    browse->ForceStable();
    browse->PageDown();  // records 9..16
    browse->ForceStable();
    browse->PageDown();  // records 17..24
    browse->ForceStable();
    browse->SetRowPos(Value::Integer(4));  // record 20
    browse->ForceStable();
    // The change meets a fully painted window, with record 17 + 3 = 20 current; cells outside the
    // new window are compared with that painting.
    c.change(*browse, source);
    browse->ForceStable();
    // Rows above the highlight get an empty string, so a highlight on screen row 5 needs six
    // entries.
    std::vector<std::string> attrs(static_cast<size_t>(c.highlight_row) + 1);
    attrs.back() = c.highlight_attrs;
    ExpectScreen(c.text, attrs);
    EXPECT_EQ(browse->rowPos(), c.want_row);
    EXPECT_EQ(source.record(), c.want_record);
    // The cache holds a current row of its own, which has to agree with rowPos after the rows are
    // laid out anew.
    EXPECT_EQ(BrowseInternals(*browse).oDataCache().CurrentRow(), browse->rowPos());
    EXPECT_TRUE(testing::g_raised.empty());
  }
}

}  // namespace
}  // namespace clientes

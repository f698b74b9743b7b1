// The real clientes in tmux: the first screen of a table whose widths and contents are
// given here, the way out with Esc, null fields, and a terminal that changes size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/e2e/e2e_for_test.h"
#include "core/utf8.h"

namespace clientes::e2e {
namespace {

// Five customers. Each column is as wide as its heading (9) or its first record's value,
// whichever is wider; later values are cut to the first record's length:
//   Numero   integer, 10 wide
//   Nombre   "José Muñoz", 10 (record 2's 15 letters are cut to 10)
//   Telefono "912 345 678", 11 (record 4's and 5's 12 and 13 are cut to 11)
//   Ciudad   "Málaga", 6 in a column of 9
//   Alta     a date, 8 in a column of 9
//   Saldo    currency, 13 (ten digits, the point and two decimals)
// 62 columns and 5 separators make 67, centred in 80: 6 blanks before, 7 after.
FixtureTable FiveCustomers() {
  return FixtureTable{
      "Numero INTEGER, Nombre VARCHAR(30), Telefono VARCHAR(15), Ciudad VARCHAR(20), Alta DATE, "
      "Saldo CURRENCY",
      {
          {int64_t{1}, "José Muñoz", "912 345 678", "Málaga", "2008-10-13", 1234.5},
          {int64_t{2}, "Ana Peña Ibáñez", "600 111 222", "Cádiz", "2009-01-02", -25.75},
          {int64_t{3}, "Íñigo Ortú", "944 000 001", "Bilbao", "2010-12-31", int64_t{0}},
          {int64_t{4}, "Lucía", "93 555 12 12", "Barcelona", "2000-02-29", 99999.99},
          {int64_t{5}, "Zoë Núñez", "+34 971 22 33", "Palma de Mallorca", "1999-07-04", 1000000.0},
      }};
}

const std::vector<std::string> kFiveCustomersScreen = {
    "      Columna 1  Columna 2  Columna 3   Columna 4 Columna 5 Columna 6",
    "               1 José Muñoz 912 345 678 Málaga    10/13/08        1234.50",
    "               2 Ana Peña I 600 111 222 Cádiz     01/02/09         -25.75",
    "               3 Íñigo Ortú 944 000 001 Bilbao    12/31/10           0.00",
    "               4 Lucía      93 555 12 1 Barcel    02/29/00       99999.99",
    "               5 Zoë Núñez  +34 971 22  Palma     07/04/99     1000000.00",
};

std::vector<std::string> FullScreen(std::vector<std::string> rows) {
  rows.resize(25);
  return rows;
}

// Rows cut to 'columns' and 'rows', as a smaller terminal shows them.
std::vector<std::string> Cut(const std::vector<std::string>& screen, size_t rows, size_t columns) {
  std::vector<std::string> cut;
  for (size_t r = 0; r < rows; ++r) {
    const std::string text = r < screen.size() ? screen[r] : "";
    // Count characters, not bytes: the accented letters take two bytes each.
    std::string result;
    size_t characters = 0;
    for (size_t i = 0; i < text.size() && characters < columns; ++characters) {
      const size_t length = DecodeUtf8(std::string_view(text).substr(i)).length;
      result += text.substr(i, length);
      i += length;
    }
    while (!result.empty() && result.back() == ' ') result.pop_back();
    cut.push_back(result);
  }
  return cut;
}

TEST(ClientesFirstScreen, ShowsTheTableRowByRowThenEscClearsTheScreenAndExitsWithZero) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  TempDir dir;
  WriteTaller(dir.path(), FiveCustomers());
  const std::optional<std::string> bytes_before = ReadFile(dir / "taller.mdb");
  ASSERT_TRUE(bytes_before);

  TmuxOptions options = ClientesIn(dir.path());
  options.alternate_screen = false;  // what the program leaves on exit stays visible
  TmuxSession tmux(options);
  ASSERT_TRUE(tmux.Started());

  Snapshot screen;
  const std::vector<std::string> expected = FullScreen(kFiveCustomersScreen);
  ASSERT_TRUE(tmux.WaitUntil([&](const Snapshot& s) { return s.rows == expected; }, &screen))
      << screen.Dump();
  // The current cell is record 1's number: its ten cells in pair 2, the cursor where its
  // text begins (a number fills its column, so at the column's start).
  EXPECT_EQ(Highlight(screen), (Span{1, 6, 15})) << screen.Dump();
  EXPECT_EQ(screen.cursor_row, 1);
  EXPECT_EQ(screen.cursor_col, 6);
  EXPECT_TRUE(screen.cursor_visible);  // its shape is back after the painting

  tmux.SendKeys({"Escape"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
  screen = tmux.Capture();
  EXPECT_EQ(screen.rows, std::vector<std::string>(25)) << screen.Dump();
  EXPECT_EQ(screen.cursor_row, 0);
  EXPECT_EQ(screen.cursor_col, 0);
  EXPECT_EQ(ReadFile(dir / "taller.mdb"), bytes_before) << "the database file changed";
  EXPECT_FALSE(std::filesystem::exists(dir / "error.log"));
}

// A null in the first record leaves its column as wide as the heading; nulls anywhere show
// as blank cells, and a record whose first field is null is shown like any other.
TEST(ClientesFirstScreen, NullFieldsShowAsBlankCellsAndEveryRecordIsShown) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  TempDir dir;
  const std::monostate null;
  WriteTaller(dir.path(),
              FixtureTable{"Numero INTEGER, Nombre VARCHAR(30), Telefono VARCHAR(12), "
                           "Ciudad VARCHAR(20), Alta DATE, Saldo CURRENCY",
                           {
                               {int64_t{1}, null, "555-0001", null, null, 10.0},
                               {int64_t{2}, "Bea", null, "Sevilla", "2001-01-01", null},
                               {null, "Carmen", "555-0003", null, null, 30.0},
                               {int64_t{4}, null, null, null, null, null},
                               {int64_t{5}, "Elena", "555-0005", "Vigo", "2005-05-05", 50.0},
                           }});
  TmuxSession tmux(ClientesIn(dir.path()));
  ASSERT_TRUE(tmux.Started());

  // Widths 10, 9, 9, 9, 9 and 13 with five separators: 64, so 8 blanks before.
  const std::vector<std::string> expected = FullScreen({
      "        Columna 1  Columna 2 Columna 3 Columna 4 Columna 5 Columna 6",
      "                 1           555-0001                              10.00",
      "                 2 Bea                 Sevilla   01/01/01",
      "                   Carmen    555-0003                              30.00",
      "                 4",
      "                 5 Elena     555-0005  Vigo      05/05/05          50.00",
  });
  Snapshot screen;
  EXPECT_TRUE(tmux.WaitUntil([&](const Snapshot& s) { return s.rows == expected; }, &screen))
      << screen.Dump();

  // Moving over the records re-reads each one; none of them stops the program.
  tmux.SendKeys({"Down", "Down", "Down", "Down"});
  EXPECT_TRUE(tmux.WaitUntil([](const Snapshot& s) { return Highlight(s).row == 5; }, &screen))
      << screen.Dump();
  tmux.SendKeys({"Up", "Up", "Up", "Up", "Escape"});
  EXPECT_EQ(tmux.WaitForExit(), 0) << tmux.Capture().Dump();
  EXPECT_FALSE(std::filesystem::exists(dir / "error.log"));
}

TEST(ClientesFirstScreen, ResizedTerminalIsRepainted) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  TempDir dir;
  WriteTaller(dir.path(), FiveCustomers());
  TmuxSession tmux(ClientesIn(dir.path()));
  ASSERT_TRUE(tmux.Started());
  const std::vector<std::string> expected = FullScreen(kFiveCustomersScreen);
  Snapshot screen;
  ASSERT_TRUE(tmux.WaitUntil([&](const Snapshot& s) { return s.rows == expected; }, &screen))
      << screen.Dump();

  // Smaller: the part of the screen that fits; larger again: all of it, and the keys still
  // act.
  tmux.Resize(60, 20);
  const std::vector<std::string> cut = Cut(expected, 20, 60);
  EXPECT_TRUE(tmux.WaitUntil([&](const Snapshot& s) { return s.rows == cut; }, &screen))
      << screen.Dump();
  tmux.Resize(80, 25);
  EXPECT_TRUE(tmux.WaitUntil([&](const Snapshot& s) { return s.rows == expected; }, &screen))
      << screen.Dump();
  tmux.SendKeys({"Down"});
  EXPECT_TRUE(tmux.WaitUntil([](const Snapshot& s) { return Highlight(s).row == 2; }, &screen))
      << screen.Dump();
  tmux.SendKeys({"Escape"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

}  // namespace
}  // namespace clientes::e2e

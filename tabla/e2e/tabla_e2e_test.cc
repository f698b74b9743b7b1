// The real tabla in a real terminal (tmux), on every real Access file of the fixtures and
// on SQLite files of every shape of table: what the list of tables and each table's first
// screen show, read cell by cell against what mdb-tables, mdb-export and SQLite itself read
// of the same files; the keys; the command line; the failures.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tabla/e2e/tabla_e2e_for_test.h"
#include "testing/files/files_for_test.h"
#include "testing/terminal/processes.h"
#include "testing/terminal/skip_without_tmux.h"

namespace clientes::tabla::e2e {
namespace {

namespace fs = std::filesystem;
using clientes::testing::RunSql;
using clientes::testing::ScratchDir;

// Checks tabla's first screen of a table against the rows another reader gives, cell by
// cell, for the columns on screen (the first one frozen, then the rest in order).
void ExpectFirstScreen(const Snapshot& screen, const Table& expected, const std::string& what) {
  const std::vector<std::string> headings = ScreenHeadings(screen);
  const std::vector<int> widths = ScreenWidths(screen);
  const std::vector<std::vector<std::string>> cells = ScreenCells(screen);
  ASSERT_FALSE(expected.names.empty()) << what;
  // Every column on screen but a last one cut at the edge is whole: its heading is a
  // field's name in order.
  size_t shown = 0;
  for (; shown < headings.size() && shown < expected.names.size(); ++shown) {
    if (headings[shown].empty()) break;
    EXPECT_EQ(expected.names[shown].rfind(headings[shown], 0), 0u)
        << what << ": heading " << shown << " " << headings[shown] << "\n"
        << screen.Dump();
  }
  ASSERT_GT(shown, 0u) << what << "\n" << screen.Dump();
  const size_t rows = std::min<size_t>(expected.rows.size(), 22);
  ASSERT_EQ(cells.size(), rows) << what << "\n" << screen.Dump();
  for (size_t r = 0; r < rows; ++r) {
    for (size_t c = 0; c < shown && c < cells[r].size(); ++c) {
      std::string why;
      EXPECT_TRUE(ShowsField(cells[r][c], expected.rows[r][c], widths[c], &why))
          << what << " row " << r + 1 << " field " << expected.names[c] << ": " << why << "\n"
          << screen.Dump();
    }
  }
}

fs::path AccessFolder() { return clientes::testing::AccessFixtures(); }

// What mdb-export reads of a table; for the file of characters outside the Basic
// Multilingual Plane, which mdb-export writes as "??", the second reader's CSV beside it.
Table ExpectedTable(const fs::path& file, const std::string& table) {
  const fs::path independent = file.parent_path() / "expected" / file.stem() / (table + ".csv");
  if (file.stem() == "ace2010-emoticons" && fs::exists(independent)) {
    return CsvTable(independent);
  }
  return MdbExport(file, table);
}

TEST(TablaAccess, EveryFixtureListsItsTablesAndShowsEachTablesFirstScreen) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  const fs::path folder = AccessFolder();
  ScratchDir dir;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".mdb" && extension != ".accdb") continue;
    SCOPED_TRACE(entry.path().filename().string());
    const std::vector<std::string> names = MdbTables(entry.path());
    ASSERT_FALSE(names.empty());
    TmuxSession tmux(TablaWith({entry.path().string()}, dir.path()));
    ASSERT_TRUE(tmux.Started());
    Snapshot screen;
    ASSERT_TRUE(tmux.WaitUntil(ShowsList, &screen)) << screen.Dump();
    const std::vector<Listed> listed = ListedTables(screen);
    ASSERT_EQ(listed.size(), names.size()) << screen.Dump();
    for (size_t i = 0; i < names.size(); ++i) {
      const Table table = ExpectedTable(entry.path(), names[i]);
      EXPECT_EQ(listed[i].name, names[i].substr(0, 40));
      EXPECT_EQ(listed[i].kind, "table");
      EXPECT_EQ(listed[i].fields, std::to_string(table.names.size())) << names[i];
      EXPECT_EQ(listed[i].records, std::to_string(table.rows.size())) << names[i];
      if (i > 0) tmux.SendKeys({"Down"});
      tmux.SendKeys({"Enter"});
      ASSERT_TRUE(
          tmux.WaitUntil([&](const Snapshot& s) { return ShowsTable(s, names[i]); }, &screen))
          << screen.Dump();
      ExpectFirstScreen(screen, table, names[i]);
      tmux.SendKeys({"Escape"});
      ASSERT_TRUE(tmux.WaitUntil(ShowsList, &screen)) << screen.Dump();
    }
    tmux.SendKeys({"q"});
    EXPECT_EQ(tmux.WaitForExit(), 0);
  }
}

// One SQLite file with a table of every shape, in this order in its schema.
void MakeShapes(const fs::path& file) {
  RunSql(file,
         "CREATE TABLE numeros (id INTEGER PRIMARY KEY, nombre TEXT(30), alta DATE, "
         "saldo REAL, activo BOOLEAN, foto BLOB);"
         "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 60) "
         "INSERT INTO numeros SELECT i * 7, CASE i % 4 WHEN 0 THEN 'Peña ' || i WHEN 1 THEN "
         "'Мир ' || i WHEN 2 THEN NULL ELSE '漢字 ' || i END, '2024-02-' || printf('%02d', 1 + i % "
         "28),"
         " i * 2.25, i % 2, CASE WHEN i % 3 = 0 THEN x'00FF7A' END FROM c;"
         "CREATE TABLE claves (a TEXT, b INTEGER, v TEXT, PRIMARY KEY (a, b)) WITHOUT ROWID;"
         "INSERT INTO claves SELECT 'k' || (id % 5), id, nombre FROM numeros;"
         "CREATE VIEW vista AS SELECT id, nombre, saldo FROM numeros;"
         "CREATE VIEW ordenada AS SELECT nombre, saldo FROM numeros ORDER BY saldo DESC;"
         "CREATE TABLE vacia (x INTEGER, y TEXT);"
         "CREATE TABLE \"año\" (\"mes número\" INTEGER, \"descripción\" TEXT);"
         "INSERT INTO \"año\" VALUES (1, 'enero'), (2, NULL);");
}

TEST(TablaSqlite, EveryShapeIsListedInSchemaOrderAndShowsItsFirstScreen) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  ScratchDir dir;
  const fs::path file = dir / "formas.db";
  MakeShapes(file);
  struct Shape {
    const char* name;
    const char* kind;
    int fields;
  };
  const Shape shapes[] = {{"numeros", "table", 6}, {"claves", "table", 3}, {"vista", "view", 3},
                          {"ordenada", "view", 2}, {"vacia", "table", 2},  {"año", "table", 2}};
  TmuxSession tmux(TablaWith({file.string()}, dir.path()));
  ASSERT_TRUE(tmux.Started());
  Snapshot screen;
  ASSERT_TRUE(tmux.WaitUntil(ShowsList, &screen)) << screen.Dump();
  const std::vector<Listed> listed = ListedTables(screen);
  ASSERT_EQ(listed.size(), std::size(shapes)) << screen.Dump();
  for (size_t i = 0; i < std::size(shapes); ++i) {
    EXPECT_EQ(listed[i].name, shapes[i].name);
    EXPECT_EQ(listed[i].kind, shapes[i].kind);
    EXPECT_EQ(listed[i].fields, std::to_string(shapes[i].fields));
    EXPECT_EQ(listed[i].records, "") << "SQLite records are counted only on a key";
    const std::string quoted = std::string("\"") + shapes[i].name + "\"";
    const Table table = SqliteRows(file, "SELECT * FROM " + quoted, 22);
    if (i > 0) tmux.SendKeys({"Down"});
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(
        tmux.WaitUntil([&](const Snapshot& s) { return ShowsTable(s, shapes[i].name); }, &screen))
        << screen.Dump();
    if (table.rows.empty()) {
      EXPECT_TRUE(screen.Contains("no records")) << screen.Dump();
      EXPECT_TRUE(ScreenCells(screen).empty()) << screen.Dump();
    } else {
      ExpectFirstScreen(screen, table, shapes[i].name);
    }
    tmux.SendKeys({"Escape"});
    ASSERT_TRUE(tmux.WaitUntil(ShowsList, &screen)) << screen.Dump();
  }
  // c counts the current table's records (the last one, año).
  tmux.SendKeys({"c"});
  ASSERT_TRUE(tmux.WaitUntil(
      [](const Snapshot& s) {
        return ListedTables(s).size() == 6 && ListedTables(s)[5].records == "2";
      },
      &screen))
      << screen.Dump();
  tmux.SendKeys({"Escape"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

// A table wider than the screen, of 1,000 records, given on the command line.
class TablaKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = dir_ / "ancha.db";
    std::string columns, values;
    for (int k = 1; k <= 12; ++k) {
      columns += ", c" + std::to_string(k) + " TEXT(10)";
      values += ", 'f" + std::to_string(k) + "-' || i";
    }
    RunSql(file_,
           "CREATE TABLE ancha (n INTEGER PRIMARY KEY" + columns +
               ", nota TEXT);"
               "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 1000) "
               "INSERT INTO ancha SELECT i" +
               values + ", CASE WHEN i = 1 THEN printf('%.300c', 'w') || ' fin' END FROM c;");
  }
  ScratchDir dir_;
  fs::path file_;
};

TEST_F(TablaKeys, ColumnsRecordsFindTheValueBoxAndTheWaysOut) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  TmuxSession tmux(TablaWith({file_.string(), "ancha"}, dir_.path()));
  ASSERT_TRUE(tmux.Started());
  Snapshot screen;
  const auto status = [&](const std::string& text) { return WaitForStatus(tmux, text, &screen); };
  ASSERT_TRUE(status("record 1  ")) << screen.Dump();
  EXPECT_TRUE(status("n: Long Integer")) << screen.Dump();
  EXPECT_FALSE(screen.Contains("nota")) << "the last field is off the screen at first";
  // End: the last field, scrolled into view beside the frozen first one; Home: back.
  tmux.SendKeys({"End"});
  ASSERT_TRUE(status("nota: Memo")) << screen.Dump();
  EXPECT_TRUE(screen.rows[0].rfind("n ", 0) == 0) << screen.Dump();
  EXPECT_NE(screen.rows[0].find("nota"), std::string::npos) << screen.Dump();
  // Enter: the whole of the long value; Esc closes the box.
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitForText("nota (Memo)", &screen)) << screen.Dump();
  EXPECT_TRUE(screen.Contains("w fin")) << screen.Dump();
  tmux.SendKeys({"Escape"});
  ASSERT_TRUE(
      tmux.WaitUntil([](const Snapshot& s) { return !s.Contains("nota (Memo)"); }, &screen));
  tmux.SendKeys({"Home"});
  ASSERT_TRUE(status("n: Long Integer")) << screen.Dump();
  // Ctrl+Right: the next screen of fields; Ctrl+Left: back.
  tmux.SendKeys({"C-Right"});
  ASSERT_TRUE(tmux.WaitUntil(
      [](const Snapshot& s) { return s.rows[0].find("c1 ") == std::string::npos; }, &screen))
      << screen.Dump();
  tmux.SendKeys({"C-Left"});
  ASSERT_TRUE(tmux.WaitUntil(
      [](const Snapshot& s) { return s.rows[0].find("c1 ") != std::string::npos; }, &screen))
      << screen.Dump();
  // Ctrl+Left came back to the first screen of fields, on its first scrollable one, c1.
  // Find in c1: / text Enter, n again, N back.
  ASSERT_TRUE(status("c1: Text (10)")) << screen.Dump();
  tmux.SendKeys({"/"});
  ASSERT_TRUE(status("Find in c1:")) << screen.Dump();
  tmux.SendText("1-50");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(status("record 50  ")) << screen.Dump();
  tmux.SendKeys({"n"});
  ASSERT_TRUE(status("record 500  ")) << screen.Dump();
  tmux.SendKeys({"N"});
  ASSERT_TRUE(status("record 50  ")) << screen.Dump();
  tmux.SendKeys({"N"});
  ASSERT_TRUE(status("not found above")) << screen.Dump();
  EXPECT_TRUE(status("record 50  ")) << screen.Dump();
  // Ctrl+End: the last record, and now the count.
  tmux.SendKeys({"C-End"});
  ASSERT_TRUE(status("record 1000 of 1000")) << screen.Dump();
  EXPECT_NE(screen.rows[kStatusRow - 1].find("f1-1000"), std::string::npos) << screen.Dump();
  // A click on a cell moves there (the terminal reports it 1-based): screen row 14 shows
  // record 991 (the window shows 979 to 1000 from row 2).
  tmux.SendBytes("\x1b[<0;3;15M");
  ASSERT_TRUE(status("record 991 of 1000")) << screen.Dump();
  EXPECT_TRUE(status("n: Long Integer")) << screen.Dump();
  // Esc ends a table given on the command line.
  tmux.SendKeys({"Escape"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

// The keys on an Access table: the search is the reader's, in the file's own Unicode text.
TEST(TablaAccessKeys, FindTheValueBoxTheLastRecordAndTheEnd) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  const fs::path file = AccessFolder() / "jet4-unicode-compressed.mdb";
  ScratchDir dir;
  TmuxSession tmux(TablaWith({file.string(), "Table"}, dir.path()));
  ASSERT_TRUE(tmux.Started());
  Snapshot screen;
  const auto status = [&](const std::string& text) { return WaitForStatus(tmux, text, &screen); };
  ASSERT_TRUE(status("record 1 ")) << screen.Dump();
  tmux.SendKeys({"Right"});
  ASSERT_TRUE(status("Unicode: Text (255)")) << screen.Dump();
  tmux.SendKeys({"/"});
  ASSERT_TRUE(status("Find in Unicode:")) << screen.Dump();
  tmux.SendText("Мир");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(status("record 3 ")) << screen.Dump();
  tmux.SendKeys({"n"});
  ASSERT_TRUE(status("not found below")) << screen.Dump();
  EXPECT_TRUE(status("record 3 ")) << screen.Dump();
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitForText("Unicode (Text (255))", &screen)) << screen.Dump();
  EXPECT_TRUE(screen.Contains("║ Мир ")) << screen.Dump();
  tmux.SendKeys({"Escape"});
  ASSERT_TRUE(
      tmux.WaitUntil([](const Snapshot& s) { return !s.Contains("Unicode (Text"); }, &screen));
  // The Japanese record: each character in its two cells, in the cell and in the box.
  EXPECT_TRUE(screen.Contains("│漢字仮名交じり文")) << screen.Dump();
  tmux.SendKeys({"Down", "Down", "Enter"});
  ASSERT_TRUE(tmux.WaitForText("║ 漢字仮名交じり文 ", &screen)) << screen.Dump();
  tmux.SendKeys({"Escape"});
  ASSERT_TRUE(
      tmux.WaitUntil([](const Snapshot& s) { return !s.Contains("Unicode (Text"); }, &screen));
  tmux.SendKeys({"C-End"});
  ASSERT_TRUE(status("record 8 of 8")) << screen.Dump();
  tmux.SendKeys({"C-Home"});
  ASSERT_TRUE(status("record 1 of 8")) << screen.Dump();
  tmux.SendKeys({"q"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

// Every value as it is: whole numbers however long, reals in their shortest form, binary
// data marked, a null unlike an empty text, a cut text marked, controls as pictures, wide
// characters and combining marks, and a field's name as its heading whatever it holds.
TEST(TablaValues, EveryValueShowsAsItIs) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  ScratchDir dir;
  const fs::path file = dir / "valores.db";
  RunSql(file,
         "CREATE TABLE valores (id INTEGER, txt VARCHAR(5), r REAL, \"a;b\" VARCHAR(14), b);"
         "INSERT INTO valores VALUES"
         " (9007199254740993, 'toolongvalue', 5e-324, '漢字テスト中文', x'04'),"
         " (-9223372036854775808, '', 1e-300, 'a😀b', '04'),"
         " (3, NULL, 1e-20, 'ＡＢＣ', x''),"
         " (4, 'A' || char(1) || 'B', 1e300, 'e' || char(769) || 'x', 4),"
         " (5, 'x' || char(8203) || 'y', 0.1, 'p' || char(10) || 'q', NULL);");
  TmuxSession tmux(TablaWith({file.string(), "valores"}, dir.path()));
  ASSERT_TRUE(tmux.Started());
  Snapshot screen;
  ASSERT_TRUE(WaitForStatus(tmux, "record 1 ", &screen)) << screen.Dump();
  const std::vector<std::vector<std::string>> expected = {
      {"9007199254740993", "tool…", "5e-324", "漢字テスト中文", "x'04'"},
      {"-9223372036854775808", "", "1e-300", "a😀b", "04"},
      {"3", "⌀", "1e-20", "ＡＢＣ", "x''"},
      {"4", "A␁B", "1e+300", "e\xCC\x81x", "4"},
      {"5", "xy", "0.1", "p␊q", "⌀"},
  };
  const auto columns = [](const std::vector<std::vector<std::string>>& rows,
                          const std::vector<size_t>& which) {
    std::vector<std::vector<std::string>> picked;
    for (const std::vector<std::string>& row : rows) {
      picked.emplace_back();
      for (size_t k : which) picked.back().push_back(k < row.size() ? row[k] : "(none)");
    }
    return picked;
  };
  const std::vector<std::string> headings = ScreenHeadings(screen);
  ASSERT_GE(headings.size(), 4u) << screen.Dump();
  EXPECT_EQ(std::vector<std::string>(headings.begin(), headings.begin() + 4),
            (std::vector<std::string>{"id", "txt", "r", "a;b"}))
      << screen.Dump();
  EXPECT_EQ(columns(ScreenCells(screen), {0, 1, 2, 3}), columns(expected, {0, 1, 2, 3}))
      << screen.Dump();
  // Numbers right-aligned; the null mark dim.
  EXPECT_EQ(screen.rows[2].rfind("    9007199254740993\xE2\x94\x82", 0), 0u) << screen.Dump();
  const auto dim = [&](int row, const std::string& mark) {
    for (const clientes::e2e::StyledCell& cell : screen.cells[static_cast<size_t>(row)]) {
      if (cell.glyph == mark) return cell.fg == 8;
    }
    return false;
  };
  EXPECT_TRUE(dim(4, "⌀")) << "the null mark is dim";
  EXPECT_FALSE(dim(2, "9")) << "a value is not";
  // The untyped field, beside the one before it: binary data, a text, a number.
  tmux.SendKeys({"End"});
  ASSERT_TRUE(WaitForStatus(tmux, "b: ", &screen)) << screen.Dump();
  // The columns as wide as their values all fit the screen: End scrolls none away.
  const std::vector<std::string> at_end = ScreenHeadings(screen);
  ASSERT_GE(at_end.size(), 3u) << screen.Dump();
  const size_t last = at_end.size() - 1;
  EXPECT_EQ((std::vector<std::string>{at_end[0], at_end[last - 1], at_end[last]}),
            (std::vector<std::string>{"id", "a;b", "b"}))
      << screen.Dump();
  EXPECT_EQ(columns(ScreenCells(screen), {0, last - 1, last}), columns(expected, {0, 3, 4}))
      << screen.Dump();
  EXPECT_NE(screen.rows[5].find("   4"), std::string::npos) << screen.Dump();
  tmux.SendKeys({"Left"});
  // A field named "a;b": its name whole in the status line; its value whole in the box.
  ASSERT_TRUE(WaitForStatus(tmux, "a;b: Text (14)", &screen)) << screen.Dump();
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitForText("a;b (Text (14))", &screen)) << screen.Dump();
  EXPECT_TRUE(screen.Contains("║ 漢字テスト中文 ")) << screen.Dump();
  tmux.SendKeys({"Escape"});
  ASSERT_TRUE(tmux.WaitUntil([](const Snapshot& s) { return !s.Contains("a;b (Text"); }, &screen));
  tmux.SendKeys({"Down", "Down", "Down", "Down", "Enter"});
  ASSERT_TRUE(tmux.WaitForText("║ p ", &screen)) << screen.Dump();
  EXPECT_TRUE(screen.Contains("║ q ")) << "a line feed breaks the line in the box\n"
                                       << screen.Dump();
  tmux.SendKeys({"Escape"});
  ASSERT_TRUE(tmux.WaitUntil([](const Snapshot& s) { return !s.Contains("a;b (Text"); }, &screen));
  tmux.SendKeys({"q"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

// A field of no declared type is "any type", whatever its first value, and shows each value
// as its own kind: a number right-aligned, a real with its point, a text left-aligned with
// its blanks, binary data marked. A text in a NUMERIC field is a text there too.
TEST(TablaValues, AnUntypedFieldShowsEachValueAsItsOwnKind) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  ScratchDir dir;
  const fs::path file = dir / "mix.db";
  RunSql(file,
         "CREATE TABLE m (u, n NUMERIC);"
         "INSERT INTO m VALUES (4, 4), ('4', '4'), ('text', 'text'), (4.0, 4.0), ('4.0', '4.0'),"
         " (' 4', ' 4'), (x'34', x'34');");
  TmuxSession tmux(TablaWith({file.string(), "m"}, dir.path()));
  ASSERT_TRUE(tmux.Started());
  Snapshot screen;
  ASSERT_TRUE(WaitForStatus(tmux, "u: any type", &screen)) << screen.Dump();
  const std::vector<std::string> u = {"    4", "4    ", "text ", "  4.0",
                                      "4.0  ", " 4   ", "x'34'"};
  for (size_t k = 0; k < u.size(); ++k) {
    EXPECT_EQ(screen.rows[2 + k].rfind(u[k] + "│", 0), 0u) << k << "\n" << screen.Dump();
  }
  EXPECT_EQ(screen.rows[4], "text │text") << screen.Dump();
  EXPECT_EQ(screen.rows[5], "  4.0│    4") << screen.Dump();
  tmux.SendKeys({"Right"});
  ASSERT_TRUE(WaitForStatus(tmux, "n: Decimal", &screen)) << screen.Dump();
  tmux.SendKeys({"q"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

// The value box over rows of double-width characters, whose halves its edges cut: closing
// it puts every row back as it was, each character whole, and moving on keeps them so.
// Column a is 39 cells wide, so b's characters start at even columns too: the box (columns
// 1 to 78) cuts the first character of a and the last of b.
TEST(TablaValueBox, ClosingItPutsBackTheCharactersItsEdgesCut) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  ScratchDir dir;
  const fs::path file = dir / "gapw.db";
  RunSql(file,
         "CREATE TABLE g (a TEXT, b TEXT);"
         "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 30) "
         "INSERT INTO g SELECT '漢字テスト中文漢字テスト中文漢字テストA', "
         "'漢字テスト中文漢字テスト中文漢字テスト中' FROM c;");
  TmuxSession tmux(TablaWith({file.string(), "g"}, dir.path()));
  ASSERT_TRUE(tmux.Started());
  Snapshot before, screen;
  ASSERT_TRUE(WaitForStatus(tmux, "a: Memo", &before)) << before.Dump();
  const std::string row =
      "漢字テスト中文漢字テスト中文漢字テストA│漢字テスト中文漢字テスト中文漢字テスト中";
  ASSERT_EQ(before.rows[12], row) << before.Dump();
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitForText("a (Memo)", &screen)) << screen.Dump();
  tmux.SendKeys({"Escape"});
  ASSERT_TRUE(tmux.WaitUntil([](const Snapshot& s) { return !s.Contains("a (Memo)"); }, &screen));
  EXPECT_EQ(screen.rows, before.rows) << screen.Dump();
  tmux.SendKeys({"Down", "Right"});
  ASSERT_TRUE(WaitForStatus(tmux, "record 2  │ b: Memo", &screen)) << screen.Dump();
  for (int r = 2; r < kStatusRow; ++r) EXPECT_EQ(screen.rows[r], row) << screen.Dump();
  tmux.SendKeys({"q"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

// The value box is painted whole, the margins inside its border too: no cell of the table
// under it shows through.
TEST(TablaValueBox, NothingUnderItShowsThrough) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  ScratchDir dir;
  const fs::path file = dir / "gap.db";
  RunSql(file,
         "CREATE TABLE g (a TEXT, b TEXT);"
         "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 30) "
         "INSERT INTO g SELECT 'A' || printf('%.*c', 39, 'Q'), printf('%.*c', 40, 'Z') FROM c;");
  TmuxSession tmux(TablaWith({file.string(), "g"}, dir.path()));
  ASSERT_TRUE(tmux.Started());
  Snapshot screen;
  ASSERT_TRUE(WaitForStatus(tmux, "a: Memo", &screen)) << screen.Dump();
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitForText("a (Memo)", &screen)) << screen.Dump();
  // The box spans columns 1 to 78 of rows 11 to 13; its one line is row 12.
  const std::string value = "A" + std::string(39, 'Q');
  EXPECT_EQ(screen.rows[12], "A║ " + value + std::string(74 - value.size(), ' ') + " ║Z")
      << screen.Dump();
  for (int col : {2, 77}) {
    EXPECT_EQ(screen.cells[12][static_cast<size_t>(col)].bg, 4) << "column " << col;
  }
  tmux.SendKeys({"Escape"});
  ASSERT_TRUE(tmux.WaitUntil([](const Snapshot& s) { return !s.Contains("a (Memo)"); }, &screen));
  tmux.SendKeys({"q"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

// In the value box a null is a dim mark, unlike a text that reads "(null)"; one byte is
// "1 byte".
TEST(TablaValueBox, ANullIsAMarkAndOneByteIsOne) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  ScratchDir dir;
  const fs::path file = dir / "caja.db";
  RunSql(file,
         "CREATE TABLE c (t TEXT, b BLOB);"
         "INSERT INTO c VALUES (NULL, x'04'), ('(null)', x'0405');");
  TmuxSession tmux(TablaWith({file.string(), "c"}, dir.path()));
  ASSERT_TRUE(tmux.Started());
  Snapshot screen;
  ASSERT_TRUE(WaitForStatus(tmux, "t: Memo", &screen)) << screen.Dump();
  // The colour of the first cell showing `glyph` on the row holding `text`.
  const auto foreground = [&](const std::string& text, const std::string& glyph) {
    for (size_t r = 0; r < screen.rows.size(); ++r) {
      if (screen.rows[r].find(text) == std::string::npos) continue;
      for (const clientes::e2e::StyledCell& cell : screen.cells[r]) {
        if (cell.glyph == glyph) return cell.fg;
      }
    }
    return -2;
  };
  const auto box = [&](const std::vector<std::string>& keys, const std::string& title,
                       const std::string& line) {
    tmux.SendKeys(keys);
    const bool shown = tmux.WaitForText(line, &screen) && screen.Contains(title);
    const Snapshot open = screen;
    tmux.SendKeys({"Escape"});
    const bool closed =
        tmux.WaitUntil([&](const Snapshot& s) { return !s.Contains(title); }, &screen);
    screen = open;
    return shown && closed;
  };
  ASSERT_TRUE(box({"Enter"}, "t (Memo)", "║ ⌀ NULL (no value) ")) << screen.Dump();
  EXPECT_EQ(foreground("NULL (no value)", "N"), 8) << "dim, as the cell's mark";
  ASSERT_TRUE(box({"Down", "Enter"}, "t (Memo)", "║ (null) ")) << screen.Dump();
  EXPECT_EQ(foreground("║ (null) ", "n"), 15) << "a text, in the box's own colour";
  ASSERT_TRUE(box({"Up", "Right", "Enter"}, "b (Long Binary)", "║ 1 byte: ")) << screen.Dump();
  ASSERT_TRUE(box({"Down", "Enter"}, "b (Long Binary)", "║ 2 bytes: ")) << screen.Dump();
  tmux.SendKeys({"q"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

// A table's name outside the Basic Multilingual Plane in the list and the status line, as
// the file names it; a refusal is one line whatever the path holds.
TEST(TablaNames, EveryCharacterOfANameShowsAndARefusalIsOneLine) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  ScratchDir dir;
  const fs::path source = dir / "nombres.db", file = dir / "nombres.mdb";
  RunSql(source,
         "CREATE TABLE \"emoji🦀 name\" (id INTEGER, \"ñ;x\" VARCHAR(20));"
         "INSERT INTO \"emoji🦀 name\" VALUES (1, 'a😀b');");
  const std::string command = std::string("'") + CLIENTES_SQLITE_TO_ACCESS + "' '" +
                              source.string() + "' 'emoji🦀 name' '" + file.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  TmuxSession tmux(TablaWith({file.string()}, dir.path()));
  ASSERT_TRUE(tmux.Started());
  Snapshot screen;
  ASSERT_TRUE(tmux.WaitUntil(ShowsList, &screen)) << screen.Dump();
  const std::vector<Listed> listed = ListedTables(screen);
  ASSERT_EQ(listed.size(), 1u) << screen.Dump();
  EXPECT_EQ(listed[0].name, "emoji🦀 name");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(
      tmux.WaitUntil([](const Snapshot& s) { return ShowsTable(s, "emoji🦀 name"); }, &screen))
      << screen.Dump();
  EXPECT_EQ(ScreenHeadings(screen), (std::vector<std::string>{"id", "ñ;x"})) << screen.Dump();
  EXPECT_EQ(ScreenCells(screen), (std::vector<std::vector<std::string>>{{"1", "a😀b"}}))
      << screen.Dump();
  tmux.SendKeys({"q"});
  EXPECT_EQ(tmux.WaitForExit(), 0);

  const Outcome refused = RunTabla({(dir / "no\nsuch.db").string()});
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
  EXPECT_NE(refused.err.find("no?such.db"), std::string::npos) << refused.err;
}

// The demo's own names, found without regard to case as Unicode folds it, in its SQLite and
// its Access form: the engine searches, the text a bound parameter.
TEST(TablaFind, TheDemosNamesAreFoundByUnicodeCase) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  ScratchDir dir;
  for (const char* form : {"", "--access "}) {
    SCOPED_TRACE(*form ? "Access" : "SQLite");
    const fs::path file = dir / (*form ? "taller.accdb" : "taller.db");
    const std::string command = std::string("CLIENTES_SQLITE_TO_ACCESS='") +
                                CLIENTES_SQLITE_TO_ACCESS + "' " + CLIENTES_MAKE_DEMO + " " + form +
                                "100 '" + file.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    TmuxSession tmux(TablaWith({file.string(), "Clientes"}, dir.path()));
    ASSERT_TRUE(tmux.Started());
    Snapshot screen;
    ASSERT_TRUE(WaitForStatus(tmux, "record 1 ", &screen)) << screen.Dump();
    tmux.SendKeys({"Right"});
    ASSERT_TRUE(WaitForStatus(tmux, "Nombre:", &screen)) << screen.Dump();
    const auto find = [&](const std::string& text, const std::string& status) {
      tmux.SendKeys({"/"});
      if (!WaitForStatus(tmux, "Find in Nombre:", &screen)) return false;
      tmux.SendText(text);
      tmux.SendKeys({"Enter"});
      return WaitForStatus(tmux, status, &screen);
    };
    EXPECT_TRUE(find("álvarez", "record 10 ")) << screen.Dump();
    EXPECT_TRUE(screen.Contains("Nuria Álvarez")) << screen.Dump();
    EXPECT_TRUE(find("MUÑOZ", "record 15 ")) << screen.Dump();
    EXPECT_TRUE(find("alvarez", "\"alvarez\" not found below")) << screen.Dump();
    EXPECT_TRUE(find("'%_", "\"'%_\" not found below")) << screen.Dump();
    tmux.SendKeys({"q"});
    EXPECT_EQ(tmux.WaitForExit(), 0);
  }
}

// Find looks for the text a cell shows, not the engine's own text of the value: a real in
// its shortest form (SQLite writes 5e-324 "4.94065645841247e-324"), and on the demo, in its
// SQLite and its Access form, a Yes/No as T or F and a currency with its two decimals.
TEST(TablaFind, FindsTheTextTheCellShows) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  ScratchDir dir;
  Snapshot screen;
  const auto find = [&](TmuxSession& tmux, const std::string& field, const std::string& text,
                        const std::string& status) {
    tmux.SendKeys({"/"});
    if (!WaitForStatus(tmux, "Find in " + field + ":", &screen)) return false;
    tmux.SendText(text);
    tmux.SendKeys({"Enter"});
    return WaitForStatus(tmux, status, &screen);
  };
  const fs::path reals = dir / "reales.db";
  RunSql(reals,
         "CREATE TABLE r (id INTEGER PRIMARY KEY, x REAL);"
         "INSERT INTO r VALUES (1, 0.5), (2, 5e-324), (3, 1e300), (4, 1e-20), (5, 0.000025);");
  {
    TmuxSession tmux(TablaWith({reals.string(), "r"}, dir.path()));
    ASSERT_TRUE(tmux.Started());
    ASSERT_TRUE(WaitForStatus(tmux, "record 1 ", &screen)) << screen.Dump();
    tmux.SendKeys({"Right"});
    ASSERT_TRUE(WaitForStatus(tmux, "x: Double", &screen)) << screen.Dump();
    EXPECT_TRUE(find(tmux, "x", "5e-324", "record 2 ")) << screen.Dump();
    EXPECT_TRUE(find(tmux, "x", "1e+300", "record 3 ")) << screen.Dump();
    EXPECT_TRUE(find(tmux, "x", "1e-20", "record 4 ")) << screen.Dump();
    EXPECT_TRUE(find(tmux, "x", "0.000025", "record 5 ")) << screen.Dump();
    EXPECT_TRUE(find(tmux, "x", "2.5e-05", "\"2.5e-05\" not found below")) << screen.Dump();
    // Found near the end, the record shows below those before it, as Ctrl+End shows it.
    EXPECT_EQ(screen.rows[6], " 5│0.000025") << screen.Dump();
    tmux.SendKeys({"q"});
    EXPECT_EQ(tmux.WaitForExit(), 0);
  }
  for (const char* form : {"", "--access "}) {
    SCOPED_TRACE(*form ? "Access" : "SQLite");
    const fs::path file = dir / (*form ? "taller.accdb" : "taller.db");
    const std::string command = std::string("CLIENTES_SQLITE_TO_ACCESS='") +
                                CLIENTES_SQLITE_TO_ACCESS + "' " + CLIENTES_MAKE_DEMO + " " + form +
                                "100 '" + file.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    TmuxSession tmux(TablaWith({file.string(), "Clientes"}, dir.path()));
    ASSERT_TRUE(tmux.Started());
    ASSERT_TRUE(WaitForStatus(tmux, "record 1 ", &screen)) << screen.Dump();
    tmux.SendKeys({"Right", "Right", "Right", "Right", "Right", "Right"});
    ASSERT_TRUE(WaitForStatus(tmux, "Activo: Yes/No", &screen)) << screen.Dump();
    EXPECT_TRUE(find(tmux, "Activo", "F", "record 7 ")) << screen.Dump();
    EXPECT_TRUE(find(tmux, "Activo", "T", "record 8 ")) << screen.Dump();
    tmux.SendKeys({"Left"});
    ASSERT_TRUE(WaitForStatus(tmux, "Saldo: Currency", &screen)) << screen.Dump();
    EXPECT_TRUE(find(tmux, "Saldo", "190.70", "record 10 ")) << screen.Dump();
    EXPECT_TRUE(screen.Contains("190.70")) << screen.Dump();
    tmux.SendKeys({"q"});
    EXPECT_EQ(tmux.WaitForExit(), 0);
  }
}

TEST(TablaCommandLine, HelpVersionAndEachWrongArgumentEndBeforeTheScreenIsTaken) {
  const Outcome help = RunTabla({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("Usage: tabla FILE [TABLE]"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("Ctrl+End"), std::string::npos);
  const Outcome version = RunTabla({"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out.rfind("tabla ", 0), 0u) << version.out;

  ScratchDir dir;
  RunSql(dir / "ok.db", "CREATE TABLE t (x);");
  clientes::testing::WriteFileBytes(dir / "notes.txt", "just some text, not a database\n");
  clientes::testing::WriteFileBytes(dir / "empty.db", "");
  struct Case {
    std::vector<std::string> arguments;
    const char* line_part;
  };
  const Case cases[] = {
      {{}, "no file given"},
      {{"-z"}, "unknown option -z"},
      {{"a", "b", "c"}, "too many arguments"},
      {{(dir / "missing.db").string()}, "does not exist"},
      {{dir.path().string()}, "is not a file"},
      {{(dir / "notes.txt").string()}, "not a database"},
      {{(dir / "empty.db").string()}, "is empty"},
      {{(dir / "ok.db").string(), "nothere"}, "no table or view named nothere"},
      {{(AccessFolder() / "jet4-test.mdb").string(), "Table9"}, "no table or view named Table9"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = RunTabla(c.arguments);
    EXPECT_EQ(outcome.exit_code, 2) << c.line_part << ": " << outcome.err;
    EXPECT_EQ(outcome.err.rfind("tabla: ", 0), 0u) << outcome.err;
    EXPECT_NE(outcome.err.find(c.line_part), std::string::npos) << outcome.err;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    EXPECT_EQ(outcome.out, "") << "nothing drawn";
  }
}

// PostgreSQL's client library is loaded when a server is named: one without its functions
// (an old one, say) is named in the line tabla ends with, as a server it cannot reach is.
TEST(TablaCommandLine, AClientLibraryLackingLibpqsFunctionsIsNamedWhenAServerIs) {
  const auto run = clientes::e2e::RunProgram(
      {TABLA_BINARY, "postgresql://nobody@/nada?host=/nonexistent"},
      clientes::e2e::EnvironmentWith({std::string("LD_LIBRARY_PATH=") + TABLA_FAKE_LIBPQ_DIR}));
  EXPECT_EQ(run.exit_code, 2) << run.err;
  EXPECT_NE(run.err.find("libpq.so.5 is too old: it has no PQcancel"), std::string::npos)
      << run.err;
  EXPECT_EQ(run.out, "") << "nothing drawn";
  // A file needs no libpq at all.
  ScratchDir dir;
  RunSql(dir / "ok.db", "CREATE TABLE t (x); INSERT INTO t VALUES (1);");
  const auto csv = clientes::e2e::RunProgram(
      {TABLA_BINARY, "--csv", (dir / "ok.db").string(), "t"},
      clientes::e2e::EnvironmentWith({std::string("LD_LIBRARY_PATH=") + TABLA_FAKE_LIBPQ_DIR}));
  EXPECT_EQ(csv.exit_code, 0) << csv.err;
  EXPECT_EQ(csv.out, "x\r\n1\r\n");
}

// The list counts the fields each table opens with, generated ones included, and leaves out
// the shadow tables of virtual tables (an FTS5 table's docs_data, docs_idx, docs_content,
// docs_docsize, docs_config).
TEST(TablaSqlite, TheListCountsWhatOpensAndLeavesOutShadowTables) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  ScratchDir dir;
  const fs::path file = dir / "virtual.db";
  RunSql(file,
         "CREATE TABLE g (a, b, c AS (a + b), d AS (a * b) STORED); INSERT INTO g VALUES (2, 3);"
         "CREATE VIRTUAL TABLE docs USING fts5(title, body);"
         "INSERT INTO docs VALUES ('x', 'y');");
  TmuxSession tmux(TablaWith({file.string()}, dir.path()));
  ASSERT_TRUE(tmux.Started());
  Snapshot screen;
  ASSERT_TRUE(tmux.WaitUntil(ShowsList, &screen)) << screen.Dump();
  const std::vector<Listed> listed = ListedTables(screen);
  ASSERT_EQ(listed.size(), 2u) << screen.Dump();
  EXPECT_EQ(listed[0].name, "g");
  EXPECT_EQ(listed[0].fields, "4") << screen.Dump();
  EXPECT_EQ(listed[1].name, "docs");
  EXPECT_EQ(listed[1].fields, "2") << screen.Dump();
  EXPECT_FALSE(screen.Contains("docs_")) << screen.Dump();
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(WaitForStatus(tmux, "record 1 ", &screen)) << screen.Dump();
  EXPECT_EQ(ScreenHeadings(screen).size(), 4u) << screen.Dump();
  tmux.SendKeys({"q"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

// What may stand under the name TABLA_LOG gives: after a run that reports an error (a view
// that cannot be opened, a box, and the session goes on) it is still what it was. A device
// or a FIFO gets the report as it stands; anything else is refused with one line on the
// error output after the end, and no report.
class TablaLogUnderAName : public ::testing::TestWithParam<clientes::testing::StandingCase> {};

TEST_P(TablaLogUnderAName, IsStillWhatItWasAfterTheRun) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  ScratchDir dir;
  const fs::path file = dir / "roto.db";
  RunSql(file, "CREATE TABLE b (x); CREATE VIEW rota AS SELECT * FROM b; DROP TABLE b;");
  const fs::path log = dir / "informe.txt";
  std::string why;
  if (!clientes::testing::MakeStanding(GetParam().kind, log, &why)) GTEST_SKIP() << why;
  const std::string before = clientes::testing::Fingerprint(log);
  std::optional<clientes::testing::FifoDrain> fifo;
  if (GetParam().kind == clientes::testing::Standing::kFifo) fifo.emplace(log);
  if (GetParam().kind == clientes::testing::Standing::kLinkToFifo) {
    fifo.emplace(log.string() + ".target");
  }
  TmuxOptions options = TablaWith({file.string(), "rota"}, dir.path());
  options.environment.push_back({"TABLA_LOG", log.string()});
  options.stderr_file = dir / "stderr.txt";
  TmuxSession tmux(options);
  ASSERT_TRUE(tmux.Started());
  Snapshot screen;
  ASSERT_TRUE(tmux.WaitForText("The table rota cannot be opened", &screen)) << screen.Dump();
  tmux.SendKeys({"Escape"});
  ASSERT_TRUE(tmux.WaitUntil(ShowsList, &screen)) << screen.Dump();
  tmux.SendKeys({"q"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
  EXPECT_EQ(clientes::testing::Fingerprint(log), before);
  EXPECT_FALSE(fs::exists(dir / "error.log"));
  const std::string err = clientes::testing::ReadFileBytes(dir / "stderr.txt");
  if (GetParam().written_in_place) {
    EXPECT_EQ(err.find("was not written"), std::string::npos) << err;
    if (fifo) {
      EXPECT_NE(fifo->Received().find(" Quavelin Error Log "), std::string::npos);
    }
  } else {
    EXPECT_NE(err.find("The report of the error was not written to \"" + log.string() +
                       "\": " + GetParam().refusal + "."),
              std::string::npos)
        << err;
  }
}

INSTANTIATE_TEST_SUITE_P(TablaFiles, TablaLogUnderAName,
                         ::testing::ValuesIn(clientes::testing::kStandingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A record of a real Access file lost from its page while the table's definition still
// counts it (one changed bit). In a table of 80 records the first screen's read stops short
// of the end and shows its records; a read that reaches the end (Ctrl+End) and a search that
// finds nothing are the fault of a damaged file, never a last record one short or a "not
// found" over a record left out. In a table whose first read reaches its end, the fault
// comes at once. Either is the table's fault, in a box, and the session goes on.
TEST(TablaAccessDamage, ARecordLostFromItsPageIsTheAlertOnceAReadReachesTheEnd) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  ScratchDir dir;
  const fs::path emoticons = dir / "emoticons.accdb";
  std::string bytes = clientes::testing::ReadFileBytes(AccessFolder() / "ace2010-emoticons.accdb");
  constexpr std::string_view kEyes("a\x00\x3d\xd8\x44\xde\x61\x00", 8);  // "a🙄a", UTF-16
  clientes::testing::DropAccessRecordHolding(bytes, kEyes);
  clientes::testing::WriteFileBytes(emoticons, bytes);
  const fs::path small = dir / "small.mdb";
  bytes = clientes::testing::ReadFileBytes(AccessFolder() / "jet4-unicode-compressed.mdb");
  clientes::testing::DropAccessRecordHolding(bytes, "only ascii chars");
  clientes::testing::WriteFileBytes(small, bytes);
  struct Case {
    const char* name;
    fs::path file;
    std::string table;
    std::vector<std::string> keys;  // after the first screen; none: the alert comes at once
  };
  const Case cases[] = {
      {"Ctrl+End", emoticons, "data", {"C-End"}},
      {"a failed find", emoticons, "data", {"Right", "/", "nowhere", "Enter"}},
      {"a table read whole at once", small, "Table", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TmuxSession tmux(TablaWith({c.file.string(), c.table}, dir.path()));
    ASSERT_TRUE(tmux.Started());
    Snapshot screen;
    if (!c.keys.empty()) {
      ASSERT_TRUE(WaitForStatus(tmux, "record 1 ", &screen)) << screen.Dump();
      for (const std::string& key : c.keys) {
        if (key == "nowhere") {
          ASSERT_TRUE(WaitForStatus(tmux, "Find in data:", &screen)) << screen.Dump();
          tmux.SendText(key);
        } else {
          tmux.SendKeys({key});
        }
      }
    }
    ASSERT_TRUE(tmux.WaitForText("Esc closes this box", &screen)) << screen.Dump();
    const std::string box = BoxText(screen);
    EXPECT_TRUE(box.find("damaged and") != std::string::npos &&
                box.find("cannot be read") != std::string::npos)
        << screen.Dump();
    tmux.SendKeys({"Escape"});
    ASSERT_TRUE(tmux.WaitUntil([](const Snapshot& s) { return !s.Contains("Esc closes this box"); },
                               &screen))
        << screen.Dump();
    tmux.SendKeys({"q"});
    EXPECT_EQ(tmux.WaitForExit(), 0);
  }
}

}  // namespace
}  // namespace clientes::tabla::e2e

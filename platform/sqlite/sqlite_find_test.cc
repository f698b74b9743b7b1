// Searching an SQLite result for a field that shows a text, on every shape of result, and the
// catalogue of tables and views.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/data/record_window.h"
#include "platform/sqlite/sqlite_engine.h"
#include "testing/files/files_for_test.h"

namespace clientes::testing {
namespace {

// A table of 1,000 records whose name field holds "n" and the number, with a word every
// 100th, shown in every shape: by row id, by primary key, through a plain view (by the
// table's key) and through a view that sorts (in its own order).
class FindInShapes : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    path_ = dir_ / "t.db";
    std::string sql =
        "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, n INTEGER);"
        "CREATE TABLE k (id INTEGER, name TEXT, n INTEGER, PRIMARY KEY (id)) WITHOUT ROWID;"
        "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 1000) "
        "INSERT INTO t SELECT i * 3, 'n' || i || CASE WHEN i % 100 = 0 THEN ' Mark' ELSE '' "
        "END, i FROM c;"
        "INSERT INTO k SELECT * FROM t;"
        "CREATE VIEW plain AS SELECT id, name, n FROM t;"
        "CREATE VIEW sorted AS SELECT * FROM t ORDER BY n;";
    RunSql(path_, sql);
    db_ = OpenSqliteDatabase(path_);
    result_ = db_->Query(std::string("SELECT * FROM ") + GetParam());
  }

  ScratchDir dir_;
  std::filesystem::path path_;
  std::unique_ptr<Database> db_;
  std::unique_ptr<ResultSet> result_;
};

TEST_P(FindInShapes, TheEngineFindsTheNearestRowAndCountsTheSteps) {
  std::optional<FoundRow> first = result_->FindRow({.column = 1, .text = "mark"});
  ASSERT_TRUE(first);
  EXPECT_EQ(first->steps, 100);
  std::optional<FoundRow> next =
      result_->FindRow({.from = &first->key, .include_from = false, .column = 1, .text = "MARK"});
  ASSERT_TRUE(next);
  EXPECT_EQ(next->steps, 100);
  std::optional<FoundRow> same =
      result_->FindRow({.from = &next->key, .include_from = true, .column = 1, .text = "Mark"});
  ASSERT_TRUE(same);
  EXPECT_EQ(same->key, next->key);
  EXPECT_EQ(same->steps, 0);
  std::optional<FoundRow> back = result_->FindRow(
      {.direction = Direction::kBackward, .from = &next->key, .column = 1, .text = "mark"});
  ASSERT_TRUE(back);
  EXPECT_EQ(back->key, first->key);
  EXPECT_EQ(back->steps, 100);
  std::optional<FoundRow> last =
      result_->FindRow({.direction = Direction::kBackward, .column = 1, .text = "n99"});
  ASSERT_TRUE(last);
  EXPECT_EQ(last->steps, 2);  // n999 is the second from the end
  // A number is searched by its text; a text that is nowhere finds nothing.
  std::optional<FoundRow> number = result_->FindRow({.column = 2, .text = "77"});
  ASSERT_TRUE(number);
  EXPECT_EQ(number->steps, 77);
  EXPECT_FALSE(result_->FindRow({.column = 1, .text = "nowhere"}));
  EXPECT_FALSE(result_->FindRow({.column = 1, .text = "%"}));
}

TEST_P(FindInShapes, TheWindowLandsOnTheRecordFoundWithItsOrdinal) {
  RecordWindow window(std::move(result_), 0);
  ASSERT_TRUE(window.Find(1, "mark", Direction::kForward, true));
  EXPECT_EQ(window.Ordinal(), 100);
  window.Move(-1);
  EXPECT_EQ(window.Ordinal(), 99);
  ASSERT_TRUE(window.Find(1, "mark", Direction::kForward, false));
  EXPECT_EQ(window.Ordinal(), 100);
  ASSERT_TRUE(window.Find(1, "mark", Direction::kForward, false));
  EXPECT_EQ(window.Ordinal(), 200);
  EXPECT_EQ(std::get<std::string>(window.Value(1, 0)), "n200 Mark");
  ASSERT_TRUE(window.Find(1, "mark", Direction::kBackward, false));
  EXPECT_EQ(window.Ordinal(), 100);
  // None before: before the first record, and the way back reads what the window holds.
  EXPECT_FALSE(window.Find(1, "mark", Direction::kBackward, false));
  EXPECT_TRUE(window.Bof());
  ASSERT_TRUE(window.MoveTo(100));
  EXPECT_EQ(std::get<std::string>(window.Value(1, 0)), "n100 Mark");
  ASSERT_TRUE(window.MoveLast());
  EXPECT_FALSE(window.Find(1, "mark", Direction::kForward, false));
  EXPECT_TRUE(window.Eof());
}

INSTANTIATE_TEST_SUITE_P(Shapes, FindInShapes, ::testing::Values("t", "k", "plain", "sorted"));

// Letters are found without regard to case as Unicode folds it, in every shape of result
// (the engine's own search and the search through the rows alike); the text is taken as it
// stands, "%" and "_" included, and accents count.
class FindByUnicodeCase : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    path_ = dir_ / "u.db";
    RunSql(path_,
           "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT);"
           "INSERT INTO t VALUES (1, 'Ana'), (2, x'C391414E4455'), (3, 'Nuria Álvarez'), "
           "(4, 'Raúl Muñoz'), (5, 'Ñandú'), (6, 'Straße'), (7, 'Jose' || char(769)), "
           "(8, '50%_a'), (9, 'ΣΊΣΥΦΟΣ'), (10, NULL);"
           "CREATE TABLE k (id INTEGER PRIMARY KEY, name TEXT) WITHOUT ROWID;"
           "INSERT INTO k SELECT * FROM t;"
           "CREATE VIEW plain AS SELECT id, name FROM t;"
           "CREATE VIEW sorted AS SELECT * FROM t ORDER BY id;");
    db_ = OpenSqliteDatabase(path_);
  }
  ScratchDir dir_;
  std::filesystem::path path_;
  std::unique_ptr<Database> db_;
};

TEST_P(FindByUnicodeCase, FindsEveryLetterWhateverItsCase) {
  struct Case {
    const char* text;
    int found;  // the record's id; 0: none
  };
  const Case cases[] = {
      {"álvarez", 3}, {"MUÑOZ", 4},   {"ñandú", 5}, {"STRASSE", 6}, {"JOSÉ", 7}, {"%_A", 8},
      {"σίσυφος", 9}, {"alvarez", 0}, {"%", 8},     {"_", 8},       {"\\", 0},   {"ÑANDU", 0},
  };
  for (const Case& c : cases) {
    RecordWindow window(db_->Query(std::string("SELECT * FROM ") + GetParam()), 0);
    const bool found = window.Find(1, c.text, Direction::kForward, true);
    EXPECT_EQ(found, c.found != 0) << c.text;
    if (found) {
      EXPECT_EQ(std::get<int32_t>(window.Value(0, 0)), c.found) << c.text;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, FindByUnicodeCase, ::testing::Values("t", "k", "plain", "sorted"));

TEST(TableList, AnSqliteFileListsItsTablesAndViewsInSchemaOrder) {
  ScratchDir dir;
  RunSql(dir / "t.db",
         "CREATE TABLE b (x, y); CREATE VIEW v AS SELECT x FROM b;"
         "CREATE TABLE a (id INTEGER PRIMARY KEY AUTOINCREMENT, p, q, r);"
         "CREATE INDEX ai ON a (p); CREATE VIEW broken AS SELECT * FROM b; DROP TABLE b;"
         "CREATE TABLE \"Año\" (z);");
  const std::vector<TableEntry> tables = OpenSqliteDatabase(dir / "t.db")->Tables();
  ASSERT_EQ(tables.size(), 4u);  // sqlite_sequence is SQLite's own
  EXPECT_EQ(tables[0].name, "v");
  EXPECT_TRUE(tables[0].view);
  EXPECT_EQ(tables[0].field_count, 0u);  // its table is gone
  EXPECT_EQ(tables[1].name, "a");
  EXPECT_FALSE(tables[1].view);
  EXPECT_EQ(tables[1].field_count, 4u);
  EXPECT_EQ(tables[2].name, "broken");
  EXPECT_EQ(tables[3].name, "Año");
  EXPECT_EQ(tables[3].field_count, 1u);
  for (const TableEntry& table : tables) EXPECT_FALSE(table.stated_rows) << table.name;
}

// Each table is listed with the fields it opens with, generated ones included, and the
// shadow tables of virtual tables (FTS5's, R*Tree's) are not listed: they are the virtual
// table's own storage.
TEST(TableList, FieldsAsTheTableOpensAndNoShadowTables) {
  ScratchDir dir;
  RunSql(dir / "t.db",
         "CREATE TABLE g (a, b, c AS (a + b), d AS (a * b) STORED);"
         "CREATE VIRTUAL TABLE docs USING fts5(title, body);"
         "INSERT INTO docs VALUES ('x', 'y');"
         "CREATE VIEW vg AS SELECT * FROM g;"
         "CREATE VIRTUAL TABLE r USING rtree(id, x0, x1);"
         "CREATE TABLE docs_notes (n);");
  const std::unique_ptr<Database> database = OpenSqliteDatabase(dir / "t.db");
  std::vector<std::pair<std::string, size_t>> listed;
  for (const TableEntry& table : database->Tables()) {
    listed.emplace_back(table.name, table.field_count);
    EXPECT_EQ(database->Query("SELECT * FROM \"" + table.name + "\"")->Columns().size(),
              table.field_count)
        << table.name;
  }
  const std::vector<std::pair<std::string, size_t>> expected = {
      {"g", 4}, {"docs", 2}, {"vg", 4}, {"r", 3}, {"docs_notes", 1}};
  EXPECT_EQ(listed, expected);
}

}  // namespace
}  // namespace clientes::testing

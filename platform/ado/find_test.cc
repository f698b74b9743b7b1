// Searching a result for a field that shows a text, the catalogue of tables and views, and
// the automation members over them (Find, OpenSchema, GetChunk, ActualSize), on every shape
// of SQLite result and on real Access files.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/ado/dispatch_for_test.h"
#include "platform/ado/files_for_test.h"
#include "platform/ado/find_criteria.h"
#include "platform/ado/find_text.h"
#include "platform/ado/open_database.h"
#include "platform/ado/record_window.h"
#include "platform/com/text_conversion.h"

namespace clientes::testing {
namespace {

using namespace com;

TEST(FindText, AFieldShowsATextItsOwnTextHolds) {
  EXPECT_TRUE(HoldsText("Peña Nieto", "PEñA"));  // ñ is itself, E is e
  EXPECT_TRUE(HoldsText("Peña Nieto", "ña n"));
  EXPECT_FALSE(HoldsText("Peña Nieto",
                         "PEÑA "
                         "X"));
  EXPECT_FALSE(HoldsText("PEÑA", "peña"));  // only A to Z without regard to case
  EXPECT_EQ(OwnText(FieldValue(int32_t{-42})), "-42");
  EXPECT_EQ(OwnText(FieldValue(444.555)), "444.555");
  EXPECT_EQ(OwnText(FieldValue(Currency{35000})), "3.5");
  EXPECT_EQ(OwnText(FieldValue(DateTime{27293.0})), "1974-09-21");
  EXPECT_EQ(OwnText(FieldValue(DateTime{27293.5})), "1974-09-21 12:00:00");
  EXPECT_EQ(OwnText(FieldValue(Decimal{0, 12345, 2, true})), "-123.45");
  EXPECT_EQ(OwnText(FieldValue(std::monostate{})), std::nullopt);
  EXPECT_EQ(OwnText(FieldValue(Bytes{1, 2})), std::nullopt);
  EXPECT_EQ(HoldsTextPattern("50%_a\\"), "%50\\%\\_a\\\\%");
}

TEST(FindCriteria, OnlyTheContainsFormIsUnderstood) {
  struct Case {
    const char* criteria;
    const char* field;  // nullptr: refused
    const char* text;
  };
  const Case cases[] = {
      {"Name LIKE '*ab*'", "Name", "ab"},
      {"  [Last name] like '%O''Brien%' ", "Last name", "O'Brien"},
      {"Name LIKE '*a*b*'", "Name", "a*b"},
      {"Name LIKE 'ab*'", nullptr, nullptr},
      {"Name LIKE '**'", nullptr, nullptr},
      {"Name = 'ab'", nullptr, nullptr},
      {"Name LIKE '*ab*' AND x", nullptr, nullptr},
      {"[Name LIKE '*ab*'", nullptr, nullptr},
      // Any name in brackets, a "]" in it doubled.
      {"[[brackets]]] LIKE '*x*'", "[brackets]", "x"},
      {"[a]] b] LIKE '*x*'", "a] b", "x"},
      {"[[f]] g] LIKE '*x*'", "[f] g", "x"},
      {"[it's \"q\"] LIKE '*x*'", "it's \"q\"", "x"},
      {"[a]]] b] LIKE '*x*'", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<FindCriteria> parsed = ParseFindCriteria(c.criteria);
    if (c.field == nullptr) {
      EXPECT_FALSE(parsed) << c.criteria;
      continue;
    }
    ASSERT_TRUE(parsed) << c.criteria;
    EXPECT_EQ(parsed->field, c.field);
    EXPECT_EQ(parsed->text, c.text);
  }
}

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
    db_ = OpenDatabase(path_);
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

TEST(TableList, AnSqliteFileListsItsTablesAndViewsInSchemaOrder) {
  ScratchDir dir;
  RunSql(dir / "t.db",
         "CREATE TABLE b (x, y); CREATE VIEW v AS SELECT x FROM b;"
         "CREATE TABLE a (id INTEGER PRIMARY KEY AUTOINCREMENT, p, q, r);"
         "CREATE INDEX ai ON a (p); CREATE VIEW broken AS SELECT * FROM b; DROP TABLE b;"
         "CREATE TABLE \"Año\" (z);");
  const std::vector<TableEntry> tables = OpenDatabase(dir / "t.db")->Tables();
  ASSERT_EQ(tables.size(), 4u);  // sqlite_sequence is SQLite's own
  EXPECT_EQ(tables[0].name, "v");
  EXPECT_TRUE(tables[0].view);
  EXPECT_EQ(tables[0].field_count, 0u);  // its table is gone
  EXPECT_EQ(tables[0].fault, "no such table: main.b");
  EXPECT_EQ(tables[1].name, "a");
  EXPECT_FALSE(tables[1].view);
  EXPECT_EQ(tables[1].field_count, 4u);
  EXPECT_EQ(tables[2].name, "broken");
  EXPECT_EQ(tables[2].fault, "no such table: main.b");
  EXPECT_EQ(tables[1].fault, "") << "a table can always be run";
  EXPECT_EQ(tables[3].name, "Año");
  EXPECT_EQ(tables[3].field_count, 1u);
  for (const TableEntry& table : tables) EXPECT_FALSE(table.stated_rows) << table.name;
}

// The names mdb-tables lists, in its order.
std::vector<std::string> MdbTables(const std::filesystem::path& file) {
  std::vector<std::string> names;
  FILE* pipe = popen(("mdb-tables -1 '" + file.string() + "'").c_str(), "r");
  if (pipe == nullptr) return names;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string name = line;
    while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.pop_back();
    if (!name.empty()) names.push_back(name);
  }
  pclose(pipe);
  return names;
}

TEST(TableList, AnAccessFileListsWhatMdbTablesListsWithFieldsAndStatedRows) {
  const std::filesystem::path folder = AccessFixtures();
  for (const char* name : {"jet3-test.mdb", "jet4-test.mdb", "ace2010-test.accdb",
                           "jet4-deleted-column.mdb", "ace2010-emoticons.accdb"}) {
    const std::vector<TableEntry> tables = OpenDatabase(folder / name)->Tables();
    std::vector<std::string> names;
    for (const TableEntry& table : tables) names.push_back(table.name);
    EXPECT_EQ(names, MdbTables(folder / name)) << name;
    for (const TableEntry& table : tables) {
      EXPECT_GT(table.field_count, 0u) << name << " " << table.name;
      EXPECT_TRUE(table.stated_rows) << name << " " << table.name;
    }
  }
  const std::vector<TableEntry> jet4 = OpenDatabase(folder / "jet4-test.mdb")->Tables();
  EXPECT_EQ(jet4[0].field_count, 9u);
  EXPECT_EQ(jet4[0].stated_rows, 2);
}

TEST(AccessFind, TheReaderFindsARecordByAnyCharacterAndCountsTheSteps) {
  const std::filesystem::path folder = AccessFixtures();
  RecordWindow window(
      OpenDatabase(folder / "jet4-unicode-compressed.mdb")->Query("SELECT * FROM [Table]"), 0);
  ASSERT_TRUE(window.Find(1, "\xD0\x9C\xD0\xB8", Direction::kForward, true));  // "Ми"
  EXPECT_EQ(window.Ordinal(), 3);
  EXPECT_EQ(std::get<int32_t>(window.Value(0, 0)), 3);
  ASSERT_TRUE(window.Find(1, "ML", Direction::kForward, false));  // "ümlaut", any case
  EXPECT_EQ(window.Ordinal(), 7);
  ASSERT_TRUE(window.Find(0, "2", Direction::kBackward, false));
  EXPECT_EQ(window.Ordinal(), 2);
  EXPECT_FALSE(window.Find(1, "nowhere", Direction::kForward, false));
  EXPECT_TRUE(window.Eof());
}

class Automation : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (dir_ / "t.db").string();
    RunSql(path_,
           "CREATE TABLE people (id INTEGER PRIMARY KEY, name TEXT, note TEXT, data BLOB);"
           "INSERT INTO people VALUES (1, 'Ana', 'short', x'00ff10'), (2, 'Peña', "
           "printf('%.300c', 'x'), NULL), (3, 'Luis', NULL, NULL);"
           "CREATE VIEW names AS SELECT name FROM people;");
  }
  ScratchDir dir_;
  std::string path_;
};

TEST_F(Automation, OpenSchemaGivesTheTablesAndViewsAsARecordSet) {
  ComPtr<IDispatch> connection = Create("adodb.connection");
  ASSERT_EQ(Send(connection.Get(), "Open", {Str(ConnectionStringFor(path_))}).hr, S_OK);
  Outcome schema = Send(connection.Get(), "OpenSchema", {I4(20)});
  ASSERT_EQ(schema.hr, S_OK) << schema.description;
  ComPtr<IDispatch> tables = schema.Object();
  EXPECT_EQ(Send(tables.Get(), "RecordCount").Int(), 2);
  const auto field = [&](const char* name) {
    Outcome f = Send(tables.Get(), "Fields", {Str(std::string_view(name))});
    return VariantText(Send(f.Object().Get(), "Value").value);
  };
  EXPECT_EQ(field("TABLE_NAME"), "BSTR people");
  EXPECT_EQ(field("TABLE_TYPE"), "BSTR TABLE");
  EXPECT_EQ(field("FIELD_COUNT"), "I4 4");
  EXPECT_EQ(field("ROW_COUNT"), "NULL");
  ASSERT_EQ(Send(tables.Get(), "MoveNext").hr, S_OK);
  EXPECT_EQ(field("TABLE_NAME"), "BSTR names");
  EXPECT_EQ(field("TABLE_TYPE"), "BSTR VIEW");
  EXPECT_EQ(field("FIELD_COUNT"), "I4 1");
  EXPECT_NE(Send(connection.Get(), "OpenSchema", {I4(4)}).hr, S_OK);
}

TEST_F(Automation, FindMovesToTheRecordOrPastTheEnd) {
  OpenRecordset rs = OpenQuery(ConnectionStringFor(path_), "SELECT * FROM people");
  IDispatch* set = rs.recordset.Get();
  ASSERT_EQ(Send(set, "Find", {Str(std::string_view("name LIKE '*ñ*'"))}).hr, S_OK);
  EXPECT_EQ(Send(set, "AbsolutePosition").Int(), 2);
  // From the current record on, it is found again; passing over it, not.
  ASSERT_EQ(Send(set, "Find", {Str(std::string_view("[name] LIKE '*PE*'")), I4(0)}).hr, S_OK);
  EXPECT_EQ(Send(set, "AbsolutePosition").Int(), 2);
  ASSERT_EQ(Send(set, "Find", {Str(std::string_view("name LIKE '*a*'")), I4(1), I4(-1)}).hr, S_OK);
  EXPECT_EQ(Send(set, "AbsolutePosition").Int(), 1);
  ASSERT_EQ(Send(set, "Find", {Str(std::string_view("name LIKE '*zz*'")), I4(1)}).hr, S_OK);
  EXPECT_TRUE(Send(set, "EOF").Bool());
  ASSERT_EQ(Put(set, "AbsolutePosition", I4(1)).hr, S_OK);
  ASSERT_EQ(Send(set, "Find", {Str(std::string_view("name LIKE '*n*'")), I4(0), I4(1), I4(2)}).hr,
            S_OK);
  EXPECT_TRUE(Send(set, "EOF").Bool());  // from the last record, which does not hold it
  const Outcome bad = Send(set, "Find", {Str(std::string_view("name = 'x'"))});
  EXPECT_EQ(bad.hr, DISP_E_EXCEPTION);
  EXPECT_NE(bad.description.find("LIKE"), std::string::npos) << bad.description;
  EXPECT_EQ(Send(set, "Find", {Str(std::string_view("nobody LIKE '*x*'"))}).hr, DISP_E_EXCEPTION);
}

TEST_F(Automation, GetChunkAndActualSizeReadPastTheDeliveredLength) {
  OpenRecordset rs = OpenQuery(ConnectionStringFor(path_), "SELECT * FROM people");
  IDispatch* set = rs.recordset.Get();
  ASSERT_EQ(Send(set, "Move", {I4(1)}).hr, S_OK);
  Outcome note = Send(set, "Fields", {I4(2)});
  ComPtr<IDispatch> field = note.Object();
  EXPECT_EQ(Send(field.Get(), "ActualSize").Int(), 300);
  const Outcome chunk = Invoke(field.Get(), "GetChunk", DISPATCH_METHOD, {I4(1000)});
  ASSERT_EQ(chunk.hr, S_OK);
  EXPECT_EQ(chunk.Text().size(), 300u);
  EXPECT_EQ(Invoke(field.Get(), "GetChunk", DISPATCH_METHOD, {I4(10)}).Text().size(), 10u);
  ASSERT_EQ(Send(set, "MoveFirst").hr, S_OK);
  Outcome data = Send(set, "Fields", {I4(3)});
  EXPECT_EQ(Send(data.Object().Get(), "ActualSize").Int(), 3);
  ASSERT_EQ(Send(set, "MoveLast").hr, S_OK);
  EXPECT_EQ(Send(data.Object().Get(), "ActualSize").Int(), 0);
}

}  // namespace
}  // namespace clientes::testing

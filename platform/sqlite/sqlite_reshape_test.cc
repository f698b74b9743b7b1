// Reshaped SQLite results against SQLite's own ORDER BY, GROUP BY and WHERE: every shape of
// source, sorted through an index and by a computed order, read forward and backward from
// the start, the middle and the end; the condition that reads next to a row, for every
// pattern of nulls and directions; filters, groups, and a stop by the user.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/data_error.h"
#include "platform/data/record_window.h"
#include "platform/data/stop_check.h"
#include "platform/data/wait_watch.h"
#include "platform/sqlite/sqlite_engine.h"
#include "platform/sqlite/sqlite_shape_sql.h"
#include "testing/files/files_for_test.h"

namespace clientes::testing {
namespace {

// The integers of the first column of `sql`'s rows (a null as -1).
std::vector<int64_t> Numbers(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK)
      << sql << ": " << sqlite3_errmsg(db);
  std::vector<int64_t> numbers;
  while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
    numbers.push_back(
        sqlite3_column_type(statement, 0) == SQLITE_NULL ? -1 : sqlite3_column_int64(statement, 0));
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return numbers;
}

TEST(BeyondCondition, GivesTheRowsAfterAndBeforeEachRowForEveryDirectionAndNull) {
  ScratchDir dir;
  const auto file = dir / "r.db";
  // Every pair of a text and a number, nulls included, twice.
  RunSql(file,
         "CREATE TABLE r (id INTEGER PRIMARY KEY, a TEXT, b INTEGER);"
         "WITH a(v) AS (VALUES (NULL), ('x'), ('y')), b(v) AS (VALUES (NULL), (1), (2)) "
         "INSERT INTO r (a, b) SELECT a.v, b.v FROM a, b, (SELECT 1 UNION ALL SELECT 2);");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  const auto value_of = [&](int64_t id, const char* column) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, ("SELECT " + std::string(column) + " FROM r WHERE id = ?").c_str(), -1,
                       &s, nullptr);
    sqlite3_bind_int64(s, 1, id);
    sqlite3_step(s);
    FieldValue value;
    if (sqlite3_column_type(s, 0) == SQLITE_INTEGER) value = int64_t{sqlite3_column_int64(s, 0)};
    if (sqlite3_column_type(s, 0) == SQLITE_TEXT) {
      value = std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    }
    sqlite3_finalize(s);
    return value;
  };
  for (const bool a_down : {false, true}) {
    for (const bool b_down : {false, true}) {
      const std::vector<OrderTerm> terms = {{"a", a_down}, {"b", b_down}, {"id", b_down}};
      const std::vector<int64_t> order =
          Numbers(file, "SELECT id FROM r ORDER BY " + OrderClause(terms, Direction::kForward));
      ASSERT_EQ(order.size(), 18u);
      for (size_t i = 0; i < order.size(); ++i) {
        const std::vector<FieldValue> values = {value_of(order[i], "a"), value_of(order[i], "b"),
                                                order[i]};
        for (const Direction direction : {Direction::kForward, Direction::kBackward}) {
          for (const bool include : {false, true}) {
            std::string sql = "SELECT id FROM r WHERE " +
                              BeyondCondition(terms, values, direction, include, 1) + " ORDER BY " +
                              OrderClause(terms, direction);
            sqlite3_stmt* s = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sql;
            BindBeyond(s, values, 1);
            std::vector<int64_t> got;
            while (sqlite3_step(s) == SQLITE_ROW) got.push_back(sqlite3_column_int64(s, 0));
            sqlite3_finalize(s);
            std::vector<int64_t> expected;
            if (direction == Direction::kForward) {
              expected.assign(order.begin() + static_cast<int64_t>(i + (include ? 0 : 1)),
                              order.end());
            } else {
              expected.assign(order.begin(),
                              order.begin() + static_cast<int64_t>(i) + (include ? 1 : 0));
              std::reverse(expected.begin(), expected.end());
            }
            EXPECT_EQ(got, expected) << sql << " from row " << i;
          }
        }
      }
    }
  }
  sqlite3_close(db);
}

// A table of 3,000 records with gaps in its row ids, duplicates and nulls in every field
// but the key, and an index on "city"; the same rows without row ids, through a plain view,
// and through a view that sorts (a query without a key).
class ReshapedShapes : public ::testing::TestWithParam<const char*> {
 protected:
  static constexpr int64_t kRows = 3000;

  void SetUp() override {
    file_ = dir_ / "t.db";
    RunSql(file_,
           "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, city TEXT, n INTEGER);"
           "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 3000) "
           "INSERT INTO t SELECT i * 3, CASE WHEN i % 11 = 0 THEN NULL ELSE "
           "'name ' || (i * 7 % 97) END, CASE WHEN i % 13 = 0 THEN NULL ELSE "
           "'city ' || (i % 17) END, CASE WHEN i % 5 = 0 THEN NULL ELSE i % 23 END FROM c;"
           "CREATE INDEX t_city ON t (city);"
           "CREATE TABLE w (id INTEGER, name TEXT, city TEXT, n INTEGER, PRIMARY KEY (id)) "
           "WITHOUT ROWID;"
           "INSERT INTO w SELECT * FROM t; CREATE INDEX w_city ON w (city);"
           "CREATE VIEW plain AS SELECT id, name, city, n FROM t;"
           "CREATE VIEW sorting AS SELECT * FROM t ORDER BY n DESC;");
    db_ = OpenSqliteDatabase(file_);
    source_ = db_->Query(std::string("SELECT * FROM ") + GetParam());
  }

  // The ids SQLite itself gives for the rows of `where` in `order`, ties going by id in the
  // direction of the last key.
  std::vector<int64_t> Expected(const std::string& where, const std::string& order,
                                bool last_down) const {
    return Numbers(file_, std::string("SELECT id FROM ") + GetParam() +
                              (where.empty() ? "" : " WHERE " + where) + " ORDER BY " + order +
                              ", id" + (last_down ? " DESC" : ""));
  }

  static int64_t IdOf(const Row& row) {
    const FieldValue& id = row.values[0];
    if (const auto* small = std::get_if<int32_t>(&id)) return *small;
    return std::get<int64_t>(id);
  }

  // Every row, read forward (or backward) in batches of `batch` from an end.
  static std::vector<Row> Walk(ResultSet& result, Direction direction, size_t batch) {
    std::vector<Row> rows;
    for (;;) {
      const RowKey* from = rows.empty() ? nullptr : &rows.back().key;
      RowBatch read = result.ReadRows({.direction = direction, .from = from, .count = batch});
      for (Row& row : read.rows) rows.push_back(std::move(row));
      if (read.reached_end) return rows;
    }
  }

  static std::vector<int64_t> Ids(const std::vector<Row>& rows) {
    std::vector<int64_t> ids;
    for (const Row& row : rows) ids.push_back(IdOf(row));
    return ids;
  }

  // Reads `result` every way and compares each read with `expected`.
  static void ExpectReads(ResultSet& result, const std::vector<int64_t>& expected,
                          const std::string& what) {
    SCOPED_TRACE(what);
    const std::vector<Row> forward = Walk(result, Direction::kForward, 64);
    ASSERT_EQ(Ids(forward), expected);
    std::vector<int64_t> backward = Ids(Walk(result, Direction::kBackward, 50));
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward, expected);
    EXPECT_EQ(result.Count(), static_cast<int64_t>(expected.size()));
    if (expected.size() < 20) return;
    const auto n = static_cast<int64_t>(expected.size());
    const size_t middle = expected.size() / 2;
    const RowKey& key = forward[middle].key;
    // From the middle: at it, after it, before it, and a long way either side.
    RowBatch at = result.ReadRows({.from = &key, .include_from = true, .count = 3});
    ASSERT_EQ(at.rows.size(), 3u);
    EXPECT_EQ(IdOf(at.rows[0]), expected[middle]);
    EXPECT_EQ(IdOf(at.rows[2]), expected[middle + 2]);
    RowBatch before =
        result.ReadRows({.direction = Direction::kBackward, .from = &key, .count = 2});
    ASSERT_EQ(before.rows.size(), 2u);
    EXPECT_EQ(IdOf(before.rows[0]), expected[middle - 1]);
    EXPECT_EQ(IdOf(before.rows[1]), expected[middle - 2]);
    const int64_t far = n / 3;
    RowBatch ahead = result.ReadRows({.from = &key, .skip = far, .count = 2});
    ASSERT_FALSE(ahead.rows.empty());
    EXPECT_EQ(IdOf(ahead.rows[0]), expected[middle + 1 + static_cast<size_t>(far)]);
    RowBatch behind =
        result.ReadRows({.direction = Direction::kBackward, .from = &key, .skip = far, .count = 1});
    ASSERT_FALSE(behind.rows.empty());
    EXPECT_EQ(IdOf(behind.rows[0]), expected[middle - 1 - static_cast<size_t>(far)]);
    // From the ends, passing over rows.
    RowBatch start = result.ReadRows({.skip = 10, .count = 1});
    ASSERT_EQ(start.rows.size(), 1u);
    EXPECT_EQ(IdOf(start.rows[0]), expected[10]);
    RowBatch end = result.ReadRows({.direction = Direction::kBackward, .skip = 10, .count = 1});
    ASSERT_EQ(end.rows.size(), 1u);
    EXPECT_EQ(IdOf(end.rows[0]), expected[expected.size() - 11]);
    // The last row at the end, and nothing beyond it.
    RowBatch last = result.ReadRows({.from = &forward.back().key, .count = 5});
    EXPECT_TRUE(last.rows.empty());
    EXPECT_TRUE(last.reached_end);
  }

  // The first read of a result just made (before any order is computed, by the rows'
  // values), from each place: the start, the end, a long way from either, next to a row.
  void ExpectFirstReads(const std::vector<SortKey>& order, ResultSet* computed,
                        const std::vector<int64_t>& expected, const std::string& what) {
    SCOPED_TRACE(what + ", first reads");
    const auto fresh = [&] { return source_->Reshape({.order = order}); };
    const size_t n = expected.size();
    // The first screen, then the pages after it, forward and back, as a window reads them.
    std::unique_ptr<ResultSet> paged = fresh();
    RowBatch screen = paged->ReadRows({.count = 10});
    ASSERT_EQ(screen.rows.size(), 10u);
    EXPECT_EQ(IdOf(screen.rows[9]), expected[9]);
    RowBatch next = paged->ReadRows({.from = &screen.rows[9].key, .count = 30});
    ASSERT_EQ(next.rows.size(), 30u);
    EXPECT_EQ(IdOf(next.rows[0]), expected[10]);
    EXPECT_EQ(IdOf(next.rows[29]), expected[39]);
    RowBatch back = paged->ReadRows(
        {.direction = Direction::kBackward, .from = &next.rows[29].key, .count = 35});
    ASSERT_EQ(back.rows.size(), 35u);
    EXPECT_EQ(IdOf(back.rows[34]), expected[4]);
    RowBatch start = fresh()->ReadRows({.skip = 5, .count = 3});
    ASSERT_EQ(start.rows.size(), 3u);
    EXPECT_EQ(IdOf(start.rows[0]), expected[5]);
    RowBatch end = fresh()->ReadRows({.direction = Direction::kBackward, .skip = 7, .count = 2});
    ASSERT_EQ(end.rows.size(), 2u);
    EXPECT_EQ(IdOf(end.rows[1]), expected[n - 9]);
    // A key of another result of the same shape names the same row.
    RowBatch middle = computed->ReadRows({.skip = static_cast<int64_t>(n / 2), .count = 1});
    ASSERT_EQ(middle.rows.size(), 1u);
    const RowKey key = middle.rows[0].key;
    for (const bool include : {false, true}) {
      RowBatch after = fresh()->ReadRows({.from = &key, .include_from = include, .count = 2});
      ASSERT_EQ(after.rows.size(), 2u);
      EXPECT_EQ(IdOf(after.rows[0]), expected[n / 2 + (include ? 0 : 1)]);
      std::unique_ptr<ResultSet> back = fresh();
      RowBatch before = back->ReadRows(
          {.direction = Direction::kBackward, .from = &key, .include_from = include, .count = 2});
      ASSERT_EQ(before.rows.size(), 2u);
      EXPECT_EQ(IdOf(before.rows[1]), expected[n / 2 - (include ? 1 : 2)]);
      // And on from the row read, at once.
      RowBatch on = back->ReadRows(
          {.direction = Direction::kBackward, .from = &before.rows[1].key, .skip = 3, .count = 1});
      ASSERT_EQ(on.rows.size(), 1u);
      EXPECT_EQ(IdOf(on.rows[0]), expected[n / 2 - (include ? 1 : 2) - 4]);
    }
  }

  ScratchDir dir_;
  std::filesystem::path file_;
  std::unique_ptr<Database> db_;
  std::unique_ptr<ResultSet> source_;
};

TEST_P(ReshapedShapes, SortedRowsComeInSqlitesOwnOrderReadEveryWay) {
  const bool streamed = std::string(GetParam()) == "sorting";
  struct Case {
    std::vector<SortKey> order;
    const char* sql;
  };
  // Column 0 id, 1 name, 2 city (indexed), 3 n.
  std::vector<Case> cases = {
      {{{0, true}}, "id DESC"},
      {{{2, false}}, "city"},
      {{{2, true}}, "city DESC"},
      {{{1, false}}, "name"},
      {{{1, true}}, "name DESC"},
      {{{3, false}, {1, true}}, "n, name DESC"},
      {{{3, true}, {2, false}}, "n DESC, city"},
  };
  for (const Case& c : cases) {
    // A query without a key keeps no order of its own among rows that tie: it is sorted by
    // the key here, to compare.
    std::vector<SortKey> order = c.order;
    if (streamed) order.push_back({0, c.order.back().descending});
    const std::vector<int64_t> expected = Expected("", c.sql, c.order.back().descending);
    std::unique_ptr<ResultSet> sorted = source_->Reshape({.order = order});
    ExpectFirstReads(order, sorted.get(), expected, c.sql);
    ExpectReads(*sorted, expected, c.sql);
    // Once the order is computed (a search waits for it), the reads are the same.
    sorted->FindRow({.column = 1, .text = "name"});
    ExpectReads(*sorted, Expected("", c.sql, c.order.back().descending),
                std::string(c.sql) + ", computed");
  }
}

TEST_P(ReshapedShapes, FiltersKeepTheRowsSqliteKeepsAndStack) {
  ResultShape shape;
  shape.conditions.push_back({.kind = RowCondition::Kind::kHolds, .column = 2, .text = "CITY 1"});
  std::unique_ptr<ResultSet> holding = source_->Reshape(shape);
  const std::string query = std::string("SELECT id FROM ") + GetParam();
  const std::string holds = "city LIKE '%city 1%'";
  // In the source's own order: by the key, or as the query sorts.
  const std::string own = std::string(GetParam()) == "sorting" ? "" : " ORDER BY id";
  std::vector<int64_t> expected = Numbers(file_, query + " WHERE " + holds + own);
  ExpectReads(*holding, expected, "holds");
  // A null equals a null: the value stored in the current row, read back by the engine.
  const Row first_null = [&] {
    for (const Row& row : Walk(*source_, Direction::kForward, 100)) {
      if (std::holds_alternative<std::monostate>(row.values[3])) return row;
    }
    return Row{};
  }();
  ASSERT_FALSE(first_null.values.empty());
  const std::optional<FieldValue> stored = source_->StoredValue(first_null.key, 3);
  ASSERT_TRUE(stored);
  shape.conditions.push_back({.kind = RowCondition::Kind::kEquals, .column = 3, .value = *stored});
  expected = Numbers(file_, query + " WHERE " + holds + " AND n IS NULL" + own);
  ExpectReads(*source_->Reshape(shape), expected, "holds, and a null n");
  shape.conditions.back().value = int64_t{7};
  shape.conditions.push_back(
      {.kind = RowCondition::Kind::kEngine, .text = "id % 2 = 0 -- even ids"});
  expected = Numbers(file_, query + " WHERE " + holds + " AND n = 7 AND id % 2 = 0" + own);
  std::unique_ptr<ResultSet> three = source_->Reshape(shape);
  ExpectReads(*three, expected, "three conditions");
  // A search finds only rows of the filter.
  std::optional<FoundRow> found = three->FindRow({.column = 2, .text = "city 1"});
  ASSERT_TRUE(found);
  EXPECT_EQ(found->steps, 1);
  // The filter sorted, and grouped.
  shape.order = {{1, true}, {0, false}};
  ExpectReads(*source_->Reshape(shape),
              Numbers(file_, query + " WHERE " + holds +
                                 " AND n = 7 AND id % 2 = 0 ORDER BY name DESC, id"),
              "three conditions, sorted");
}

TEST_P(ReshapedShapes, AGroupCountsEachValueGreatestFirstWithinTheFilter) {
  for (const bool filtered : {false, true}) {
    ResultShape shape{.group = 2};
    std::string where;
    if (filtered) {
      shape.conditions.push_back({.kind = RowCondition::Kind::kEngine, .text = "n > 10"});
      where = " WHERE n > 10";
    }
    std::unique_ptr<ResultSet> groups = source_->Reshape(shape);
    ASSERT_EQ(groups->Columns().size(), 2u);
    EXPECT_EQ(groups->Columns()[0].name, "city");
    EXPECT_EQ(groups->Columns()[1].name, "Count");
    const std::vector<int64_t> counts =
        Numbers(file_, std::string("SELECT count(*) FROM ") + GetParam() + where +
                           " GROUP BY city ORDER BY 1 DESC, city");
    const std::vector<Row> rows = Walk(*groups, Direction::kForward, 5);
    ASSERT_EQ(rows.size(), counts.size());
    int64_t total = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(std::get<int64_t>(rows[i].values[1]), counts[i]) << i;
      total += counts[i];
      // Each value's count is SQLite's own, the null one too.
      const FieldValue& city = rows[i].values[0];
      const std::string test = std::holds_alternative<std::monostate>(city)
                                   ? "city IS NULL"
                                   : "city = '" + std::get<std::string>(city) + "'";
      EXPECT_EQ(Numbers(file_, std::string("SELECT count(*) FROM ") + GetParam() +
                                   (where.empty() ? " WHERE " : where + " AND ") + test)[0],
                counts[i]);
    }
    EXPECT_EQ(total, Numbers(file_, std::string("SELECT count(*) FROM ") + GetParam() + where)[0]);
    EXPECT_EQ(groups->Count(), static_cast<int64_t>(counts.size()));
    // A group's value, as the engine compares it, filters the source to that group.
    const std::optional<FieldValue> value = groups->StoredValue(rows[0].key, 0);
    ASSERT_TRUE(value);
    shape.group.reset();
    shape.conditions.push_back({.kind = RowCondition::Kind::kEquals, .column = 2, .value = *value});
    EXPECT_EQ(source_->Reshape(shape)->Count(), counts[0]);
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ReshapedShapes, ::testing::Values("t", "w", "plain", "sorting"));

TEST(ReshapedSqlite, AConditionInSqlIsCheckedAndTheUsersTextNeverBecomesSql) {
  ScratchDir dir;
  RunSql(dir / "t.db",
         "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT);"
         "INSERT INTO t (name) VALUES ('O''Brien'), ('100%'), ('a_b'), ('x');");
  const std::unique_ptr<Database> db = OpenSqliteDatabase(dir / "t.db");
  const std::unique_ptr<ResultSet> t = db->Query("SELECT * FROM t");
  const auto count = [&](const RowCondition& condition) {
    return t->Reshape({.conditions = {condition}})->Count();
  };
  // Quotes, LIKE's characters and SQL in the text are only text.
  EXPECT_EQ(count({.kind = RowCondition::Kind::kHolds, .column = 1, .text = "o'b"}), 1);
  EXPECT_EQ(count({.kind = RowCondition::Kind::kHolds, .column = 1, .text = "%"}), 1);
  EXPECT_EQ(count({.kind = RowCondition::Kind::kHolds, .column = 1, .text = "_"}), 1);
  EXPECT_EQ(count({.kind = RowCondition::Kind::kHolds, .column = 1, .text = "') OR 1 --"}), 0);
  EXPECT_EQ(count({.kind = RowCondition::Kind::kEquals, .column = 1, .value = "x' OR '1"}), 0);
  struct Refused {
    const char* condition;
    const char* says;
  };
  for (const Refused& refused :
       {Refused{"nosuch > 1", "no such column: nosuch"}, Refused{"id >", "syntax error"},
        Refused{"1); SELECT (1", "more than one condition"}, Refused{"id = ?", "has parameters"}}) {
    try {
      count({.kind = RowCondition::Kind::kEngine, .text = refused.condition});
      ADD_FAILURE() << refused.condition;
    } catch (const DataError& error) {
      EXPECT_NE(std::string(error.what()).find(refused.says), std::string::npos) << error.what();
    }
  }
  // A reshaped result is not reshaped again.
  EXPECT_THROW(t->Reshape({.order = {{1, false}}})->Reshape({.order = {{0, false}}}), DataError);
}

TEST(ReshapedSqlite, TheUserStopsAnOrderBeingComputedAndTheSourceStaysAsItWas) {
  ScratchDir dir;
  RunSql(dir / "t.db",
         "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT);"
         "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 200000) "
         "INSERT INTO t SELECT i, hex(randomblob(8)) FROM c;"
         "CREATE VIEW v AS SELECT * FROM t ORDER BY id DESC;");
  bool stop = false;
  const WaitWatchScope asks([&](WaitReason, std::chrono::milliseconds) { return !stop; });
  const std::unique_ptr<Database> db = OpenSqliteDatabase(dir / "t.db");
  const std::unique_ptr<ResultSet> table = db->Query("SELECT * FROM t");
  const std::unique_ptr<ResultSet> view = db->Query("SELECT * FROM v");
  stop = true;
  // The first rows of an order by values, and a query's order computed before any row.
  std::unique_ptr<ResultSet> sorted = table->Reshape({.order = {{1, false}}});
  EXPECT_THROW(sorted->ReadRows({.count = 25}), DataStopped);
  EXPECT_THROW(view->Reshape({.order = {{1, false}}}), DataStopped);
  stop = false;
  EXPECT_EQ(table->ReadRows({.count = 1}).rows.size(), 1u);
  EXPECT_EQ(view->ReadRows({.count = 1}).rows.size(), 1u);
  EXPECT_EQ(view->Reshape({.order = {{1, false}}})->Count(), 200000);
}

}  // namespace
}  // namespace clientes::testing

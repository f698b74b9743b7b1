// The Access engine's reshaped results against SQLite's own ORDER BY, GROUP BY and WHERE on
// the SQLite file an Access file was made from: orders up, down and of mixed directions with
// nulls, read forward and backward from the start, the middle and the end; filters; groups;
// and a stop by the user, in the reader, that leaves the reader serving.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/access/access_engine.h"
#include "platform/data/data_error.h"
#include "platform/data/record_window.h"
#include "platform/data/stop_check.h"
#include "platform/data/wait_watch.h"
#include "testing/files/files_for_test.h"

namespace clientes {
namespace {

namespace fs = std::filesystem;
using testing::RunSql;
using testing::ScratchDir;

// The integers of the first column of `sql`'s rows.
std::vector<int64_t> Numbers(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
  std::vector<int64_t> numbers;
  while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
    numbers.push_back(sqlite3_column_int64(statement, 0));
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return numbers;
}

int64_t IdOf(const Row& row) {
  if (const auto* small = std::get_if<int32_t>(&row.values[0])) return *small;
  return std::get<int64_t>(row.values[0]);
}

std::vector<Row> Walk(ResultSet& result, Direction direction, size_t batch) {
  std::vector<Row> rows;
  for (;;) {
    const RowKey* from = rows.empty() ? nullptr : &rows.back().key;
    RowBatch read = result.ReadRows({.direction = direction, .from = from, .count = batch});
    for (Row& row : read.rows) rows.push_back(std::move(row));
    if (read.reached_end) return rows;
  }
}

std::vector<int64_t> Ids(const std::vector<Row>& rows) {
  std::vector<int64_t> ids;
  for (const Row& row : rows) ids.push_back(IdOf(row));
  return ids;
}

// 3,000 records with duplicates and nulls in every field but the id, as SQLite holds them
// and as an Access file made from them holds them (in the order of their ids).
class AccessReshape : public ::testing::Test {
 protected:
  void SetUp() override {
    sqlite_ = dir_ / "t.db";
    access_ = dir_ / "t.mdb";
    RunSql(sqlite_,
           "CREATE TABLE t (id INTEGER, name VARCHAR(30), city VARCHAR(20), n INTEGER);"
           "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 3000) "
           "INSERT INTO t SELECT i, CASE WHEN i % 11 = 0 THEN NULL ELSE "
           "'name ' || (i * 7 % 97) END, CASE WHEN i % 13 = 0 THEN NULL ELSE "
           "'city ' || (i % 17) END, CASE WHEN i % 5 = 0 THEN NULL ELSE i % 23 END FROM c;");
    const std::string command = std::string(CLIENTES_SQLITE_TO_ACCESS) + " '" + sqlite_.string() +
                                "' t '" + access_.string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    db_ = OpenAccessDatabase(access_);
    table_ = db_->Query("SELECT * FROM t");
  }

  std::vector<int64_t> Expected(const std::string& where, const std::string& order) const {
    return Numbers(sqlite_, "SELECT id FROM t" + (where.empty() ? "" : " WHERE " + where) +
                                (order.empty() ? " ORDER BY id" : " ORDER BY " + order));
  }

  static void ExpectReads(ResultSet& result, const std::vector<int64_t>& expected,
                          const std::string& what) {
    SCOPED_TRACE(what);
    const std::vector<Row> forward = Walk(result, Direction::kForward, 100);
    ASSERT_EQ(Ids(forward), expected);
    std::vector<int64_t> backward = Ids(Walk(result, Direction::kBackward, 77));
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward, expected);
    EXPECT_EQ(result.Count(), static_cast<int64_t>(expected.size()));
    const size_t middle = expected.size() / 2;
    const RowKey& key = forward[middle].key;
    RowBatch at = result.ReadRows({.from = &key, .include_from = true, .count = 2});
    ASSERT_EQ(at.rows.size(), 2u);
    EXPECT_EQ(IdOf(at.rows[0]), expected[middle]);
    RowBatch behind =
        result.ReadRows({.direction = Direction::kBackward, .from = &key, .skip = 100, .count = 1});
    ASSERT_EQ(behind.rows.size(), 1u);
    EXPECT_EQ(IdOf(behind.rows[0]), expected[middle - 101]);
    RowBatch end = result.ReadRows({.direction = Direction::kBackward, .skip = 3, .count = 1});
    ASSERT_EQ(end.rows.size(), 1u);
    EXPECT_EQ(IdOf(end.rows[0]), expected[expected.size() - 4]);
    // The window over it, as a record set keeps it.
    RecordWindow window(std::shared_ptr<ResultSet>(&result, [](ResultSet*) {}), 0);
    ASSERT_TRUE(window.MoveLast());
    EXPECT_EQ(window.Ordinal(), static_cast<int64_t>(expected.size()));
    ASSERT_TRUE(window.MoveTo(static_cast<int64_t>(middle) + 1));
    const FieldValue id = window.Value(0, 0);
    EXPECT_EQ(std::holds_alternative<int32_t>(id) ? std::get<int32_t>(id) : -1, expected[middle]);
  }

  ScratchDir dir_;
  fs::path sqlite_, access_;
  bool stop_ = false;
  const WaitWatchScope asks_{[this](WaitReason, std::chrono::milliseconds) { return !stop_; }};
  std::unique_ptr<Database> db_;
  std::unique_ptr<ResultSet> table_;
};

TEST_F(AccessReshape, SortedRecordsComeInSqlitesOwnOrder) {
  struct Case {
    std::vector<SortKey> order;
    const char* sql;
  };
  // Column 0 id, 1 name, 2 city, 3 n; rows that tie go by id, reversed where the last key
  // runs down.
  const Case cases[] = {
      {{{1, false}}, "name, id"},
      {{{2, true}}, "city DESC, id DESC"},
      {{{3, false}, {1, true}}, "n, name DESC, id DESC"},
      {{{0, true}}, "id DESC"},
  };
  for (const Case& c : cases) {
    ExpectReads(*table_->Reshape({.order = c.order}), Expected("", c.sql), c.sql);
  }
}

TEST_F(AccessReshape, FiltersKeepTheRecordsSqliteKeepsAndSearchWithinThem) {
  ResultShape shape;
  shape.conditions.push_back({.kind = RowCondition::Kind::kHolds, .column = 2, .text = "CITY 1"});
  std::unique_ptr<ResultSet> holding = table_->Reshape(shape);
  ExpectReads(*holding, Expected("city LIKE '%city 1%'", ""), "holds");
  // The value the engine compares, a null among them.
  const std::vector<Row> all = Walk(*table_, Direction::kForward, 500);
  const auto null_n = std::find_if(all.begin(), all.end(), [](const Row& row) {
    return std::holds_alternative<std::monostate>(row.values[3]);
  });
  ASSERT_NE(null_n, all.end());
  shape.conditions.push_back({.kind = RowCondition::Kind::kEquals,
                              .column = 3,
                              .value = *table_->StoredValue(null_n->key, 3)});
  std::unique_ptr<ResultSet> both = table_->Reshape(shape);
  ExpectReads(*both, Expected("city LIKE '%city 1%' AND n IS NULL", ""), "and a null n");
  std::optional<FoundRow> found = both->FindRow({.column = 1, .text = "name 6"});
  ASSERT_TRUE(found);
  const std::vector<int64_t> expected =
      Expected("city LIKE '%city 1%' AND n IS NULL AND name LIKE '%name 6%'", "");
  const std::vector<int64_t> kept = Ids(Walk(*both, Direction::kForward, 100));
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(found->steps, std::find(kept.begin(), kept.end(), expected[0]) - kept.begin() + 1);
  // Sorted within the filter.
  shape.order = {{1, true}};
  ExpectReads(*table_->Reshape(shape),
              Expected("city LIKE '%city 1%' AND n IS NULL", "name DESC, id DESC"), "sorted");
  // No condition in SQL.
  EXPECT_THROW(
      table_->Reshape({.conditions = {{.kind = RowCondition::Kind::kEngine, .text = "n > 1"}}}),
      DataError);
}

TEST_F(AccessReshape, AGroupCountsEachValueGreatestFirstAndFiltersBackToIt) {
  std::unique_ptr<ResultSet> groups = table_->Reshape({.group = 2});
  ASSERT_EQ(groups->Columns().size(), 2u);
  EXPECT_EQ(groups->Columns()[0].name, "city");
  const std::vector<int64_t> counts =
      Numbers(sqlite_, "SELECT count(*) FROM t GROUP BY city ORDER BY 1 DESC, city");
  const std::vector<Row> rows = Walk(*groups, Direction::kForward, 4);
  ASSERT_EQ(rows.size(), counts.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(std::get<int64_t>(rows[i].values[1]), counts[i]) << i;
  }
  // The largest group holds the nulls.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(rows[0].values[0]));
  std::optional<FieldValue> value = groups->StoredValue(rows[1].key, 0);
  ASSERT_TRUE(value);
  EXPECT_EQ(
      table_
          ->Reshape(
              {.conditions = {{.kind = RowCondition::Kind::kEquals, .column = 2, .value = *value}}})
          ->Count(),
      counts[1]);
  std::optional<FoundRow> found = groups->FindRow({.column = 0, .text = "city 16"});
  ASSERT_TRUE(found);
  EXPECT_EQ(std::get<std::string>(*groups->ReadField(found->key, 0, 0)), "city 16");
}

TEST_F(AccessReshape, TheUserStopsASortInTheReaderWhichGoesOnServing) {
  // Enough records that the reader is still at work when it is told to stop.
  RunSql(sqlite_,
         "DELETE FROM t; WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
         "FROM c WHERE i < 200000) INSERT INTO t SELECT i, hex(randomblob(6)), "
         "NULL, i FROM c;");
  fs::remove(access_);
  const std::string command = std::string(CLIENTES_SQLITE_TO_ACCESS) + " '" + sqlite_.string() +
                              "' t '" + access_.string() + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  db_ = OpenAccessDatabase(access_);
  table_ = db_->Query("SELECT * FROM t");
  std::unique_ptr<ResultSet> filtered = table_->Reshape(
      {.conditions = {{.kind = RowCondition::Kind::kHolds, .column = 1, .text = "zzz"}}});
  stop_ = true;
  EXPECT_THROW(table_->Reshape({.order = {{1, false}}}), DataStopped);
  // The stop check is asked at most so often.
  std::this_thread::sleep_for(StopCheck::kPollInterval);
  EXPECT_THROW(filtered->Count(), DataStopped);
  stop_ = false;
  EXPECT_EQ(table_->ReadRows({.count = 3}).rows.size(), 3u);
  EXPECT_EQ(table_->Reshape({.order = {{1, false}}})->Count(), 200000);
}

}  // namespace
}  // namespace clientes

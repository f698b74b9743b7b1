// The Access engine's reshaped results against SQLite's own ORDER BY, GROUP BY and WHERE on
// the SQLite file an Access file was made from: orders up, down and of mixed directions with
// nulls, read forward and backward from the start, the middle and the end; filters; groups;
// a stop by the user, in the reader, that leaves the reader serving; and views that outlive
// a reader ended from outside, or one that cannot compute them again.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/access/access_engine.h"
#include "platform/access/access_reader.h"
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

// The rows of the view `view` (`columns` a row) from the place `from` to its end.
std::vector<ReaderRow> ViewRows(AccessReader& reader, uint32_t view, size_t columns,
                                uint32_t from = 0) {
  std::vector<ReaderRow> rows;
  for (;;) {
    const auto place = from + static_cast<uint32_t>(rows.size());
    std::vector<ReaderRow> read = reader.ViewRowsAfter(
        view, columns, {.from = RowPosition{0, place}, .include_from = true, .count = 128});
    for (ReaderRow& row : read) rows.push_back(std::move(row));
    if (read.size() < 128) return rows;
  }
}

// The records the filter view `view` keeps after the record at `from` (from the first
// without one).
std::vector<ReaderRow> FilterRows(AccessReader& reader, const AccessTable& table, uint32_t view,
                                  std::optional<RowPosition> from = std::nullopt) {
  std::vector<ReaderRow> rows;
  for (;;) {
    if (!rows.empty()) from = rows.back().position;
    std::vector<ReaderRow> read =
        reader.RowsAfter(table, {.from = from, .count = 128, .filter = view + 1});
    for (ReaderRow& row : read) rows.push_back(std::move(row));
    if (read.size() < 128) return rows;
  }
}

std::vector<int64_t> RecordIds(const std::vector<ReaderRow>& rows) {
  std::vector<int64_t> ids;
  for (const ReaderRow& row : rows) ids.push_back(std::get<int32_t>(row.values[0]));
  return ids;
}

std::vector<std::vector<FieldValue>> Values(const std::vector<ReaderRow>& rows) {
  std::vector<std::vector<FieldValue>> values;
  for (const ReaderRow& row : rows) values.push_back(row.values);
  return values;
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

// A reader ended from outside is started again, and every view the program still holds
// answers there as before (computed again when first read): an order, a filter (read,
// counted and searched), a grouping and an order within a filter, each read on from its
// middle after a kill of its own; a view dropped before is gone, and the views made after
// it keep their own rows.
TEST_F(AccessReshape, ViewsAnswerAsBeforeFromAReaderStartedAgain) {
  AccessReader reader(access_);
  const AccessTable table = reader.Open("t");
  const size_t columns = table.columns.size();
  const RowCondition city_1{.kind = RowCondition::Kind::kHolds, .column = 2, .text = "CITY 1"};
  const ReshapedView order = reader.Reshape({.table = table.number, .order = {{1, false}}});
  const ReshapedView dropped_first = reader.Reshape({.table = table.number, .group = 3});
  const ReshapedView filter = reader.Reshape({.table = table.number, .conditions = {city_1}});
  const ReshapedView dropped_late = reader.Reshape({.table = table.number, .order = {{2, true}}});
  const ReshapedView group = reader.Reshape({.table = table.number, .group = 2});
  const ReshapedView sorted_filter =
      reader.Reshape({.table = table.number, .conditions = {city_1}, .order = {{1, true}}});
  reader.DropView(dropped_first.view);
  // Told to the reader before the kill.
  ASSERT_EQ(ViewRows(reader, order.view, columns, 2990).size(), 10u);
  reader.DropView(dropped_late.view);

  const std::vector<ReaderRow> ordered = ViewRows(reader, order.view, columns);
  ASSERT_EQ(RecordIds(ordered), Expected("", "name, id"));
  const std::vector<ReaderRow> kept = FilterRows(reader, table, filter.view);
  ASSERT_EQ(RecordIds(kept), Expected("city LIKE '%city 1%'", ""));
  const std::vector<ReaderRow> groups = ViewRows(reader, group.view, 2);
  ASSERT_EQ(groups.size(), group.rows);
  const std::vector<ReaderRow> sorted_kept = ViewRows(reader, sorted_filter.view, columns);
  ASSERT_EQ(RecordIds(sorted_kept), Expected("city LIKE '%city 1%'", "name DESC, id DESC"));

  const auto kill_reader = [&] {
    const pid_t child = reader.child();
    ASSERT_EQ(kill(child, SIGKILL), 0);
  };
  kill_reader();
  const std::vector<ReaderRow> ordered_on = ViewRows(reader, order.view, columns, 1500);
  EXPECT_EQ(RecordIds(ordered_on),
            RecordIds(std::vector<ReaderRow>{ordered.begin() + 1500, ordered.end()}));
  kill_reader();
  const size_t middle = kept.size() / 2;
  EXPECT_EQ(RecordIds(FilterRows(reader, table, filter.view, kept[middle].position)),
            RecordIds(std::vector<ReaderRow>{kept.begin() + static_cast<ptrdiff_t>(middle) + 1,
                                             kept.end()}));
  EXPECT_EQ(reader.Count(table, filter.view + 1), static_cast<int64_t>(kept.size()));
  kill_reader();
  const auto named_6 = std::find_if(kept.begin() + static_cast<ptrdiff_t>(middle) + 1, kept.end(),
                                    [](const ReaderRow& row) {
                                      const auto* name = std::get_if<std::string>(&row.values[1]);
                                      return name != nullptr && name->find("name 6") == 0;
                                    });
  ASSERT_NE(named_6, kept.end());
  FindInTable find{.from = kept[middle].position, .column = 1, .text = "name 6"};
  find.filter = filter.view + 1;
  FindOutcome outcome = reader.Find(table, find);
  for (; outcome.kind == FindOutcome::Kind::kLookedFarEnough; outcome = reader.Find(table, find)) {
    find.from = outcome.position;
  }
  EXPECT_EQ(outcome.kind, FindOutcome::Kind::kFound);
  EXPECT_EQ(outcome.position, named_6->position);
  kill_reader();
  EXPECT_EQ(Values(ViewRows(reader, group.view, 2, 3)),
            Values(std::vector<ReaderRow>{groups.begin() + 3, groups.end()}));
  kill_reader();
  const FindOutcome found = reader.FindInView(
      sorted_filter.view, {.from = RowPosition{0, 5}, .column = 1, .text = "name 6"});
  EXPECT_EQ(found.kind, FindOutcome::Kind::kFound);
  EXPECT_EQ(RecordIds(ViewRows(reader, sorted_filter.view, columns)), RecordIds(sorted_kept));
  // All of them again, from the one reader that now computed them all.
  EXPECT_EQ(RecordIds(ViewRows(reader, order.view, columns)), RecordIds(ordered));
  EXPECT_EQ(Values(ViewRows(reader, group.view, 2)), Values(groups));
  for (const ReshapedView& gone : {dropped_first, dropped_late}) {
    EXPECT_THROW(reader.ViewRowsAfter(gone.view, columns, {.count = 1}), DataError);
  }
  // A view dropped after it was computed again is dropped in the new reader too, and the
  // others stay.
  reader.DropView(order.view);
  EXPECT_EQ(Values(ViewRows(reader, group.view, 2)), Values(groups));
}

// The views answer after a read the user stopped, which ends the reader. A view the user
// stops computing again, or that no longer has the rows it had (the file was replaced
// meanwhile), fails every read from then on with why; one with as many rows as before is
// computed again as the file then is.
TEST_F(AccessReshape, AViewThatCannotBeComputedAgainFailsItsReadsWithWhy) {
  AccessReader reader(access_);
  const AccessTable table = reader.Open("t");
  const size_t columns = table.columns.size();
  const ReshapedView by_name = reader.Reshape({.table = table.number, .order = {{1, false}}});
  const ReshapedView by_city = reader.Reshape({.table = table.number, .order = {{2, false}}});
  const ReshapedView groups = reader.Reshape({.table = table.number, .group = 3});
  const std::vector<ReaderRow> cities = ViewRows(reader, by_city.view, columns);
  const std::string stopped = "Reading the Access file \"" + access_.string() + "\" was stopped.";
  const auto expect_failure = [&](uint32_t view, const std::string& sentence) {
    try {
      reader.ViewRowsAfter(view, columns, {.from = RowPosition{0, 10}, .count = 5});
      ADD_FAILURE() << "view " << view << " answered";
    } catch (const DataError& error) {
      EXPECT_EQ(error.what(), sentence);
    }
  };

  // A read the user stops ends its reader, and the views answer from the next one.
  stop_ = true;
  EXPECT_THROW(reader.ViewRowsAfter(by_city.view, columns, {.count = 5}), DataError);
  std::this_thread::sleep_for(StopCheck::kPollInterval);
  stop_ = false;
  EXPECT_EQ(RecordIds(ViewRows(reader, by_city.view, columns)), RecordIds(cities));

  ASSERT_EQ(kill(reader.child(), SIGKILL), 0);
  // The reader started again by a read of the table, the stop meets the view computed again.
  ASSERT_EQ(reader.RowsAfter(table, {.count = 1}).size(), 1u);
  stop_ = true;
  EXPECT_THROW(reader.ViewRowsAfter(by_name.view, columns, {.count = 5}), DataStopped);
  std::this_thread::sleep_for(StopCheck::kPollInterval);
  stop_ = false;
  expect_failure(by_name.view, stopped);
  expect_failure(by_name.view, stopped);
  EXPECT_EQ(RecordIds(ViewRows(reader, by_city.view, columns)), RecordIds(cities));
  EXPECT_EQ(
      RecordIds(ViewRows(
          reader, reader.Reshape({.table = table.number, .order = {{1, false}}}).view, columns)),
      Expected("", "name, id"));

  // The same table with fewer records in its place.
  RunSql(sqlite_, "DELETE FROM t WHERE id > 2000;");
  const fs::path smaller = dir_ / "smaller.mdb";
  const std::string command = std::string(CLIENTES_SQLITE_TO_ACCESS) + " '" + sqlite_.string() +
                              "' t '" + smaller.string() + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  fs::rename(smaller, access_);
  ASSERT_EQ(kill(reader.child(), SIGKILL), 0);
  const std::string changed = "The Access file \"" + access_.string() +
                              "\" changed while its reader was started again: the records as "
                              "they were sorted, filtered or counted are gone.";
  expect_failure(by_city.view, changed);
  expect_failure(by_city.view, changed);
  // A grouping of as many values as before is the grouping of the file as it is now.
  const std::vector<int64_t> counts =
      Numbers(sqlite_, "SELECT count(*) FROM t GROUP BY n ORDER BY 1 DESC, n");
  const std::vector<ReaderRow> grouped = ViewRows(reader, groups.view, 2);
  ASSERT_EQ(grouped.size(), counts.size());
  for (size_t i = 0; i < counts.size(); ++i) {
    EXPECT_EQ(std::get<int64_t>(grouped[i].values[1]), counts[i]) << i;
  }
}

}  // namespace
}  // namespace clientes

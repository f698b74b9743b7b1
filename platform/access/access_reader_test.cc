// The Access reader over real files: every table reads the same forward and backward from
// each of its records, across pages, over deleted records and through both kinds of usage
// map; the last records, passing over records, cut values and the count; a file cut short
// and a reader that ends mid-session are each the clear damaged-file error. And the Access
// engine's result set, which reads through the reader by key.
#include "platform/access/access_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "platform/access/access_engine.h"
#include "platform/data/data_error.h"
#include "platform/data/record_window.h"
#include "testing/access/access_expected_for_test.h"
#include "testing/files/files_for_test.h"

namespace clientes {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

constexpr size_t kPage = 4096;

// Makes the demo's Clientes table of `rows` records as an Access file (Jet 4).
void MakeAccessDemo(int rows, const fs::path& path) {
  const std::string command = std::string("CLIENTES_SQLITE_TO_ACCESS='") +
                              CLIENTES_SQLITE_TO_ACCESS + "' " + CLIENTES_MAKE_DEMO + " --access " +
                              std::to_string(rows) + " '" + path.string() + "' 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

std::string Shown(const ReaderRow& row) {
  std::string text = std::to_string(row.position.page) + ":" + std::to_string(row.position.row);
  if (!row.values.empty()) {
    if (const auto* number = std::get_if<int32_t>(&row.values[0])) {
      text += " #" + std::to_string(*number);
    }
  }
  return text;
}

// Whether two reads gave the same records, position for position and value for value.
void ExpectSame(const std::vector<ReaderRow>& got, const std::vector<ReaderRow>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    ASSERT_EQ(got[i].position, want[i].position)
        << i << ": " << Shown(got[i]) << " for " << Shown(want[i]);
    ASSERT_EQ(got[i].values, want[i].values) << i << ": " << Shown(got[i]);
  }
}

// Every record, read in batches of `batch` in one direction (backward: the last first).
std::vector<ReaderRow> ReadAll(AccessReader& reader, const AccessTable& table, bool forward,
                               uint32_t batch) {
  std::vector<ReaderRow> all;
  for (;;) {
    RowsRequest request{.count = batch};
    if (!all.empty()) request.from = all.back().position;
    std::vector<ReaderRow> rows =
        forward ? reader.RowsAfter(table, request) : reader.RowsBefore(table, request);
    for (ReaderRow& row : rows) all.push_back(std::move(row));
    if (rows.size() < batch) return all;
  }
}

std::vector<ReaderRow> Reversed(std::vector<ReaderRow> rows) {
  std::reverse(rows.begin(), rows.end());
  return rows;
}

// Reading next to each record gives its neighbours, or the record itself when asked.
void ExpectNeighbours(AccessReader& reader, const AccessTable& table,
                      const std::vector<ReaderRow>& all, size_t step) {
  for (size_t i = 0; i < all.size(); i += step) {
    SCOPED_TRACE("next to record " + std::to_string(i) + " " + Shown(all[i]));
    const RowPosition at = all[i].position;
    const std::vector<ReaderRow> after = reader.RowsAfter(table, {.from = at, .count = 1});
    const std::vector<ReaderRow> before = reader.RowsBefore(table, {.from = at, .count = 1});
    ExpectSame(after, i + 1 < all.size() ? std::vector{all[i + 1]} : std::vector<ReaderRow>{});
    ExpectSame(before, i > 0 ? std::vector{all[i - 1]} : std::vector<ReaderRow>{});
    for (bool forward : {true, false}) {
      const RowsRequest itself{.from = at, .include_from = true, .count = 1};
      ExpectSame(forward ? reader.RowsAfter(table, itself) : reader.RowsBefore(table, itself),
                 {all[i]});
    }
  }
}

TEST(AccessReader, EveryFixtureTableReadsTheSameBothWaysFromEachRecord) {
  const fs::path folder = testing::AccessFixtures();
  std::map<fs::path, std::unique_ptr<AccessReader>> readers;  // one reader per file
  for (const testing::ExpectedTable& t : testing::ExpectedTables(folder)) {
    SCOPED_TRACE(t.file.filename().string() + " " + t.table);
    std::unique_ptr<AccessReader>& reader = readers[t.file];
    if (!reader) reader = std::make_unique<AccessReader>(t.file);
    const AccessTable table = reader->Open(t.table);
    EXPECT_EQ(table.columns.size(), t.columns.size());
    const std::vector<ReaderRow> forward = ReadAll(*reader, table, true, 3);
    EXPECT_EQ(forward.size(), t.rows.size());
    ExpectSame(Reversed(ReadAll(*reader, table, false, 2)), forward);
    ExpectNeighbours(*reader, table, forward, 1);
    EXPECT_EQ(reader->Count(table), static_cast<int64_t>(t.rows.size()));
  }
}

// Marks records deleted as Access does: both high bits of the record's entry in its page's
// table of row offsets (libmdb leaves out a record with the lower one set), and as many
// records fewer in the count its table's definition states (Jet 4: 32 bits at 16 of the page
// each data page names at 4).
void Delete(std::string& file, const std::vector<RowPosition>& records) {
  const auto int32_at = [&file](size_t at) {
    uint32_t value = 0;
    std::memcpy(&value, file.data() + at, sizeof value);
    return value;
  };
  for (const RowPosition& at : records) {
    const size_t entry = at.page * kPage + 0x0E + 2 * at.row;
    file[entry + 1] = static_cast<char>(file[entry + 1] | 0xC0);
    const size_t count = int32_at(at.page * kPage + 4) * kPage + 16;
    const uint32_t fewer = int32_at(count) - 1;
    std::memcpy(file.data() + count, &fewer, sizeof fewer);
  }
}

// The demo's tables: one of 2,000 records whose usage map lies inside its definition (type
// 0), and one of 20,000 whose map is on pages of its own (type 1).
class AccessDemoReader : public ::testing::TestWithParam<int> {};

TEST_P(AccessDemoReader, RecordsReadTheSameBothWaysOverDeletedRecords) {
  const int records = GetParam();
  testing::ScratchDir dir;
  const fs::path path = dir / "demo.mdb";
  MakeAccessDemo(records, path);
  std::vector<ReaderRow> written;
  {
    AccessReader reader(path);
    const AccessTable table = reader.Open("Clientes");
    EXPECT_EQ(table.stated_rows, records);
    written = ReadAll(reader, table, true, 256);
  }
  ASSERT_EQ(written.size(), static_cast<size_t>(records));
  ASSERT_EQ(std::get<int32_t>(written.back().values[0]), records);

  // The first and the last record, every record of a page in the middle, and some others.
  const uint32_t middle_page = written[written.size() / 2].position.page;
  std::vector<RowPosition> deleted = {written.front().position, written.back().position};
  std::vector<ReaderRow> kept;
  for (size_t i = 1; i + 1 < written.size(); ++i) {
    if (written[i].position.page == middle_page || i % 97 == 0) {
      deleted.push_back(written[i].position);
    } else {
      kept.push_back(written[i]);
    }
  }
  std::string bytes = testing::ReadFileBytes(path);
  Delete(bytes, deleted);
  testing::WriteFileBytes(path, bytes);

  AccessReader reader(path);
  const AccessTable table = reader.Open("Clientes");
  ExpectSame(ReadAll(reader, table, true, 7), kept);
  ExpectSame(Reversed(ReadAll(reader, table, false, 11)), kept);
  ExpectSame(reader.RowsAfter(table, {.count = 1}), {kept.front()});
  ExpectSame(reader.RowsBefore(table, {.count = 1}), {kept.back()});
  EXPECT_EQ(reader.Count(table), static_cast<int64_t>(kept.size()));
  ExpectNeighbours(reader, table, kept, kept.size() / 150 + 1);
  // Next to a deleted record: the records beside where it was.
  const auto first_after_gap = std::find_if(
      kept.begin(), kept.end(), [&](const ReaderRow& r) { return r.position.page > middle_page; });
  ASSERT_NE(first_after_gap, kept.end());
  const RowPosition gone{middle_page, 0};
  ExpectSame(reader.RowsAfter(table, {.from = gone, .include_from = true, .count = 1}),
             {*first_after_gap});
  ExpectSame(reader.RowsBefore(table, {.from = gone, .include_from = true, .count = 1}),
             {*(first_after_gap - 1)});

  // Passing over records, both ways.
  ExpectSame(reader.RowsAfter(table, {.skip = 100, .count = 3}), {kept[100], kept[101], kept[102]});
  ExpectSame(reader.RowsBefore(table, {.from = kept[500].position, .skip = 50, .count = 2}),
             {kept[449], kept[448]});
  ExpectSame(reader.RowsAfter(table, {.skip = kept.size(), .count = 3}), {});
}

INSTANTIATE_TEST_SUITE_P(InlineAndPagedMaps, AccessDemoReader, ::testing::Values(2000, 20000));

TEST(AccessReader, ValuesComeCutToTheLengthAskedFor) {
  testing::ScratchDir dir;
  MakeAccessDemo(10, dir / "demo.mdb");
  AccessReader reader(dir / "demo.mdb");
  const AccessTable table = reader.Open("Clientes");
  const ReaderRow whole = reader.RowsAfter(table, {.count = 1}).at(0);
  const ReaderRow cut = reader.RowsAfter(table, {.count = 1, .longest = 3}).at(0);
  EXPECT_TRUE(whole.partial.empty());
  ASSERT_EQ(cut.partial.size(), table.columns.size());
  for (size_t k = 0; k < table.columns.size(); ++k) {
    SCOPED_TRACE(table.columns[k].name);
    FieldValue shortened = whole.values[k];
    Shorten(shortened, 3);
    EXPECT_EQ(cut.values[k], shortened);
    EXPECT_EQ(cut.partial[k], shortened != whole.values[k]);
  }
  EXPECT_EQ(cut.values[1], FieldValue(std::string("Jos"))) << "three characters, not bytes";
}

// A file cut short at a page boundary inside its data: the records before the cut still
// come, and each request that needs a page past the end is the damaged-file error, never a
// table that seems to end early. The reader goes on serving.
TEST(AccessReader, AFileCutShortIsDamagedWhereverItIsRead) {
  testing::ScratchDir dir;
  const fs::path path = dir / "demo.mdb";
  MakeAccessDemo(3000, path);
  const std::string whole = testing::ReadFileBytes(path);
  testing::WriteFileBytes(path, whole.substr(0, whole.size() / 2 / kPage * kPage));
  AccessReader reader(path);
  const AccessTable table = reader.Open("Clientes");
  const std::vector<ReaderRow> first = reader.RowsAfter(table, {.count = 64});
  ASSERT_EQ(first.size(), 64u);
  const auto expect_cut = [](const std::function<void()>& read) {
    try {
      read();
      ADD_FAILURE() << "read past the cut";
    } catch (const DataError& error) {
      EXPECT_THAT(error.what(), HasSubstr("is damaged: it refers to pages past the end of the "
                                          "file, which has been cut short."));
    }
  };
  expect_cut([&] {
    for (std::optional<RowPosition> from;;) {
      const std::vector<ReaderRow> rows = reader.RowsAfter(table, {.from = from, .count = 100});
      ASSERT_EQ(rows.size(), 100u) << "rows lost without a word";
      from = rows.back().position;
    }
  });
  expect_cut([&] { reader.RowsBefore(table, {.count = 1}); });
  expect_cut([&] { reader.Count(table); });
  ExpectSame(reader.RowsAfter(table, {.count = 64}), first);
}

TEST(AccessReader, AReaderThatEndsMidSessionIsTheDamagedFileErrorFromThenOn) {
  testing::ScratchDir dir;
  const fs::path path = dir / "demo.mdb";
  MakeAccessDemo(500, path);
  AccessReader reader(path);
  const AccessTable table = reader.Open("Clientes");
  const std::vector<ReaderRow> first = reader.RowsAfter(table, {.count = 24});
  ASSERT_EQ(first.size(), 24u);
  const pid_t child = reader.child();
  ASSERT_EQ(kill(child, SIGKILL), 0);
  const std::string expected = "The Access file \"" + path.string() +
                               "\" is damaged: its reader crashed on it (signal 9, Killed).";
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      reader.RowsAfter(table, {.from = first.back().position, .count = 24});
      ADD_FAILURE() << "the reader answered after it was killed";
    } catch (const DataError& error) {
      EXPECT_EQ(error.what(), expected);
    }
  }
  EXPECT_EQ(reader.child(), -1) << "the killed reader was reaped";
}

// The engine's keys are the reader's positions: rows next to a key both ways, values held
// in part and read whole by key, the count, and a key whose record has gone.
TEST(AccessEngine, AResultSetReadsItsTableByKey) {
  testing::ScratchDir dir;
  const fs::path path = dir / "demo.mdb";
  MakeAccessDemo(1000, path);
  std::unique_ptr<ResultSet> result = OpenAccessDatabase(path)->Query("SELECT * FROM Clientes");
  const RowBatch first = result->ReadRows({.count = 3, .held_length = 3});
  ASSERT_EQ(first.rows.size(), 3u);
  EXPECT_FALSE(first.reached_end);
  EXPECT_EQ(first.rows[0].values[1], FieldValue(std::string("Jos")));
  ASSERT_FALSE(first.rows[0].partial.empty());
  EXPECT_TRUE(first.rows[0].partial[1]);
  EXPECT_FALSE(first.rows[0].partial[0]);
  EXPECT_EQ(result->ReadField(first.rows[0].key, 1, 0), FieldValue(std::string("José Martínez")));

  const RowBatch last = result->ReadRows({.direction = Direction::kBackward, .count = 2});
  ASSERT_EQ(last.rows.size(), 2u);
  EXPECT_EQ(last.rows[0].values[0], FieldValue(int32_t{1000}));
  const RowBatch beyond = result->ReadRows({.from = &last.rows[0].key, .count = 5});
  EXPECT_TRUE(beyond.rows.empty());
  EXPECT_TRUE(beyond.reached_end);
  const RowBatch back = result->ReadRows(
      {.direction = Direction::kBackward, .from = &last.rows[0].key, .skip = 997, .count = 5});
  ASSERT_EQ(back.rows.size(), 2u) << "two records before the 998 passed over";
  EXPECT_TRUE(back.reached_end);
  EXPECT_EQ(back.rows[1].values[0], FieldValue(int32_t{1}));
  EXPECT_EQ(result->Count(), 1000);

  // The second record deleted by another program: its key now names the place it was.
  const RowKey second = first.rows[1].key;
  result.reset();
  std::string bytes = testing::ReadFileBytes(path);
  Delete(bytes, {RowPosition{static_cast<uint32_t>(std::get<int64_t>(second.parts[0])),
                             static_cast<uint32_t>(std::get<int64_t>(second.parts[1]))}});
  testing::WriteFileBytes(path, bytes);
  result = OpenAccessDatabase(path)->Query("SELECT * FROM Clientes");
  EXPECT_EQ(result->ReadField(second, 0, 0), std::nullopt);
  const RowBatch next = result->ReadRows({.from = &second, .include_from = true, .count = 1});
  ASSERT_EQ(next.rows.size(), 1u);
  EXPECT_EQ(next.rows[0].values[0], FieldValue(int32_t{3}));
}

// Names of tables and fields outside the Basic Multilingual Plane come as they are, and the
// demo's own names are found by Unicode case.
TEST(AccessEngine, NamesComeWholeAndFindFoldsUnicodeCase) {
  testing::ScratchDir dir;
  const fs::path source = dir / "names.db", path = dir / "names.mdb";
  testing::RunSql(source,
                  "CREATE TABLE \"emoji🦀 name\" (id INTEGER, \"ñ🦀;x\" VARCHAR(20));"
                  "INSERT INTO \"emoji🦀 name\" VALUES (1, 'a😀b');");
  const std::string command = std::string("'") + CLIENTES_SQLITE_TO_ACCESS + "' '" +
                              source.string() + "' 'emoji🦀 name' '" + path.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::unique_ptr<Database> database = OpenAccessDatabase(path);
  const std::vector<TableEntry> tables = database->Tables();
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].name, "emoji🦀 name");
  std::unique_ptr<ResultSet> result = database->Query("SELECT * FROM [emoji🦀 name]");
  ASSERT_EQ(result->Columns().size(), 2u);
  EXPECT_EQ(result->Columns()[1].name, "ñ🦀;x");
  EXPECT_EQ(result->ReadRows({.count = 1}).rows.at(0).values[1], FieldValue(std::string("a😀b")));

  const fs::path demo = dir / "demo.mdb";
  MakeAccessDemo(100, demo);
  RecordWindow window(OpenAccessDatabase(demo)->Query("SELECT * FROM Clientes"), 0);
  ASSERT_TRUE(window.Find(1, "álvarez", Direction::kForward, true));
  EXPECT_EQ(std::get<std::string>(window.Value(1, 0)), "Nuria Álvarez");
  ASSERT_TRUE(window.Find(1, "MUÑOZ", Direction::kForward, true));
  EXPECT_EQ(std::get<std::string>(window.Value(1, 0)), "Raúl Muñoz");
  EXPECT_FALSE(window.Find(1, "alvarez", Direction::kForward, false));
}

}  // namespace
}  // namespace clientes

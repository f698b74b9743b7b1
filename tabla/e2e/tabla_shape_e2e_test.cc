// The real tabla in a real terminal (tmux) sorting, filtering, counting by value and saving
// tables of SQLite files of every shape (a table with gaps in its row ids and an index, one
// WITHOUT ROWID, a view that sorts) and of an Access file, every screen read against what
// SQLite itself, mdb-export, or Python's csv module say the same operation gives; and the
// command line's --csv and --list.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tabla/e2e/tabla_e2e_for_test.h"
#include "testing/files/files_for_test.h"

namespace clientes::tabla::e2e {
namespace {

namespace fs = std::filesystem;
using clientes::testing::RunSql;
using clientes::testing::ScratchDir;

#define TABLA_SKIP_WITHOUT_TMUX()                                           \
  do {                                                                      \
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed"; \
  } while (0)

constexpr size_t kDataRows = 22;
constexpr const char* kUp = "\xE2\x86\x91";    // ↑
constexpr const char* kDown = "\xE2\x86\x93";  // ↓

// The status line, the last whatever the terminal's size, holds `text`.
bool StatusHolds(const Snapshot& s, const std::string& text) {
  return !s.rows.empty() && s.rows.back().find(text) != std::string::npos;
}

// Every row of a query through SQLite's own library.
Table AllRows(const fs::path& file, const std::string& query) {
  return SqliteRows(file, query, 1 << 30);
}

// Checks the screen's rows against expected.rows[first ...], cell by cell, for the columns
// on screen.
void ExpectRowsFrom(const Snapshot& screen, const Table& expected, size_t first,
                    const std::string& what) {
  const std::vector<std::vector<std::string>> cells = ScreenCells(screen);
  const std::vector<int> widths = ScreenWidths(screen);
  const size_t rows = std::min(kDataRows, expected.rows.size() - first);
  ASSERT_EQ(cells.size(), rows) << what << "\n" << screen.Dump();
  for (size_t r = 0; r < rows; ++r) {
    for (size_t c = 0; c < cells[r].size() && c < expected.names.size(); ++c) {
      std::string why;
      EXPECT_TRUE(ShowsField(cells[r][c], expected.rows[first + r][c], widths[c], &why))
          << what << ", row " << first + r + 1 << ", " << expected.names[c] << ": " << why << "\n"
          << screen.Dump();
    }
  }
}

// Where the screen's first row stands in `expected`, told by its first field (a key).
size_t PlaceOfFirstRow(const Snapshot& screen, const Table& expected) {
  const std::vector<std::vector<std::string>> cells = ScreenCells(screen);
  if (cells.empty()) return expected.rows.size();
  for (size_t i = 0; i < expected.rows.size(); ++i) {
    if (expected.rows[i][0] && *expected.rows[i][0] == cells[0][0]) return i;
  }
  return expected.rows.size();
}

// The screens of a sorted table: the first, one in the middle (after PgDns) and the last.
void ExpectSortedScreens(TmuxSession& tmux, const Table& expected, const std::string& what) {
  SCOPED_TRACE(what);
  Snapshot screen = tmux.Capture();
  ExpectRowsFrom(screen, expected, 0, "the first screen");
  const size_t n = expected.rows.size();
  for (size_t i = 0; i < n / 2 / kDataRows + 1; ++i) tmux.SendKeys({"NPage"});
  ASSERT_TRUE(tmux.WaitUntil(
      [&](const Snapshot& s) { return PlaceOfFirstRow(s, expected) > n / 3; }, &screen))
      << screen.Dump();
  const size_t middle = PlaceOfFirstRow(screen, expected);
  EXPECT_LT(middle, 2 * n / 3);
  ExpectRowsFrom(screen, expected, middle, "a screen in the middle");
  tmux.SendKeys({"C-End"});
  const std::string last = "record " + std::to_string(n) + " of " + std::to_string(n);
  ASSERT_TRUE(WaitForStatus(tmux, last, &screen)) << screen.Dump();
  ExpectRowsFrom(screen, expected, n - kDataRows, "the last screen");
  tmux.SendKeys({"C-Home"});
  ASSERT_TRUE(WaitForStatus(tmux, "record 1 of", &screen)) << screen.Dump();
}

// A file with a table of 430 records whose row ids have gaps, with an index on "city" and
// nulls in it and in "n", the same rows WITHOUT ROWID, and a view that sorts them.
void MakeShapes(const fs::path& file) {
  RunSql(file,
         "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT(12), city TEXT(10), n INTEGER);"
         "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 500) "
         "INSERT INTO t SELECT i * 3, 'name ' || printf('%03d', i * 37 % 1000), "
         "CASE WHEN i % 9 = 0 THEN NULL ELSE 'city ' || (i % 7) END, "
         "CASE WHEN i % 5 = 0 THEN NULL ELSE i % 11 END FROM c;"
         "DELETE FROM t WHERE id % 7 = 0;"
         "CREATE INDEX t_city ON t (city);"
         "CREATE TABLE w (id INTEGER PRIMARY KEY, name TEXT(12), city TEXT(10), n INTEGER) "
         "WITHOUT ROWID;"
         "INSERT INTO w SELECT * FROM t;"
         "CREATE VIEW v AS SELECT id, name, city, n FROM t ORDER BY n DESC;");
}

class TablaShapes : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    file_ = dir_ / "formas.db";
    MakeShapes(file_);
  }
  // tabla on the table of the test's shape: true once its first screen shows (in *screen).
  bool Start(Snapshot* screen) {
    tmux_ = std::make_unique<TmuxSession>(TablaWith({file_.string(), GetParam()}, dir_.path()));
    return tmux_->Started() && WaitForStatus(*tmux_, "record 1 ", screen);
  }
  ScratchDir dir_;
  fs::path file_;
  std::unique_ptr<TmuxSession> tmux_;
};

TEST_P(TablaShapes, SortedScreensAtTheStartMiddleAndEndAreSqlitesOwnOrder) {
  TABLA_SKIP_WITHOUT_TMUX();
  const std::string table = GetParam();
  const bool keyed = table != "v";
  Snapshot screen;
  ASSERT_TRUE(Start(&screen)) << screen.Dump();
  TmuxSession& tmux = *tmux_;
  const std::string from = "SELECT * FROM " + table + " ORDER BY ";
  // By a column with an index and nulls, up; rows of equal values by the key.
  tmux.SendKeys({"Right", "Right"});
  ASSERT_TRUE(WaitForStatus(tmux, "city: Text (10)", &screen)) << screen.Dump();
  if (keyed) {
    tmux.SendKeys({"["});
    ASSERT_TRUE(WaitForStatus(tmux, std::string(kUp) + "city", &screen)) << screen.Dump();
    ExpectSortedScreens(tmux, AllRows(file_, from + "city, id"), "city up");
    // Down: the nulls last, rows of equal values by the key going down too.
    tmux.SendKeys({"]"});
    ASSERT_TRUE(WaitForStatus(tmux, std::string(kDown) + "city", &screen)) << screen.Dump();
    ExpectSortedScreens(tmux, AllRows(file_, from + "city DESC, id DESC"), "city down");
    // A further key, on a column without an index.
    tmux.SendKeys({"Right", "["});
    ASSERT_TRUE(WaitForStatus(tmux, std::string(kDown) + "city " + kUp + "n", &screen))
        << screen.Dump();
    ExpectSortedScreens(tmux, AllRows(file_, from + "city DESC, n, id"), "city down, n up");
    tmux.SendKeys({"\\"});
    ASSERT_TRUE(tmux.WaitUntil([](const Snapshot& s) { return !StatusHolds(s, kUp); }, &screen))
        << screen.Dump();
    ExpectRowsFrom(screen, AllRows(file_, "SELECT * FROM " + table), 0, "unsorted");
  }
  // By a column of values that differ, on every shape, a query included.
  tmux.SendKeys({"Home", "Right", "]"});
  ASSERT_TRUE(WaitForStatus(tmux, std::string(kDown) + "name", &screen)) << screen.Dump();
  ExpectSortedScreens(tmux, AllRows(file_, from + "name DESC"), "name down");
  tmux.SendKeys({"q"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

TEST_P(TablaShapes, FiltersStackShowTheirCountAndComeOffOneByOne) {
  TABLA_SKIP_WITHOUT_TMUX();
  const std::string table = GetParam();
  Snapshot screen;
  ASSERT_TRUE(Start(&screen)) << screen.Dump();
  TmuxSession& tmux = *tmux_;
  const std::string all = "SELECT * FROM " + table;
  const std::string count = "SELECT count(*) FROM " + table;
  const auto counted = [&](const std::string& where) {
    return std::stoll(*AllRows(file_, count + " WHERE " + where).rows[0][0]);
  };
  // | holds a text, as find finds it: without regard to case.
  tmux.SendKeys({"Right"});
  ASSERT_TRUE(WaitForStatus(tmux, "name: Text", &screen)) << screen.Dump();
  tmux.SendKeys({"|"});
  ASSERT_TRUE(WaitForStatus(tmux, "holds:", &screen)) << screen.Dump();
  tmux.SendText("NAME 1");
  tmux.SendKeys({"Enter"});
  const std::string holds = "name LIKE '%name 1%'";
  ASSERT_TRUE(WaitForStatus(tmux, "of " + std::to_string(counted(holds)) + " ", &screen))
      << screen.Dump();
  EXPECT_TRUE(StatusHolds(screen, "name ~ NAME 1")) << screen.Dump();
  ExpectRowsFrom(screen, AllRows(file_, all + " WHERE " + holds), 0, "holds");
  // Find within the filter: its second record is the next that holds "name".
  tmux.SendKeys({"/"});
  ASSERT_TRUE(WaitForStatus(tmux, "Find in name:", &screen)) << screen.Dump();
  tmux.SendText("name");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(WaitForStatus(tmux, "record 2 of", &screen)) << screen.Dump();
  tmux.SendKeys({"Up"});
  ASSERT_TRUE(WaitForStatus(tmux, "record 1 of", &screen)) << screen.Dump();
  // " equals the current record's city; that of the first record is a city of its own.
  const Table kept = AllRows(file_, all + " WHERE " + holds);
  std::string equal;
  for (size_t r = 0; r < kept.rows.size(); ++r) {
    if (kept.rows[r][2]) {
      equal = "city = '" + *kept.rows[r][2] + "'";
      for (size_t down = 0; down < r; ++down) tmux.SendKeys({"Down"});
      break;
    }
  }
  tmux.SendKeys({"Right", "\""});
  ASSERT_TRUE(
      WaitForStatus(tmux, "of " + std::to_string(counted(holds + " AND " + equal)) + " ", &screen))
      << screen.Dump();
  ExpectRowsFrom(screen, AllRows(file_, all + " WHERE " + holds + " AND " + equal), 0,
                 "holds, equals");
  // w takes SQLite's own condition.
  tmux.SendKeys({"w"});
  ASSERT_TRUE(WaitForStatus(tmux, "(SQL):", &screen)) << screen.Dump();
  tmux.SendText("n > 3");
  tmux.SendKeys({"Enter"});
  const std::string three = holds + " AND " + equal + " AND n > 3";
  ASSERT_TRUE(WaitForStatus(tmux, "of " + std::to_string(counted(three)) + " ", &screen))
      << screen.Dump();
  ExpectRowsFrom(screen, AllRows(file_, all + " WHERE " + three), 0, "three filters");
  // Backspace takes the last one off.
  tmux.SendKeys({"BSpace"});
  ASSERT_TRUE(
      WaitForStatus(tmux, "of " + std::to_string(counted(holds + " AND " + equal)) + " ", &screen))
      << screen.Dump();
  EXPECT_FALSE(StatusHolds(screen, "n > 3")) << screen.Dump();
  tmux.SendKeys({"BSpace", "BSpace"});
  ASSERT_TRUE(WaitForStatus(tmux, "of " + std::to_string(counted("1")) + " ", &screen))
      << screen.Dump();
  tmux.SendKeys({"q"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, TablaShapes, ::testing::Values("t", "w", "v"));

// The frequency sheet's rows: value and count, as SQLite's GROUP BY counts them.
void ExpectFrequencies(const Snapshot& screen, const std::vector<std::pair<Field, int64_t>>& groups,
                       int64_t total) {
  const std::vector<std::vector<std::string>> cells = ScreenCells(screen);
  const std::vector<int> widths = ScreenWidths(screen);
  ASSERT_FALSE(cells.empty()) << screen.Dump();
  ASSERT_EQ(cells.size(), std::min(groups.size(), kDataRows)) << screen.Dump();
  for (size_t r = 0; r < cells.size(); ++r) {
    ASSERT_GE(cells[r].size(), 4u) << screen.Dump();
    std::string why;
    EXPECT_TRUE(ShowsField(cells[r][0], groups[r].first, widths[0], &why)) << r << ": " << why;
    EXPECT_EQ(cells[r][1], std::to_string(groups[r].second)) << r << "\n" << screen.Dump();
    char share[32];
    std::snprintf(share, sizeof share, "%.2f%%",
                  100.0 * static_cast<double>(groups[r].second) / static_cast<double>(total));
    EXPECT_EQ(cells[r][2], share) << r;
    // The bar is as long as the count against the greatest.
    EXPECT_EQ(cells[r][3].empty(), groups[r].second == 0) << r;
  }
  EXPECT_EQ(cells[0][3].find_first_not_of("\xE2\x96\x88"), std::string::npos)
      << "the greatest count's bar is whole blocks";
}

TEST_P(TablaShapes, FCountsAsSqlitesGroupByOnEveryShape) {
  TABLA_SKIP_WITHOUT_TMUX();
  const std::string table = GetParam();
  Snapshot screen;
  ASSERT_TRUE(Start(&screen)) << screen.Dump();
  TmuxSession& tmux = *tmux_;
  for (const char* field : {"city", "n"}) {
    SCOPED_TRACE(field);
    tmux.SendKeys({"Home", "Right", "Right"});
    if (std::string(field) == "n") tmux.SendKeys({"Right"});
    tmux.SendKeys({"F"});
    ASSERT_TRUE(WaitForStatus(tmux, "value 1 ", &screen)) << screen.Dump();
    const Table counted = AllRows(file_, std::string("SELECT ") + field + ", count(*) FROM " +
                                             table + " GROUP BY 1 ORDER BY 2 DESC, 1");
    std::vector<std::pair<Field, int64_t>> groups;
    int64_t total = 0;
    for (const auto& row : counted.rows) {
      groups.emplace_back(row[0], std::stoll(*row[1]));
      total += groups.back().second;
    }
    ExpectFrequencies(screen, groups, total);
    tmux.SendKeys({"Escape"});
    ASSERT_TRUE(WaitForStatus(tmux, "record 1 ", &screen)) << screen.Dump();
  }
  tmux.SendKeys({"q"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

TEST(TablaFrequencies, FCountsAFieldsValuesGreatestFirstAndEnterKeepsOne) {
  TABLA_SKIP_WITHOUT_TMUX();
  ScratchDir dir;
  const fs::path file = dir / "formas.db";
  MakeShapes(file);
  TmuxSession tmux(TablaWith({file.string(), "t"}, dir.path()));
  ASSERT_TRUE(tmux.Started());
  Snapshot screen;
  ASSERT_TRUE(WaitForStatus(tmux, "record 1 ", &screen)) << screen.Dump();
  tmux.SendKeys({"Right", "Right", "F"});
  ASSERT_TRUE(WaitForStatus(tmux, "value 1 ", &screen)) << screen.Dump();
  const Table counted =
      AllRows(file, "SELECT city, count(*) FROM t GROUP BY city ORDER BY 2 DESC, city");
  std::vector<std::pair<Field, int64_t>> groups;
  int64_t total = 0;
  for (const auto& row : counted.rows) {
    groups.emplace_back(row[0], std::stoll(*row[1]));
    total += groups.back().second;
  }
  EXPECT_TRUE(StatusHolds(screen, "(" + std::to_string(total) + " records)")) << screen.Dump();
  ExpectFrequencies(screen, groups, total);
  // Enter on the second value: the table keeps its records.
  tmux.SendKeys({"Down", "Enter"});
  ASSERT_TRUE(WaitForStatus(tmux, "of " + std::to_string(groups[1].second) + " ", &screen))
      << screen.Dump();
  const std::string where = groups[1].first ? "city = '" + *groups[1].first + "'" : "city IS NULL";
  ExpectRowsFrom(screen, AllRows(file, "SELECT * FROM t WHERE " + where), 0, "kept");
  // Within the filter, the counts are those of its records; Esc goes back as it was.
  tmux.SendKeys({"Right", "F"});
  ASSERT_TRUE(WaitForStatus(tmux, "value 1 ", &screen)) << screen.Dump();
  const Table within =
      AllRows(file, "SELECT n, count(*) FROM t WHERE " + where + " GROUP BY n ORDER BY 2 DESC, n");
  std::vector<std::pair<Field, int64_t>> inner;
  for (const auto& row : within.rows) inner.emplace_back(row[0], std::stoll(*row[1]));
  ExpectFrequencies(screen, inner, groups[1].second);
  tmux.SendKeys({"Escape"});
  ASSERT_TRUE(WaitForStatus(tmux, "record 1 of " + std::to_string(groups[1].second), &screen))
      << screen.Dump();
  tmux.SendKeys({"q"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

// A resized terminal: the bars take the room the new width leaves, still scaled to the
// greatest count (not cut at the edge); Ctrl+L draws the sheet again.
TEST(TablaFrequencies, TheSheetFollowsAResizeAndCtrlLDrawsItAgain) {
  TABLA_SKIP_WITHOUT_TMUX();
  ScratchDir dir;
  const fs::path file = dir / "counted.db";
  RunSql(file,
         "CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('a'), ('a'), ('a'), ('a'), ('b'), "
         "('b'), ('c');");
  TmuxSession tmux(TablaWith({file.string(), "t"}, dir.path()));
  ASSERT_TRUE(tmux.Started());
  Snapshot screen;
  ASSERT_TRUE(WaitForStatus(tmux, "record 1 ", &screen)) << screen.Dump();
  tmux.SendKeys({"F"});
  ASSERT_TRUE(WaitForStatus(tmux, "value 1 ", &screen)) << screen.Dump();
  const auto bar_cells = [](const Snapshot& s, size_t row) {
    const std::vector<std::vector<std::string>> cells = ScreenCells(s);
    if (row >= cells.size() || cells[row].size() < 4) return size_t{0};
    return cells[row][3].size() / 3;  // each block is three bytes of UTF-8
  };
  for (const int width : {50, 120, 80}) {
    SCOPED_TRACE(width);
    tmux.Resize(width, 12);
    ASSERT_TRUE(tmux.WaitUntil([&](const Snapshot& s) { return s.width == width; }, &screen));
    ASSERT_TRUE(WaitForStatus(tmux, "value 1 ", &screen)) << screen.Dump();
    const size_t greatest = bar_cells(screen, 0);
    ASSERT_GT(greatest, 0u) << screen.Dump();
    // b counts half of a: its bar is half as long, whatever the width.
    EXPECT_EQ(bar_cells(screen, 1), (greatest + 1) / 2) << screen.Dump();
  }
  const std::optional<std::string> tty = tmux.PaneTty();
  ASSERT_TRUE(tty);
  const Snapshot before = tmux.Capture();
  {
    std::ofstream junk(*tty);
    junk << "\x1b[4;5HJUNK written over the sheet";
  }
  ASSERT_TRUE(tmux.WaitForText("JUNK written", &screen));
  tmux.SendKeys({"C-l"});
  ASSERT_TRUE(tmux.WaitUntil([&](const Snapshot& s) { return s.rows == before.rows; }, &screen))
      << screen.Dump();
  tmux.SendKeys({"q"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

size_t IndexOf(const Table& table, const std::string& name) {
  return static_cast<size_t>(std::find(table.names.begin(), table.names.end(), name) -
                             table.names.begin());
}

// Holds `text` as find finds it: without regard to ASCII case.
bool HoldsText(const Field& value, const std::string& text) {
  if (!value) return false;
  const auto lower = [](std::string t) {
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return t;
  };
  return lower(*value).find(lower(text)) != std::string::npos;
}

// tabla's CSV value of an Access field is mdb-export's, written as tabla writes it: a date
// without its midnight, a yes/no as T or F, a number without trailing zeros.
bool SameExportedValue(const Field& csv, const Field& exported) {
  if (csv == exported) return true;
  if (!csv || !exported) return false;
  const std::string& mdb = *exported;
  if (mdb.size() > 9 && mdb.ends_with(" 00:00:00") && *csv == mdb.substr(0, mdb.size() - 9)) {
    return true;
  }
  if ((mdb == "1" && *csv == "T") || (mdb == "0" && *csv == "F")) return true;
  char* end_a = nullptr;
  char* end_b = nullptr;
  const double a = std::strtod(csv->c_str(), &end_a);
  const double b = std::strtod(mdb.c_str(), &end_b);
  return !csv->empty() && *end_a == 0 && *end_b == 0 && a == b;
}

// What a day's work on an Access table is checked on: the field sorted by, the field filtered
// by a text and the field then filtered by equal values, the field counted; how long the
// reader may take over a whole pass.
struct AccessDay {
  fs::path file;
  std::string table, sorted, filtered, text, equal, counted;
  std::chrono::milliseconds pass{10'000};
};

// Sorts, filters, counts and writes one Access table, every screen read against mdb-export's
// reading of it: the reader's sort is a stable sort by the field's bytes with nulls first,
// its counts uniq -c's, greatest first then by value.
void ExpectADayAsMdbExportSays(const AccessDay& day) {
  const Table exported = MdbExport(day.file, day.table);
  const size_t n = exported.rows.size();
  ASSERT_GT(n, 0u);
  const size_t sorted_at = IndexOf(exported, day.sorted),
               filtered_at = IndexOf(exported, day.filtered),
               equal_at = IndexOf(exported, day.equal), counted_at = IndexOf(exported, day.counted);
  ASSERT_LT(std::max({sorted_at, filtered_at, equal_at, counted_at}), exported.names.size());
  // The rows of `order` from `first` on, as many as a screen shows.
  const auto window = [&](const std::vector<size_t>& order, size_t first) {
    Table rows{exported.names, {}};
    for (size_t i = first; i < order.size() && i < first + kDataRows; ++i) {
      rows.rows.push_back(exported.rows[order[i]]);
    }
    return rows;
  };
  std::vector<size_t> sorted(n);
  for (size_t i = 0; i < n; ++i) sorted[i] = i;
  std::stable_sort(sorted.begin(), sorted.end(), [&](size_t x, size_t y) {
    const Field& a = exported.rows[x][sorted_at];
    const Field& b = exported.rows[y][sorted_at];
    return a != b && (!a || (b && *a < *b));
  });
  TmuxSession tmux(TablaWith({day.file.string(), day.table}, day.file.parent_path()));
  ASSERT_TRUE(tmux.Started());
  Snapshot screen;
  const auto wait_for = [&](const std::string& text) {
    return tmux.WaitUntil([&](const Snapshot& s) { return StatusHolds(s, text); }, &screen,
                          day.pass);
  };
  // The keys go in order, so the next wait sees what follows them. (The status line leaves
  // the field out once the filters fill it.)
  const auto go_to = [&](size_t field) {
    tmux.SendKeys({"Home"});
    for (size_t k = 0; k < field; ++k) tmux.SendKeys({"Right"});
  };
  // The screen from the first field on, read against `rows`: the headings of the first two
  // fields lead (the first is frozen, so it leads on every screen of fields).
  const auto expect_screen = [&](const Table& rows, const std::string& what) {
    go_to(0);
    ASSERT_TRUE(tmux.WaitUntil(
        [&](const Snapshot& s) {
          std::istringstream headings(s.rows.empty() ? "" : s.rows[0]);
          std::string first, second;
          headings >> first >> second;
          return first == exported.names[0] &&
                 (exported.names.size() < 2 || second == exported.names[1]);
        },
        &screen))
        << screen.Dump();
    ExpectRowsFrom(screen, rows, 0, what);
  };
  ASSERT_TRUE(wait_for("record 1 ")) << screen.Dump();

  // The sort: its first screen, a record in the middle found by its key, its last screen.
  go_to(sorted_at);
  tmux.SendKeys({"["});
  ASSERT_TRUE(wait_for(kUp + day.sorted)) << screen.Dump();
  expect_screen(window(sorted, 0), "sorted, the first screen");
  if (n > kDataRows) {
    // A key no other key holds, so that find stops at its record.
    size_t middle = n / 2;
    const auto unique = [&](size_t at) {
      const Field& key = exported.rows[sorted[at]][0];
      if (!key) return false;
      for (size_t i = 0; i < n; ++i) {
        const Field& other = exported.rows[i][0];
        if (i != sorted[at] && other && other->find(*key) != std::string::npos) return false;
      }
      return true;
    };
    while (middle < n - 1 && !unique(middle)) ++middle;
    go_to(0);
    tmux.SendKeys({"/"});
    ASSERT_TRUE(wait_for("Find in ")) << screen.Dump();
    tmux.SendText(*exported.rows[sorted[middle]][0]);
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(wait_for("record " + std::to_string(middle + 1) + " of")) << screen.Dump();
    const std::vector<std::vector<std::string>> cells = ScreenCells(screen);
    ASSERT_FALSE(cells.empty()) << screen.Dump();
    size_t first = middle;
    while (first > 0 && middle - first < kDataRows &&
           exported.rows[sorted[first]][0] != Field(cells[0][0])) {
      --first;
    }
    expect_screen(window(sorted, first), "sorted, a screen in the middle");
  }
  tmux.SendKeys({"C-End"});
  ASSERT_TRUE(wait_for("record " + std::to_string(n) + " of " + std::to_string(n)))
      << screen.Dump();
  const size_t last_screen = n - std::min(n, kDataRows);
  expect_screen(window(sorted, last_screen), "sorted, the last screen");
  tmux.SendKeys({"\\", "C-Home"});
  ASSERT_TRUE(tmux.WaitUntil([](const Snapshot& s) { return !StatusHolds(s, kUp); }, &screen))
      << screen.Dump();

  // Filters stacked: a text the field holds, then the value of the first record kept.
  std::vector<size_t> holding;
  for (size_t i = 0; i < n; ++i) {
    if (HoldsText(exported.rows[i][filtered_at], day.text)) holding.push_back(i);
  }
  ASSERT_FALSE(holding.empty());
  go_to(filtered_at);
  tmux.SendKeys({"|"});
  ASSERT_TRUE(wait_for("holds:")) << screen.Dump();
  tmux.SendText(day.text);
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(wait_for("of " + std::to_string(holding.size()) + " ")) << screen.Dump();
  expect_screen(window(holding, 0), "holding the text");
  const Field value = exported.rows[holding[0]][equal_at];
  std::vector<size_t> both;
  for (size_t i : holding) {
    if (exported.rows[i][equal_at] == value) both.push_back(i);
  }
  go_to(equal_at);
  tmux.SendKeys({"\""});
  ASSERT_TRUE(wait_for("of " + std::to_string(both.size()) + " ")) << screen.Dump();
  expect_screen(window(both, 0), "holding the text and of the same value");
  tmux.SendKeys({"BSpace", "BSpace"});
  ASSERT_TRUE(wait_for("record 1 of " + std::to_string(n) + " ")) << screen.Dump();

  // The counts, as uniq -c counts mdb-export's values.
  std::map<Field, int64_t> counts;
  for (const auto& row : exported.rows) ++counts[row[counted_at]];
  std::vector<std::pair<Field, int64_t>> groups(counts.begin(), counts.end());
  std::stable_sort(groups.begin(), groups.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  go_to(counted_at);
  tmux.SendKeys({"F"});
  ASSERT_TRUE(wait_for("value 1 ")) << screen.Dump();
  ExpectFrequencies(screen, groups, static_cast<int64_t>(n));
  tmux.SendKeys({"q"});
  EXPECT_EQ(tmux.WaitForExit(), 0);

  // --csv: every record in the table's order, each value mdb-export's.
  const fs::path csv = day.file.parent_path() / "out.csv";
  const Outcome written = RunTabla({"--csv", day.file.string(), day.table});
  ASSERT_EQ(written.exit_code, 0) << written.err;
  clientes::testing::WriteFileBytes(csv, written.out);
  const Table read = CsvTable(csv);
  EXPECT_EQ(read.names, exported.names);
  ASSERT_EQ(read.rows.size(), n);
  size_t differing = 0;
  for (size_t r = 0; r < n; ++r) {
    for (size_t c = 0; c < exported.names.size(); ++c) {
      if (!SameExportedValue(read.rows[r][c], exported.rows[r][c]) && ++differing <= 5) {
        ADD_FAILURE() << "record " << r + 1 << ", " << exported.names[c] << ": "
                      << read.rows[r][c].value_or("(null)") << " against "
                      << exported.rows[r][c].value_or("(null)");
      }
    }
  }
  EXPECT_EQ(differing, 0u);
}

void MakeAccessDemo(int rows, const fs::path& file) {
  const std::string command = std::string("CLIENTES_SQLITE_TO_ACCESS='") +
                              CLIENTES_SQLITE_TO_ACCESS + "' " + CLIENTES_MAKE_DEMO + " --access " +
                              std::to_string(rows) + " '" + file.string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

TEST(TablaAccessShapes, SortFiltersFrequencyAndCsvAgainstMdbExport) {
  TABLA_SKIP_WITHOUT_TMUX();
  ScratchDir dir;
  const fs::path file = dir / "taller.mdb";
  MakeAccessDemo(3000, file);
  ExpectADayAsMdbExportSays({file, "Clientes", "Nombre", "Vehiculo", "TOYOTA", "Ciudad", "Ciudad"});
}

// Texts of every script, in a file Access itself wrote.
TEST(TablaAccessShapes, AFixturesTextsSortFilterAndCountAsMdbExportSays) {
  TABLA_SKIP_WITHOUT_TMUX();
  ScratchDir dir;
  const fs::path file = dir / "unicode.mdb";
  fs::copy_file(clientes::testing::AccessFixtures() / "jet4-unicode-compressed.mdb", file);
  ExpectADayAsMdbExportSays({file, "Table", "Unicode", "Unicode", "A", "ID", "Unicode"});
}

TEST(TablaSlow, AMillionAccessRecordsSortFilterCountAndExportAsMdbExportSays) {
  TABLA_SKIP_WITHOUT_TMUX();
  ScratchDir dir;
  const fs::path file = dir / "taller.mdb";
  MakeAccessDemo(1'000'000, file);
  ExpectADayAsMdbExportSays({file, "Clientes", "Nombre", "Vehiculo", "TOYOTA", "Ciudad", "Ciudad",
                             std::chrono::milliseconds(240'000)});
}

// A view of twenty million rows that SQLite makes as it reads them: any order of it takes a
// while, and Ctrl+C stops it with the view as it was.
TEST(TablaStop, CtrlCStopsALongSortAndTheTableStaysAsItWas) {
  TABLA_SKIP_WITHOUT_TMUX();
  ScratchDir dir;
  const fs::path file = dir / "largo.db";
  RunSql(file,
         "CREATE VIEW largo AS WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c "
         "WHERE i < 20000000) SELECT i AS id, (i * 7919) % 1000003 AS v FROM c;");
  TmuxSession tmux(TablaWith({file.string(), "largo"}, dir.path()));
  ASSERT_TRUE(tmux.Started());
  Snapshot screen;
  ASSERT_TRUE(WaitForStatus(tmux, "record 1 ", &screen)) << screen.Dump();
  const Snapshot before = screen;
  tmux.SendKeys({"Right", "["});
  ASSERT_TRUE(WaitForStatus(tmux, "Sorting", &screen)) << screen.Dump();
  tmux.SendKeys({"C-c"});
  ASSERT_TRUE(WaitForStatus(tmux, "Stopped at your request", &screen)) << screen.Dump();
  EXPECT_FALSE(StatusHolds(screen, kUp)) << screen.Dump();
  EXPECT_EQ(ScreenCells(screen), ScreenCells(before)) << screen.Dump();
  // The table goes on as before.
  tmux.SendKeys({"Down"});
  ASSERT_TRUE(WaitForStatus(tmux, "record 2 ", &screen)) << screen.Dump();
  tmux.SendKeys({"q"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

TEST(TablaSave, CtrlSSavesWhatIsShownAndAsksBeforeReplacing) {
  TABLA_SKIP_WITHOUT_TMUX();
  ScratchDir dir;
  const fs::path file = dir / "formas.db";
  MakeShapes(file);
  TmuxSession tmux(TablaWith({file.string(), "t"}, dir.path()));
  ASSERT_TRUE(tmux.Started());
  Snapshot screen;
  ASSERT_TRUE(WaitForStatus(tmux, "record 1 ", &screen)) << screen.Dump();
  tmux.SendKeys({"Right", "]", "w"});
  tmux.SendText("n = 4");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(WaitForStatus(tmux, "n = 4", &screen)) << screen.Dump();
  const auto save = [&] {
    tmux.SendKeys({"C-s"});
    ASSERT_TRUE(WaitForStatus(tmux, "Save as CSV to:", &screen)) << screen.Dump();
    tmux.SendText("fila.csv");
    tmux.SendKeys({"Enter"});
  };
  save();
  ASSERT_TRUE(WaitForStatus(tmux, "saved to fila.csv", &screen)) << screen.Dump();
  std::string expected = "id,name,city,n\r\n";
  for (const auto& row : AllRows(file, "SELECT * FROM t WHERE n = 4 ORDER BY name DESC").rows) {
    expected += *row[0] + "," + *row[1] + "," + row[2].value_or("") + "," + *row[3] + "\r\n";
  }
  EXPECT_EQ(clientes::testing::ReadFileBytes(dir / "fila.csv"), expected);
  // Again: asked first; n keeps the file, y replaces it.
  clientes::testing::WriteFileBytes(dir / "fila.csv", "mine\n");
  save();
  ASSERT_TRUE(WaitForStatus(tmux, "exists. Replace it? (y/n)", &screen)) << screen.Dump();
  tmux.SendKeys({"n"});
  ASSERT_TRUE(WaitForStatus(tmux, "not saved", &screen)) << screen.Dump();
  EXPECT_EQ(clientes::testing::ReadFileBytes(dir / "fila.csv"), "mine\n");
  save();
  ASSERT_TRUE(WaitForStatus(tmux, "Replace it?", &screen)) << screen.Dump();
  tmux.SendKeys({"y"});
  ASSERT_TRUE(WaitForStatus(tmux, "saved to fila.csv", &screen)) << screen.Dump();
  EXPECT_EQ(clientes::testing::ReadFileBytes(dir / "fila.csv"), expected);
  tmux.SendKeys({"q"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

// --csv writes the engine's own rows byte for byte as RFC 4180 says, which Python's csv
// module reads back as SQLite's values.
TEST(TablaCommandLine, CsvWritesEveryRecordAndListNamesEveryTable) {
  ScratchDir dir;
  const fs::path file = dir / "csv.db";
  RunSql(file,
         "CREATE TABLE raro (id INTEGER PRIMARY KEY, t TEXT, r REAL, b BLOB);"
         "INSERT INTO raro VALUES (1, 'plain', 2.5, x'00ff'), (2, '', NULL, NULL), "
         "(3, NULL, -0.125, NULL), (4, 'a,b', 1e20, NULL), (5, 'say \"hi\"', 3.0, NULL), "
         "(6, 'two' || char(13, 10) || 'lines', 7, NULL), (7, 'Peña 漢字 😀', 0, NULL);"
         "CREATE VIEW vista AS SELECT id, t FROM raro; CREATE TABLE \"año\" (x);");
  const Outcome csv = RunTabla({"--csv", file.string(), "raro"});
  ASSERT_EQ(csv.exit_code, 0) << csv.err;
  EXPECT_EQ(csv.out,
            "id,t,r,b\r\n"
            "1,plain,2.5,00FF\r\n"
            "2,\"\",,\r\n"
            "3,,-0.125,\r\n"
            "4,\"a,b\",1e+20,\r\n"
            "5,\"say \"\"hi\"\"\",3,\r\n"
            "6,\"two\r\nlines\",7,\r\n"
            "7,Peña 漢字 😀,0,\r\n");
  // Python's csv module reads each record as SQLite holds it (a null and an empty text alike
  // read as empty there).
  clientes::testing::WriteFileBytes(dir / "out.csv", csv.out);
  const std::string check =
      "import csv, sqlite3, sys\n"
      "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8')))\n"
      "db = sqlite3.connect(sys.argv[2])\n"
      "want = [[str(v) if v is not None else '' for v in r] for r in\n"
      "        db.execute('SELECT id, t FROM raro ORDER BY id')]\n"
      "got = [r[:2] for r in rows[1:]]\n"
      "print('same' if got == want and rows[0] == ['id', 't', 'r', 'b'] else repr(got))\n";
  clientes::testing::WriteFileBytes(dir / "check.py", check);
  const auto python = clientes::e2e::RunProgram(
      {"python3", (dir / "check.py").string(), (dir / "out.csv").string(), file.string()});
  EXPECT_EQ(python.out, "same\n") << python.err;
  // A view, and a table that is not there.
  EXPECT_EQ(RunTabla({"--csv", file.string(), "vista"}).out.substr(0, 15), "id,t\r\n1,plain\r\n");
  const Outcome missing = RunTabla({"--csv", file.string(), "nada"});
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_NE(missing.err.find("no table or view named nada"), std::string::npos);
  // --list: the schema's order for SQLite, mdb-tables -1's for Access.
  EXPECT_EQ(RunTabla({"--list", file.string()}).out, "raro\nvista\naño\n");
  for (const auto& entry : fs::directory_iterator(clientes::testing::AccessFixtures())) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".mdb" && extension != ".accdb") continue;
    std::string listed;
    for (const std::string& name : MdbTables(entry.path())) listed += name + "\n";
    EXPECT_EQ(RunTabla({"--list", entry.path().string()}).out, listed) << entry.path();
  }
}

}  // namespace
}  // namespace clientes::tabla::e2e

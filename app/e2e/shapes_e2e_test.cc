// The real clientes in tmux on every shape an SQLite "Clientes" can take besides the plain
// table: a table whose row ids have gaps, a WITHOUT ROWID table, a view over a table and a
// view that sorts. Each is browsed beside the plain table of the same records, key for key,
// and shows the same screens; a record another program deletes while it is browsed is passed
// over, in the plain table too.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/e2e/e2e_for_test.h"

namespace clientes::e2e {
namespace {

constexpr int kRecords = 300;

struct Shape {
  const char* name;
  // Turn the plain table "Clientes" of the numbered customers (records 1..300 in order) into
  // the shape; the records end up in a table named `table`.
  std::string (*statements)(const std::string& columns);
  const char* table;
};

// The column definitions with Numero as the table's INTEGER PRIMARY KEY.
std::string Keyed(const std::string& columns) {
  std::string keyed = columns;
  keyed.replace(keyed.find("Numero INTEGER"), 14, "Numero INTEGER PRIMARY KEY");
  return keyed;
}

const Shape kPlainTable = {"PlainTable", [](const std::string&) { return std::string(); },
                           "Clientes"};

const Shape kShapes[] = {
    {"RowIdsWithGaps",
     [](const std::string& columns) {
       // Twice the records, with row ids 1, 2, 3, ...; then every even one deleted.
       return "ALTER TABLE Clientes RENAME TO Datos; CREATE TABLE Clientes (" + columns +
              "); INSERT INTO Clientes (rowid, Numero, Nombre, Telefono, Ciudad, Alta, Saldo) "
              "SELECT 2 * d.rowid - 1 + j.j, d.* FROM Datos AS d "
              "CROSS JOIN (SELECT 0 AS j UNION ALL SELECT 1) AS j; "
              "DELETE FROM Clientes WHERE rowid % 2 = 0; DROP TABLE Datos;";
     },
     "Clientes"},
    {"WithoutRowId",
     [](const std::string& columns) {
       return "ALTER TABLE Clientes RENAME TO Datos; CREATE TABLE Clientes (" + columns +
              ", PRIMARY KEY (Numero)) WITHOUT ROWID; INSERT INTO Clientes SELECT * FROM Datos; "
              "DROP TABLE Datos;";
     },
     "Clientes"},
    {"ViewOverATable",
     [](const std::string& columns) {
       return "ALTER TABLE Clientes RENAME TO Viejos; CREATE TABLE Datos (" + Keyed(columns) +
              "); INSERT INTO Datos SELECT * FROM Viejos; DROP TABLE Viejos; "
              "CREATE VIEW Clientes AS SELECT * FROM Datos;";
     },
     "Datos"},
    {"ViewThatSorts",
     [](const std::string& columns) {
       // Stored from the last record to the first: only the view's ORDER BY puts them right.
       return "ALTER TABLE Clientes RENAME TO Viejos; CREATE TABLE Datos (" + columns +
              "); INSERT INTO Datos SELECT * FROM Viejos ORDER BY Numero DESC; "
              "DROP TABLE Viejos; CREATE VIEW Clientes AS SELECT * FROM Datos ORDER BY Numero;";
     },
     "Datos"},
};

std::string NameOf(const ::testing::TestParamInfo<Shape>& info) { return info.param.name; }

// clientes started on the numbered customers in `shape`.
class ShapeSession {
 public:
  explicit ShapeSession(const Shape& shape) {
    const FixtureTable table = NumberedCustomers(kRecords);
    WriteTaller(dir_.path(), table);
    const std::string statements = shape.statements(table.columns);
    if (!statements.empty()) ChangeDatabase(file(), statements);
    tmux_ = std::make_unique<TmuxSession>(ClientesIn(dir_.path()));
  }
  TmuxSession& tmux() { return *tmux_; }
  std::filesystem::path file() const { return dir_ / "taller.mdb"; }

 private:
  TempDir dir_;
  std::unique_ptr<TmuxSession> tmux_;
};

std::vector<std::string> Times(int n, const std::string& key) {
  return std::vector<std::string>(static_cast<size_t>(n), key);
}

class SameScreens : public ::testing::TestWithParam<Shape> {
 protected:
  void SetUp() override { CLIENTES_SKIP_WITHOUT_TMUX(); }
};

TEST_P(SameScreens, AsThePlainTableKeyForKey) {
  ShapeSession plain(kPlainTable);
  ShapeSession shaped(GetParam());
  ASSERT_TRUE(plain.tmux().Started());
  ASSERT_TRUE(shaped.tmux().Started());
  struct Step {
    const char* what;
    std::vector<std::string> keys;
    int first, last, row;  // the window the plain table shows
  };
  const Step steps[] = {
      {"the first screen", {}, 1, 24, 1},
      {"Down to the window's last row", Times(23, "Down"), 1, 24, 24},
      {"Down across the window's edge", {"Down"}, 2, 25, 24},
      {"Up to the window's first row", Times(23, "Up"), 2, 25, 1},
      {"Up across the window's edge", {"Up"}, 1, 24, 1},
      {"PgDn past the first rows read", Times(3, "NPage"), 73, 96, 1},
      {"Up across the window's edge there", {"Up"}, 72, 95, 1},
      {"Ctrl+End", {"C-End"}, 277, 300, 24},
      {"Up at the end", Times(24, "Up"), 276, 299, 1},
      {"Ctrl+Home", {"C-Home"}, 1, 24, 1},
      {"PgDn past all the rows held", Times(11, "NPage"), 265, 288, 1},
      {"PgUp back to the first record", Times(11, "PPage"), 1, 24, 1},
  };
  for (const Step& step : steps) {
    plain.tmux().SendKeys(step.keys);
    shaped.tmux().SendKeys(step.keys);
    Snapshot expected;
    ASSERT_TRUE(plain.tmux().WaitUntil(
        [&](const Snapshot& s) { return ShowsRecords(s, step.first, step.last, step.row); },
        &expected))
        << step.what << " on the plain table: " << DescribeWindow(expected);
    Snapshot got;
    EXPECT_TRUE(shaped.tmux().WaitUntil(
        [&](const Snapshot& s) {
          return s.rows == expected.rows && Highlight(s) == Highlight(expected);
        },
        &got))
        << step.what << ": expected\n"
        << expected.Dump() << "got\n"
        << got.Dump();
  }
  for (ShapeSession* session : {&plain, &shaped}) {
    session->tmux().SendKeys({"Escape"});
    EXPECT_EQ(session->tmux().WaitForExit(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, SameScreens, ::testing::ValuesIn(kShapes), NameOf);

class DeletedMeanwhile : public ::testing::TestWithParam<Shape> {
 protected:
  void SetUp() override { CLIENTES_SKIP_WITHOUT_TMUX(); }
};

// The window shows `records` on rows 1.. with the highlight on `row`.
bool ShowsList(const Snapshot& screen, const std::vector<int>& records, int row) {
  for (size_t i = 0; i < records.size(); ++i) {
    if (RecordOnRow(screen, static_cast<int>(i) + 1) != records[i]) return false;
  }
  return Highlight(screen).row == row;
}

std::vector<int> RecordsFrom(int first, int count, const std::vector<int>& deleted) {
  std::vector<int> records;
  for (int k = first; static_cast<int>(records.size()) < count; ++k) {
    if (std::find(deleted.begin(), deleted.end(), k) == deleted.end()) records.push_back(k);
  }
  return records;
}

TEST_P(DeletedMeanwhile, IsPassedOver) {
  ShapeSession session(GetParam());
  TmuxSession& tmux = session.tmux();
  ASSERT_TRUE(tmux.Started());
  ASSERT_TRUE(WaitForWindow(tmux, 1, 24, 1));
  const std::string from = std::string("DELETE FROM ") + GetParam().table + " WHERE Numero IN ";
  // Records not yet on the screen.
  ChangeDatabase(session.file(), from + "(30, 31)");
  tmux.SendKeys({"NPage"});
  Snapshot screen;
  EXPECT_TRUE(tmux.WaitUntil(
      [](const Snapshot& s) {
        return ShowsList(s, RecordsFrom(25, 24, {30, 31}), 1);
      },
      &screen))
      << DescribeWindow(screen);
  // The current record.
  ChangeDatabase(session.file(), from + "(25)");
  tmux.SendKeys({"Down"});
  EXPECT_TRUE(tmux.WaitUntil([](const Snapshot& s) { return Highlight(s).row == 2; }, &screen))
      << DescribeWindow(screen);
  tmux.SendKeys({"C-Home", "NPage"});
  EXPECT_TRUE(tmux.WaitUntil(
      [](const Snapshot& s) {
        return ShowsList(s, RecordsFrom(26, 24, {30, 31}), 1);
      },
      &screen))
      << DescribeWindow(screen);
  tmux.SendKeys({"C-End"});
  EXPECT_TRUE(WaitForWindow(tmux, kRecords - 23, kRecords, 24));
  tmux.SendKeys({"Escape"});
  EXPECT_EQ(tmux.WaitForExit(), 0) << tmux.Capture().Dump();
}

std::vector<Shape> AllShapes() {
  std::vector<Shape> all = {kPlainTable};
  all.insert(all.end(), std::begin(kShapes), std::end(kShapes));
  return all;
}

INSTANTIATE_TEST_SUITE_P(Shapes, DeletedMeanwhile, ::testing::ValuesIn(AllShapes()), NameOf);

}  // namespace
}  // namespace clientes::e2e

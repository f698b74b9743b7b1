// MAIN as a user meets it: on fresh demo databases (demo/make-demo), as an SQLite file and as
// an Access file, browsed by the program's own MAIN on a headless console of 80 by 25, with
// the keys scripted and the screen read at every key poll. On the record set MAIN leaves
// open: the record skip adaptor at both ends of the data, the empty fields of later records,
// and the data source's failure texts as they reach the user's report.
#include "app/clientes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "core/object.h"
#include "testing/bridge/bridge_for_test.h"
#include "testing/demo/make_demo_for_test.h"
#include "testing/files/files_for_test.h"

namespace clientes {
namespace {

namespace fs = std::filesystem;

// What the user saw when the program polled the keyboard.
struct Seen {
  std::vector<std::string> rows;   // each row as the terminal shows it (UTF-8), blanks kept
  std::vector<std::string> attrs;  // one letter a cell: '#' for the highlight (N/W), else '.'
};

// The record a data row shows: the number in the first column, 0 for none.
int RecordOnRow(const Seen& screen, int row) {
  return std::atoi(screen.rows[static_cast<size_t>(row)].substr(5, 10).c_str());
}

// A headless console that notes the screen it shows at every key poll; 'seen' outlives it.
class WatchedConsole final : public HeadlessBackend {
 public:
  explicit WatchedConsole(std::vector<Seen>* seen) : seen_(seen) {}
  std::optional<InputEvent> ReadEvent(int timeout_ms, bool want_mouse) override {
    Seen now;
    for (int r = 0; r < shown().rows; ++r) {
      std::string attrs;
      for (int c = 0; c < shown().cols; ++c)
        attrs.push_back(shown().At(r, c).attr == 112 ? '#' : '.');
      now.rows.push_back(RowUtf8(r));
      now.attrs.push_back(std::move(attrs));
    }
    seen_->push_back(std::move(now));
    return HeadlessBackend::ReadEvent(timeout_ms, want_mouse);
  }

 private:
  std::vector<Seen>* seen_;
};

// A test that runs in a scratch directory, with the bridge ready and every raised error
// recorded instead of reported.
class ThroughTheBridge : public testing::BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    previous_ = fs::current_path();
    fs::current_path(dir_.path());
  }
  void TearDown() override {
    ReleaseProgramValues();
    fs::current_path(previous_);
    BridgeTest::TearDown();
  }

  // Runs MAIN with these keys and then Esc; returns the screen at each key poll (the first
  // one shows the first screen) and leaves the final screen in final_. MAIN's record set
  // stays open afterwards.
  std::vector<Seen> RunMain(const std::vector<int>& keys) {
    std::vector<Seen> seen;
    auto console = std::make_unique<WatchedConsole>(&seen);
    WatchedConsole* watched = console.get();
    for (int key : keys) console->PushKey(key);
    console->PushKey(keys::kEsc);
    InstallConsole(std::move(console));
    MAIN();
    final_ = watched->shown();
    ReleaseConsole();
    return seen;
  }

  // What column k's value callback returns: field k - 1 of the current record.
  static Value Column(int k) {
    Value field = Send(ORECORDSET(), "FIELDS", {Value::Integer(k - 1)});
    return Send(field, "VALUE");
  }

  static int64_t Position() { return Send(ORECORDSET(), "ABSOLUTEPOSITION").Int(); }

  testing::ScratchDir dir_;
  fs::path previous_;
  ScreenModel final_;
};

// The demo as an SQLite file and as an Access file: make-demo's options for each.
class DemoThroughTheBridge : public ThroughTheBridge,
                             public ::testing::WithParamInterface<const char*> {
 protected:
  int MakeDemoOf(int rows) {
    std::vector<std::string> arguments = {std::to_string(rows), "taller.mdb"};
    if (std::string(GetParam()) == "--access ") arguments.insert(arguments.begin(), "--access");
    return testing::MakeDemo(arguments);
  }
};

INSTANTIATE_TEST_SUITE_P(SqliteAndAccess, DemoThroughTheBridge, ::testing::Values("", "--access "));

// The first screen of the demo, as it always is: six columns over the first 24 records,
// empty fields blank, the current cell (record 1's number) highlighted.
const std::vector<std::string> kFirstScreen = {
    "     Columna 1  Columna 2     Columna 3   Columna 4 Columna 5 Columna 6         ",
    "              1 José Martínez 637 919 729 Sevilla   09/04/04        -520.93     ",
    "              2 María Díaz    674 838 458 Zaragoz   02/24/05        -441.86     ",
    "              3 Ángel Vázquez 611 757 187 Cádiz     08/16/05        -362.79     ",
    "              4 Lucía Sánchez 648 676 916 Segovia   02/05/06        -283.72     ",
    "              5 Ramón Romero  685 595 645 Córdoba   07/28/06        -204.65     ",
    "              6 Begoña Peña   622 514 374 León      01/17/07        -125.58     ",
    "              7 Iñaki Fernánd 659 433 103 Ávila     07/09/07         -46.51     ",
    "              8 Sofía Domíngu 696 352 832 Málaga    12/29/07          32.56     ",
    "              9 Andrés López  633 271 561 A Coruñ   06/19/08         111.63     ",
    "             10 Nuria Álvarez 670 190 290 Jaén      12/09/08         190.70     ",
    "             11 Óscar Castaño 607 109 019 Barcelo   05/31/09         269.77     ",
    "             12 Inés Gómez    644 028 748 Bilbao    11/20/09         348.84     ",
    "             13 Jesús Navarro 681 947 477 Cáceres   05/12/10         427.91     ",
    "             14 Carmen García 618 866 206 Madrid    11/01/10         506.98     ",
    "             15 Raúl Muñoz    655 785 935 Valenci   04/23/11         586.05     ",
    "             16 Marta Ibáñez  692 704 664 Logroño   10/13/11         665.12     ",
    "             17 José Pérez                Sevilla   04/03/12         744.19     ",
    "             18 María Gutiérr 666 542 122 Zaragoz   09/23/12         823.26     ",
    "             19 Ángel Martíne 603 461 851 Cádiz     03/15/13         902.33     ",
    "             20 Lucía Díaz    640 380 580 Segovia   09/04/13         981.40     ",
    "             21 Ramón Vázquez 677 299 309 Córdoba   02/24/14        1060.47     ",
    "             22 Begoña Sánche 614 218 038 León      08/16/14        1139.54     ",
    "             23 Iñaki Romero  651 137 767           02/05/15        1218.61     ",
    "             24 Sofía Peña    688 056 496 Málaga    07/28/15        1297.68     ",
};

// The attributes of a screen whose highlight covers 'length' cells of 'row' from 'col'.
std::vector<std::string> HighlightAt(int row, int col, int length) {
  std::vector<std::string> attrs(25, std::string(80, '.'));
  attrs[static_cast<size_t>(row)].replace(static_cast<size_t>(col), static_cast<size_t>(length),
                                          static_cast<size_t>(length), '#');
  return attrs;
}

// Records first..first + 23 on the data rows, in order.
void ExpectRecords(const Seen& screen, int first) {
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(RecordOnRow(screen, row), first + row - 1) << "row " << row;
  }
}

TEST_P(DemoThroughTheBridge, TheProgramBrowsesTheDemoDatabase) {
  ASSERT_EQ(MakeDemoOf(1000), 0);
  const std::vector<Seen> seen = RunMain(
      {keys::kDown, keys::kPgDn, keys::kCtrlEnd, keys::kCtrlHome, keys::kRight, keys::kLeft});
  ASSERT_TRUE(Raised().empty()) << Raised().front().description;
  ASSERT_EQ(seen.size(), 7u);  // one poll a key, Esc's included

  EXPECT_EQ(seen[0].rows, kFirstScreen);
  EXPECT_EQ(seen[0].attrs, HighlightAt(1, 5, 10));
  // Down: the highlight moves down a row over the same records.
  EXPECT_EQ(seen[1].rows, kFirstScreen);
  EXPECT_EQ(seen[1].attrs, HighlightAt(2, 5, 10));
  // PgDn from row 2: a window further on, the highlight on the same row.
  ExpectRecords(seen[2], 25);
  EXPECT_EQ(seen[2].attrs, HighlightAt(2, 5, 10));
  // Ctrl+End: the last record on the last row.
  ExpectRecords(seen[3], 977);
  EXPECT_EQ(seen[3].attrs, HighlightAt(24, 5, 10));
  // Ctrl+Home: the first screen again; Right moves to the name, Left back.
  EXPECT_EQ(seen[4].rows, kFirstScreen);
  EXPECT_EQ(seen[4].attrs, HighlightAt(1, 5, 10));
  EXPECT_EQ(seen[5].rows, kFirstScreen);
  EXPECT_EQ(seen[5].attrs, HighlightAt(1, 16, 13));
  EXPECT_EQ(seen[6].rows, kFirstScreen);
  EXPECT_EQ(seen[6].attrs, HighlightAt(1, 5, 10));
  // Esc: the screen cleared, the cursor at the top left corner.
  EXPECT_EQ(final_.cells, std::vector<Cell>(final_.cells.size()));
  EXPECT_EQ(final_.cursor_row, 0);
  EXPECT_EQ(final_.cursor_col, 0);

  // On the record set MAIN opened, left on the first record by Ctrl+Home.
  EXPECT_EQ(Position(), 1);
  EXPECT_EQ(Send(ORECORDSET(), "RECORDCOUNT").Int(), 1000);

  // RecordsetSkip at both ends.
  struct Skip {
    int64_t from;  // the position before the skip
    int64_t request;
    int64_t moved;
    int64_t to;
  };
  const Skip skips[] = {
      {999, 3, 1, 1000}, {1000, 1, 0, 1000}, {1000, 0, 0, 1000}, {2, -3, -1, 1},
      {1, -1, 0, 1},     {1, 0, 0, 1},       {500, 24, 24, 524}, {524, -24, -24, 500},
  };
  for (const Skip& skip : skips) {
    Send(ORECORDSET(), "_ABSOLUTEPOSITION", {Value::Integer(skip.from)});
    ASSERT_EQ(Position(), skip.from);
    EXPECT_EQ(RecordsetSkip(Value::Integer(skip.request)).Int(), skip.moved)
        << "from " << skip.from << " by " << skip.request;
    EXPECT_EQ(Position(), skip.to) << "from " << skip.from << " by " << skip.request;
  }
  // GoTop and GoBottom.
  Send(ORECORDSET(), "MOVELAST");
  EXPECT_EQ(Column(1).Int(), 1000);
  Send(ORECORDSET(), "MOVEFIRST");
  EXPECT_EQ(Column(1).Int(), 1);
  EXPECT_TRUE(Raised().empty()) << Raised().front().description;
}

TEST_P(DemoThroughTheBridge, LaterRecordsHoldEmptyFieldsTheFirstHasNone) {
  ASSERT_EQ(MakeDemoOf(100), 0);
  // The program pages over all of them.
  RunMain({keys::kPgDn, keys::kPgDn, keys::kPgDn, keys::kPgDn, keys::kPgDn, keys::kCtrlEnd});
  EXPECT_TRUE(Raised().empty());
  int nulls = 0, shown_nulls = 0;
  for (int record = 1; record <= 100; ++record) {
    Send(ORECORDSET(), "_ABSOLUTEPOSITION", {Value::Integer(record)});
    for (int k = 1; k <= 11; ++k) {
      const bool empty = Column(k).IsNil();
      EXPECT_FALSE(empty && (k <= 2 || k == 6 || record == 1))
          << "record " << record << " field " << k;
      nulls += empty;
      shown_nulls += empty && k <= 6;
    }
  }
  EXPECT_GT(nulls, 50);
  EXPECT_GT(shown_nulls, 5);
  EXPECT_TRUE(Raised().empty());
}

TEST_F(ThroughTheBridge, DataSourceFailuresReachTheReport) {
  testing::RunSql(dir_ / "vacia.mdb", "CREATE TABLE Clientes (a INTEGER, b TEXT, c TEXT);");
  struct Case {
    std::optional<std::string> database;  // copied to taller.mdb; none: no file
    std::string subsystem;
    std::string operation;
    std::string text;
  };
  const Case cases[] = {
      {std::nullopt, "adodb.connection", "OPEN",
       "The database file \"" + (fs::current_path() / "taller.mdb").string() +
           "\" does not exist."},
      {"vacia.mdb", "adodb.recordset", "MOVEFIRST",
       "MoveFirst cannot be done: the query \"Select * from Clientes\" returned no records."},
  };
  for (const Case& c : cases) {
    fs::remove(dir_ / "taller.mdb");
    if (c.database) fs::copy_file(dir_ / *c.database, dir_ / "taller.mdb");
    ClearRaised();
    RunMain({});
    ASSERT_FALSE(Raised().empty()) << c.operation;
    const testing::Reported& error = Raised().front();
    EXPECT_EQ(error.subsystem, c.subsystem);
    EXPECT_EQ(error.operation, c.operation);
    EXPECT_EQ(error.gen_code, 1001);
    EXPECT_EQ(error.sub_code, 9);  // DISP_E_EXCEPTION: the server's own text
    EXPECT_EQ(error.description, c.text);
    // A missing file is never created.
    EXPECT_EQ(fs::exists(dir_ / "taller.mdb"), c.database.has_value());
    ReleaseProgramValues();
  }

  // A table of three fields: the fourth column's FIELDS fails with the data source's text
  // when the first stabilisation lays the columns out.
  fs::remove(dir_ / "taller.mdb");
  fs::copy_file(dir_ / "vacia.mdb", dir_ / "taller.mdb");
  testing::RunSql(dir_ / "taller.mdb", "INSERT INTO Clientes VALUES (1, 'x', 'y');");
  ClearRaised();
  RunMain({});
  ASSERT_GE(Raised().size(), 2u);  // FIELDS, then VALUE sent to the handler's nil
  EXPECT_EQ(Raised()[1].operation, "VALUE");
  EXPECT_EQ(Raised()[0].subsystem, "adodb.recordset");
  EXPECT_EQ(Raised()[0].operation, "FIELDS");
  EXPECT_EQ(Raised()[0].description,
            "Field index 3 is out of range: the query \"Select * from Clientes\" has 3 fields "
            "(0 to 2).");
}

}  // namespace
}  // namespace clientes

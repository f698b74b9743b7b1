// The demo database as the program reads it: made fresh by demo/make-demo, as an SQLite file
// and as an Access file, opened with the application's own sequence of sends through the
// automation bridge, moved with its record skip adaptor. Also the data source's failure texts
// as they reach the user's report, and the Access demo read back by mdbtools.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/clientes.h"
#include "automation/tole_auto.h"
#include "core/object.h"
#include "core/value_text.h"
#include "demo/access_round_trip_for_test.h"
#include "platform/ado/bridge_for_test.h"
#include "platform/ado/files_for_test.h"

namespace clientes {
namespace {

namespace fs = std::filesystem;

int MakeDemo(const std::string& arguments) {
  const std::string command =
      "CLIENTES_SQLITE_TO_ACCESS=" + testing::ShellQuoted(CLIENTES_SQLITE_TO_ACCESS) + " " +
      CLIENTES_MAKE_DEMO + " " + arguments + " 2>/dev/null";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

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

  // Start-up steps 2 to 10 of the program, exactly as it sends them.
  void StartUp() {
    OCONEXION() = NewOleAuto({Value::String("adodb.connection")});
    Send(OCONEXION(), "OPEN", {Value::String(kConnectionString)});
    ORECORDSET() = NewOleAuto({Value::String("adodb.recordset")});
    EXPECT_EQ(Send(ORECORDSET(), "_LOCKTYPE", {Value::Integer(3)}).Int(), 3);
    EXPECT_EQ(Send(ORECORDSET(), "_CURSORTYPE", {Value::Integer(1)}).Int(), 1);
    Send(ORECORDSET(), "ACTIVECONNECTION", {OCONEXION()});
    Send(ORECORDSET(), "_SOURCE", {Value::String("Select * from Clientes")});
    Send(ORECORDSET(), "OPEN");
    Send(ORECORDSET(), "MOVEFIRST");
  }

  // What column k's value callback returns: field k - 1 of the current record.
  static Value Column(int k) {
    Value field = Send(ORECORDSET(), "FIELDS", {Value::Integer(k - 1)});
    return Send(field, "VALUE");
  }

  static int64_t Position() { return Send(ORECORDSET(), "ABSOLUTEPOSITION").Int(); }

  testing::ScratchDir dir_;
  fs::path previous_;
};

// The demo as an SQLite file and as an Access file: make-demo's options for each.
class DemoThroughTheBridge : public ThroughTheBridge,
                             public ::testing::WithParamInterface<const char*> {
 protected:
  int MakeDemoOf(int rows) { return MakeDemo(GetParam() + std::to_string(rows) + " taller.mdb"); }
};

INSTANTIATE_TEST_SUITE_P(SqliteAndAccess, DemoThroughTheBridge, ::testing::Values("", "--access "));

TEST_P(DemoThroughTheBridge, DemoDatabaseBrowsesWithTheProgramsSends) {
  ASSERT_EQ(MakeDemoOf(1000), 0);
  StartUp();
  ASSERT_TRUE(Raised().empty()) << Raised().front().description;
  EXPECT_EQ(Position(), 1);
  EXPECT_EQ(Send(ORECORDSET(), "RECORDCOUNT").Int(), 1000);

  // The first record: a number, three texts (code page 850), a date and a currency value,
  // each as wide as the layout allows: max(9, display length), separated by one blank.
  const std::vector<std::string> kinds = {"N", "C", "C", "C", "D", "N"};
  int width = -1;
  for (int k = 1; k <= 6; ++k) {
    const Value value = Column(k);
    EXPECT_EQ(std::string(1, value.Type()), kinds[k - 1]) << "column " << k;
    width += 1 + std::max(9, LenVal(value, Value(), Value::String("")));
  }
  EXPECT_LE(width, 80);
  EXPECT_EQ(Column(1).Int(), 1);
  EXPECT_EQ(Column(2).Str(), "Jos\x82 Mart\xa1nez");  // "José Martínez" in code page 850
  EXPECT_EQ(Column(4).Str(), "Sevilla");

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
  StartUp();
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
    StartUp();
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

  // A table of three fields: the fourth column's FIELDS fails with the data source's text.
  fs::remove(dir_ / "taller.mdb");
  fs::copy_file(dir_ / "vacia.mdb", dir_ / "taller.mdb");
  testing::RunSql(dir_ / "taller.mdb", "INSERT INTO Clientes VALUES (1, 'x', 'y');");
  ClearRaised();
  StartUp();
  ASSERT_TRUE(Raised().empty());
  EXPECT_TRUE(Column(4).IsNil());
  ASSERT_EQ(Raised().size(), 2u);  // FIELDS, then VALUE sent to the handler's nil
  EXPECT_EQ(Raised()[0].subsystem, "adodb.recordset");
  EXPECT_EQ(Raised()[0].operation, "FIELDS");
  EXPECT_EQ(Raised()[0].description,
            "Field index 3 is out of range: the query \"Select * from Clientes\" has 3 fields "
            "(0 to 2).");
}

TEST(MakeDemo, IsDeterministicAndChecksItsArguments) {
  testing::ScratchDir dir;
  for (const std::string kind : {"", "--access "}) {
    ASSERT_EQ(MakeDemo(kind + "250 " + (dir / "a.mdb").string()), 0) << kind;
    ASSERT_EQ(MakeDemo(kind + "250 " + (dir / "b.mdb").string()), 0) << kind;
    EXPECT_EQ(testing::ReadFileBytes(dir / "a.mdb"), testing::ReadFileBytes(dir / "b.mdb")) << kind;
    for (const char* rows : {"0", "-5", "mil", "1e6"}) {
      EXPECT_EQ(MakeDemo(kind + rows + " " + (dir / "c.mdb").string()), 2) << kind << rows;
    }
    EXPECT_FALSE(fs::exists(dir / "c.mdb"));
  }
  // Nothing is left beside the target.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

// The Access demo holds the SQLite demo's records: 1,000 with an inline usage map, and
// 20,000 (about 700 data pages) with a reference map. mdb-tables, mdb-count and mdb-export
// read them all; the data-access objects, which read an Access table whole within 2 seconds,
// give the same values as from the SQLite demo.
TEST(MakeDemo, AccessDemoHoldsTheSqliteDemosRecords) {
  testing::ScratchDir dir;
  for (int rows : {1000, 20000}) {
    SCOPED_TRACE(std::to_string(rows) + " records");
    const fs::path sqlite = dir / "demo.sqlite", access = dir / "demo.mdb";
    ASSERT_EQ(MakeDemo(std::to_string(rows) + " " + sqlite.string()), 0);
    ASSERT_EQ(MakeDemo("--access " + std::to_string(rows) + " " + access.string()), 0);
    testing::ExpectMdbtoolsGiveBack(sqlite, access);
    if (rows == 1000) testing::ExpectSameThroughTheRecordset(sqlite, access);
  }
}

}  // namespace
}  // namespace clientes

// The data-access objects over SQLite files made by the tests, driven through IDispatch as
// the automation bridge drives them.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "platform/ado/open_database.h"
#include "platform/ado/register.h"
#include "platform/com/interfaces.h"
#include "platform/com/text_conversion.h"
#include "platform/data/data_error.h"
#include "platform/data/wait_watch.h"
#include "testing/bridge/dispatch_for_test.h"
#include "testing/files/files_for_test.h"

namespace clientes::testing {
namespace {

using namespace com;

// Makes small SQLite files in a scratch folder, opens them through connection strings and checks
// what the connection, record set and field objects answer. A test writes its file with SQLite
// directly, then calls members by name through IDispatch and compares the HRESULT, the error text
// and the value in each Outcome. Where another program matters, a second SQLite connection or a
// child process locks or changes the same file meanwhile. The delivered length and TMPDIR belong
// to the whole process, so a test that changes either puts it back for the tests after it.
class SqliteObjects : public ::testing::Test {
 protected:
  // Calls with the same name address the same path, so a test that needs several files gives each
  // its own name. The path comes back as a string, ready for a connection string or for
  // sqlite3_open.
  std::string Db(const std::string& sql, const char* name = "t.db") {
    const std::filesystem::path path = dir_ / name;
    RunSql(path, sql);
    return path.string();
  }

  // The value, type and defined size of field 0 of the first record of `query`.
  struct First {
    // The variant's type tag followed by its value, such as "I4 42", so that one comparison checks
    // both how a value is delivered and what it is.
    std::string value;
    // What the field's Type member answers, which can differ from the tag in `value`: an INTEGER
    // column that holds 5000000000 gives type 3 with an "I8" value.
    int32_t type = 0;
    int32_t size = 0;
  };
  // Opens a connection and record set of its own and lets go of them on return; only copied text
  // and numbers leave. A query without records still gives a field object here, but reading its
  // Value then fails.
  First FirstField(const std::string& file, const std::string& query) {
    OpenRecordset rs = OpenQuery(ConnectionStringFor(file), query);
    Outcome field = Send(rs.recordset.Get(), "Fields", {I4(0)});
    // GoogleTest's fatal assertions return without a value, so they do not compile in a method
    // that returns First. The check records the failure, and the early return keeps the calls
    // below from using an object that was never given.
    EXPECT_EQ(field.hr, S_OK) << query << ": " << field.description;
    if (FAILED(field.hr)) return {};
    ComPtr<IDispatch> object = field.Object();
    return {VariantText(Send(object.Get(), "Value").value), Send(object.Get(), "Type").Int(),
            Send(object.Get(), "DefinedSize").Int()};
  }

  // GoogleTest builds a new fixture for each test, so tests do not see each other's files even
  // though most of them use the name "t.db".
  ScratchDir dir_;
};

// The field's Type follows the declared type, while the value's own variant type follows what is
// stored. SMALLINT with 70000 shows both: the type stays 2, but the value comes as I4 because
// 70000 is above 32767, the most an I2 holds.
TEST_F(SqliteObjects, TypesFollowTheDeclaredTypeOrTheStoredValue) {
  struct Case {
    // Pasted after the column name; an empty string makes "(v )", a column of no declared type,
    // whose Type then comes from the stored value.
    const char* declared;
    // An SQL literal, quotes included. SQLite may convert it on the way in by the column's
    // affinity: '-12.34' in a MONEY column is stored as a number, while 'abc' in an INTEGER column
    // stays text.
    const char* stored;
    const char* value;
    int32_t ado_type;
  };
  // Automation dates count days from 30 December 1899, Julian day 2415018.5, and a negative date's
  // fraction still counts forward from midnight. Julian 2415018.25 lies 0.25 before that day;
  // written as -0.25 it would read as 30 December 06:00, so 29 December 18:00 has to be -1.75. As
  // a Julian day, 20261222 falls far beyond the year 9999 and 0 lies thousands of years before the
  // year 100, so both keep their number. A DECIMAL holds at most 2^96 - 1, about 7.9e28, so a
  // value near 1.23e29 comes as R8.
  const Case cases[] = {
      {"INTEGER", "42", "I4 42", 3},
      {"INTEGER", "5000000000", "I8 5000000000", 3},
      {"BIGINT", "-9223372036854775808", "I8 -9223372036854775808", 20},
      {"BIGINT", "9223372036854775807", "I8 9223372036854775807", 20},
      {"INT8", "7", "I8 7", 20},
      {"UNSIGNED BIG INT", "5000000000", "I8 5000000000", 20},
      {"BIGINT", "2.5", "R8 2.5", 20},
      {"SMALLINT", "-12", "I2 -12", 2},
      {"SMALLINT", "70000", "I4 70000", 2},
      {"TINYINT", "200", "UI1 200", 17},
      {"BYTE", "7", "UI1 7", 17},
      {"REAL", "2.5", "R8 2.5", 5},
      {"DOUBLE PRECISION", "1e300", "R8 1e+300", 5},
      {"FLOAT", "-0.125", "R8 -0.125", 5},
      {"CURRENCY", "1234.5678", "CY 1234.5678", 6},
      {"MONEY", "'-12.34'", "CY -12.3400", 6},
      {"MONEY", "3", "CY 3.0000", 6},
      {"DECIMAL(10,2)", "123.45", "DECIMAL 123.45", 131},
      {"NUMERIC", "-7", "DECIMAL -7", 131},
      {"NUMERIC", "1e20", "DECIMAL 100000000000000000000", 131},
      {"DECIMAL", "-0.0000001", "DECIMAL -0.0000001", 131},
      {"NUMERIC", "'123456789012345678901234567890.5'", "R8 1.23456789012346e+29", 131},
      {"NUMERIC", "1e300", "R8 1e+300", 131},
      {"DATE", "'2024-02-29'", "DATE 2024-02-29 00:00:00", 7},
      {"DATETIME", "'2000-01-01 12:30:15'", "DATE 2000-01-01 12:30:15", 7},
      {"TIMESTAMP", "2451545.0", "DATE 2000-01-01 12:00:00", 7},
      // Julian days before 30 December 1899 keep their time of day on the right day.
      {"TIMESTAMP", "2415018.25", "DATE 1899-12-29 18:00:00", 7},
      {"DATETIME", "2415017.75", "DATE 1899-12-29 06:00:00", 7},
      {"DATE", "2415018", "DATE 1899-12-29 12:00:00", 7},
      {"DATETIME", "'1776-07-04 12:00'", "DATE 1776-07-04 12:00:00", 7},
      {"DATE", "'mañana'", "BSTR mañana", 7},
      // What no automation date can hold keeps the stored value.
      {"DATE", "'0099-12-31'", "BSTR 0099-12-31", 7},
      {"DATE", "20261222", "I4 20261222", 7},
      {"DATETIME", "0", "I4 0", 7},
      {"TIMESTAMP", "-1e300", "R8 -1e+300", 7},
      {"DATE", "1e300", "R8 1e+300", 7},
      {"BOOLEAN", "1", "BOOL 1", 11},
      {"BIT", "0", "BOOL 0", 11},
      {"YESNO", "'true'", "BOOL 1", 11},
      {"LOGICAL", "'no'", "BOOL 0", 11},
      // Logical texts as people store them, in any case; other text stays text.
      {"BOOLEAN", "'t'", "BOOL 1", 11},
      {"BOOLEAN", "'F'", "BOOL 0", 11},
      {"BOOL", "'Y'", "BOOL 1", 11},
      {"BOOL", "'n'", "BOOL 0", 11},
      {"BOOLEAN", "'TRUE'", "BOOL 1", 11},
      {"BOOLEAN", "'False'", "BOOL 0", 11},
      {"BOOL", "'Yes'", "BOOL 1", 11},
      {"BOOL", "'NO'", "BOOL 0", 11},
      {"BOOLEAN", "'1'", "BOOL 1", 11},
      {"BOOLEAN", "'0'", "BOOL 0", 11},
      {"BOOL", "0", "BOOL 0", 11},
      {"BOOLEAN", "'maybe'", "BSTR maybe", 11},
      {"BOOL", "'ja'", "BSTR ja", 11},
      {"TEXT", "'Begoña Ibáñez'", "BSTR Begoña Ibáñez", 203},
      {"VARCHAR(20)", "'Ελλάδα €'", "BSTR Ελλάδα €", 202},
      {"CLOB", "'a😀a'", "BSTR a😀a", 203},
      {"INTEGER", "'abc'", "BSTR abc", 3},
      {"BLOB", "x'010203'", "BYTES 01 02 03", 205},
      {"", "42", "I4 42", 3},
      {"", "6000000000", "I8 6000000000", 20},
      {"", "1.5", "R8 1.5", 5},
      {"", "'x'", "BSTR x", 202},
      {"", "x'00ff'", "BYTES 00 ff", 204},
      {"", "NULL", "NULL", 12},
      {"INTEGER", "NULL", "NULL", 3},
      {"TEXT", "NULL", "NULL", 203},
      {"DATE", "NULL", "NULL", 7},
  };
  std::string sql;
  // Every case gets a table of its own in one file, named by its index: case 0 becomes "CREATE
  // TABLE c0 (v INTEGER);INSERT INTO c0 VALUES (42);". The loop below finds its table by the same
  // index.
  for (size_t i = 0; i < std::size(cases); ++i) {
    sql += "CREATE TABLE c" + std::to_string(i) + " (v " + cases[i].declared + ");" +
           "INSERT INTO c" + std::to_string(i) + " VALUES (" + cases[i].stored + ");";
  }
  const std::string file = Db(sql);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const First first = FirstField(file, "SELECT * FROM c" + std::to_string(i));
    // The declared type and the literal are printed on failure because the table's name alone,
    // such as c17, would not tell which case went wrong.
    EXPECT_EQ(first.value, cases[i].value) << cases[i].declared << " " << cases[i].stored;
    EXPECT_EQ(first.type, cases[i].ado_type) << cases[i].declared << " " << cases[i].stored;
  }
}

TEST_F(SqliteObjects, TextReachesTheCallerAsExactUtf16) {
  // "€" and "😀" have no place in code page 850; the bridge's conversion makes them "?", so the
  // data source must deliver them intact.
  const std::string file = Db("CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('Peña € 😀');");
  OpenRecordset rs = OpenQuery(ConnectionStringFor(file), "SELECT * FROM t");
  Outcome field = Send(rs.recordset.Get(), "Fields", {I4(0)});
  Outcome value = Send(field.Object().Get(), "Value");
  // The 14 bytes of UTF-8 in the file become 9 UTF-16 units: one each for the letters, the spaces
  // and the euro sign, and a surrogate pair for the emoji.
  EXPECT_EQ(value.Text(), u"Pe\u00f1a \u20ac \U0001F600");
}

TEST_F(SqliteObjects, FieldsDescribeTheirColumns) {
  // The last field is NULL, so its type and size can come only from the declaration and not from a
  // stored value.
  const std::string file =
      Db("CREATE TABLE t (Numero INTEGER PRIMARY KEY, Nombre VARCHAR(30), Alta DATE, Saldo "
         "CURRENCY, Notas TEXT); INSERT INTO t VALUES (1, 'Ana', '2001-02-03', 1.5, NULL);");
  OpenRecordset rs = OpenQuery(ConnectionStringFor(file), "SELECT * FROM t");
  Outcome fields = Send(rs.recordset.Get(), "Fields");
  ASSERT_EQ(fields.hr, S_OK);
  EXPECT_EQ(Send(fields.Object().Get(), "Count").Int(), 5);
  struct Case {
    const char* name;
    int32_t type;
    int32_t size;
  };
  // In column order, since the loop uses the index both for this array and for the field. Nombre's
  // size is the length in VARCHAR(30); the integer, the date and the currency give the 4, 8 and 8
  // bytes of their values.
  const Case cases[] = {{"Numero", 3, 4},
                        {"Nombre", 202, 30},
                        {"Alta", 7, 8},
                        {"Saldo", 6, 8},
                        {"Notas", 203, 536870910}};
  // The bound matches the five columns and the five cases; a column added to the table needs a
  // case here and a new bound.
  for (int32_t i = 0; i < 5; ++i) {
    // By index through the collection's default member, and by name.
    Outcome by_index = Invoke(fields.Object().Get(), "Item", DISPATCH_PROPERTYGET, {I4(i)});
    ASSERT_EQ(by_index.hr, S_OK);
    ComPtr<IDispatch> field = by_index.Object();
    EXPECT_EQ(Send(field.Get(), "Name").Text(), Utf8ToUtf16(cases[i].name));
    EXPECT_EQ(Send(field.Get(), "Type").Int(), cases[i].type) << cases[i].name;
    EXPECT_EQ(Send(field.Get(), "DefinedSize").Int(), cases[i].size) << cases[i].name;
    // The same column must be found under its name; the name read back shows that both ways lead
    // to the same field.
    Outcome by_name = Send(rs.recordset.Get(), "Fields", {Str(std::string_view(cases[i].name))});
    EXPECT_EQ(Send(by_name.Object().Get(), "Name").Text(), Utf8ToUtf16(cases[i].name));
  }
}

// A column of no declared type says so in DeclaredType on every record, whatever value it
// holds (Type follows the value); a declared one gives its own type in both.
TEST_F(SqliteObjects, DeclaredTypeTellsAnUndeclaredColumnWhateverItHolds) {
  // Column u has no declared type, so SQLite converts nothing in it: 4, '4', 4.0, x'34' and NULL
  // stay an integer, a text, a real, a blob and a null. In the NUMERIC column n, a whole 4.0 would
  // be turned into an integer.
  const std::string file =
      Db("CREATE TABLE m (u, n NUMERIC, i INTEGER, t VARCHAR(5));"
         "INSERT INTO m VALUES (4, 4, 4, 'a'), ('4', 'x', 5, 'b'), (4.0, 4.5, NULL, NULL),"
         " (x'34', NULL, 6, 'c'), (NULL, 7, 7, 'd');");
  OpenRecordset rs = OpenQuery(ConnectionStringFor(file), "SELECT * FROM m");
  IDispatch* r = rs.recordset.Get();
  // Asks the record set for the field anew on each call, so the answer is about the record that is
  // current at that moment.
  const auto type = [&](int32_t column, const char* member) {
    Outcome field = Send(r, "Fields", {I4(column)});
    return Send(field.Object().Get(), member).Int();
  };
  // One entry for each record inserted above, in the same order; the loop moves on one record per
  // entry and does not look at EOF.
  const int32_t value_types[] = {3, 202, 5, 204, 12};  // of u's values, record by record
  for (const int32_t value_type : value_types) {
    EXPECT_EQ(type(0, "Type"), value_type);
    EXPECT_EQ(type(0, "DeclaredType"), 12) << "a column of no declared type";
    EXPECT_EQ(type(1, "DeclaredType"), 131);
    EXPECT_EQ(type(2, "DeclaredType"), 3);
    // In the third record i is NULL, yet Type stays 3: a declared column keeps its type when it
    // has no value.
    EXPECT_EQ(type(2, "Type"), 3);
    EXPECT_EQ(type(3, "DeclaredType"), 202);
    Send(r, "MoveNext");
  }
}

// Positions 1..5; Move stops one past either end, and further moves that way fail.
TEST_F(SqliteObjects, KeysetCursorMovesAndStopsAtTheEnds) {
  // The first five rows get row ids 1 to 5. Deleting 30 removes id 3, and 60 gets id 6, one above
  // the greatest, so the ids are 1, 2, 4, 5, 6. The gap makes position and row id differ: position
  // 3 is id 4, the value 40.
  const std::string file =
      Db("CREATE TABLE t (n INTEGER); INSERT INTO t VALUES (10), (20), (30), (40), (50);"
         "DELETE FROM t WHERE n = 30; INSERT INTO t VALUES (60);");
  OpenRecordset rs = OpenQuery(ConnectionStringFor(file), "SELECT * FROM t");
  IDispatch* r = rs.recordset.Get();
  const auto position = [&] { return Send(r, "AbsolutePosition").Int(); };
  const auto value = [&] {
    Outcome field = Send(r, "Fields", {I4(0)});
    return VariantText(Send(field.Object().Get(), "Value").value);
  };
  EXPECT_EQ(Send(r, "RecordCount").Int(), 5);
  EXPECT_EQ(position(), 1);
  EXPECT_EQ(value(), "I4 10");
  struct Step {
    // The member's name, which also decides how it is called: Move takes the argument,
    // AbsolutePosition is put as a property, and the others are sent without one.
    const char* send;
    int32_t argument;  // for Move and the AbsolutePosition put
    int32_t position;  // -2 before the first record, -3 after the last
    bool bof, eof;
    const char* value;  // nullptr: reading fails
  };
  // Each step starts where the one before left the cursor, so their order matters. From position
  // 1, Move 3 reaches 4; another Move 3 would be 7 but stops just past the end, at -3;
  // MovePrevious then returns to 5, the last record. Moves of -100 and 100 stop in the same way,
  // one step outside.
  const Step steps[] = {
      {"Move", 3, 4, false, false, "I4 50"},
      {"Move", 3, -3, false, true, nullptr},
      {"MovePrevious", 0, 5, false, false, "I4 60"},
      {"MoveFirst", 0, 1, false, false, "I4 10"},
      {"Move", -1, -2, true, false, nullptr},
      {"MoveNext", 0, 1, false, false, "I4 10"},
      {"Move", -100, -2, true, false, nullptr},
      {"Move", 100, -3, false, true, nullptr},
      {"MoveLast", 0, 5, false, false, "I4 60"},
      {"Move", 0, 5, false, false, "I4 60"},
      {"AbsolutePosition", 3, 3, false, false, "I4 40"},
  };
  for (const Step& step : steps) {
    const std::string name = step.send;
    Outcome moved = name == "Move"               ? Send(r, "Move", {I4(step.argument)})
                    : name == "AbsolutePosition" ? Put(r, name, I4(step.argument))
                                                 : Send(r, name);
    // Stops the test at once, since every later step would start from the wrong position and fail
    // without telling anything.
    ASSERT_EQ(moved.hr, S_OK) << name << " " << step.argument << ": " << moved.description;
    EXPECT_EQ(position(), step.position) << name << " " << step.argument;
    EXPECT_EQ(Send(r, "BOF").Bool(), step.bof) << name << " " << step.argument;
    EXPECT_EQ(Send(r, "EOF").Bool(), step.eof) << name << " " << step.argument;
    if (step.value != nullptr) {
      EXPECT_EQ(value(), step.value) << name << " " << step.argument;
    } else {
      // Off the records a field object is still needed to ask for Value; it is the reading of the
      // value that is refused, with a text that says why.
      Outcome field = Send(r, "Fields", {I4(0)});
      Outcome read = Send(field.Object().Get(), "Value");
      EXPECT_EQ(read.hr, DISP_E_EXCEPTION);
      EXPECT_NE(read.description.find("no current record"), std::string::npos) << read.description;
    }
  }
  struct Refused {
    const char* send;
    int32_t argument;
    const char* text;
  };
  // Leaves the cursor just past the last record, where the refused steps below start. Getting
  // there is itself an allowed MoveNext; only the next one fails.
  ASSERT_EQ(Send(r, "MoveLast").hr, S_OK);
  ASSERT_EQ(Send(r, "MoveNext").hr, S_OK);
  // Move 0 was accepted earlier on a record and is refused here because there is none to stay on.
  // With five records, positions 0 and 6 are the nearest ones outside the range on either side.
  const Refused refused[] = {
      {"MoveNext", 0, "after its last record"},
      {"Move", 0, "no current record"},
      {"AbsolutePosition", 6, "out of range"},
      {"AbsolutePosition", 0, "out of range"},
  };
  for (const Refused& step : refused) {
    const std::string name = step.send;
    Outcome out = name == "Move"               ? Send(r, "Move", {I4(step.argument)})
                  : name == "AbsolutePosition" ? Put(r, name, I4(step.argument))
                                               : Send(r, name);
    EXPECT_EQ(out.hr, DISP_E_EXCEPTION) << name;
    EXPECT_NE(out.description.find(step.text), std::string::npos) << out.description;
  }
}

// Row ids at both ends of the 64-bit range, as a run and with gaps: every record is read,
// in row-id order.
TEST_F(SqliteObjects, RowIdsAtTheIntegerLimits) {
  // The least and greatest ids lie 2^64 - 1 apart, more than a signed 64-bit difference can hold,
  // so two such rows must not be taken for an unbroken run through overflow. In the third case the
  // last id is the greatest integer, and adding one to it to step on would overflow too. The
  // second case inserts its ids from high to low, so the order read is not that of insertion.
  const struct {
    const char* ids;
    std::vector<std::string> values;
  } cases[] = {
      {"(-9223372036854775808), (9223372036854775807)",
       {"I8 -9223372036854775808", "I8 9223372036854775807"}},
      {"(9223372036854775807), (0), (-9223372036854775808)",
       {"I8 -9223372036854775808", "I4 0", "I8 9223372036854775807"}},
      {"(9223372036854775806), (9223372036854775807)",
       {"I8 9223372036854775806", "I8 9223372036854775807"}},
      {"(-9223372036854775808), (-9223372036854775807)",
       {"I8 -9223372036854775808", "I8 -9223372036854775807"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string file = Db(
        std::string("CREATE TABLE t (id INTEGER PRIMARY KEY); INSERT INTO t VALUES ") + c.ids + ";",
        ("ids" + std::to_string(n++) + ".db").c_str());
    OpenRecordset rs = OpenQuery(ConnectionStringFor(file), "SELECT * FROM t");
    IDispatch* r = rs.recordset.Get();
    std::vector<std::string> read;
    // A refused MoveNext ends the test through the assertion; otherwise this loop could go on for
    // ever on the same record.
    while (!Send(r, "EOF").Bool()) {
      Outcome field = Send(r, "Fields", {I4(0)});
      read.push_back(VariantText(Send(field.Object().Get(), "Value").value));
      ASSERT_EQ(Send(r, "MoveNext").hr, S_OK);
    }
    EXPECT_EQ(read, c.values) << c.ids;
  }
}

// Fields of a megabyte: a program that shows only a window's width of each asks for no
// more and gets the start of each (text by characters, bytes by bytes), whether a record's
// long fields come first or later; without that limit every value comes whole. The same in
// every shape of table, whether its long values can be read alone or not.
TEST_F(SqliteObjects, ALongFieldsStartIsAllAShowingProgramGets) {
  // hex() writes two digits for each byte, so hex(zeroblob(600000)) is 1200000 zeros, and with
  // "eñe" in front the memo of record 2 has 1200003 characters. The C++ literal is split after
  // \xB1 because the "e" that follows is a hexadecimal digit and would be taken into the escape.
  // Records 1 and 3 hold short values among the long ones.
  const std::string file =
      Db("CREATE TABLE t (n INTEGER PRIMARY KEY, memo TEXT, data BLOB, note TEXT);"
         "INSERT INTO t VALUES (1, 'short', x'0102', 'uno');"
         "INSERT INTO t VALUES (2, 'e\xC3\xB1"
         "e' || substr(hex(zeroblob(600000)), 1, 1200000), "
         "zeroblob(1000000), 'dos');"
         "INSERT INTO t VALUES (3, 'tres', x'03', 't' || substr(hex(zeroblob(50000)), 1, 100000));"
         "INSERT INTO t VALUES (4, '\xC3\xB1' || substr(hex(zeroblob(300000)), 1, 600000), "
         "zeroblob(500000), 'cuatro');"
         "CREATE TABLE w (n INTEGER PRIMARY KEY, memo TEXT, data BLOB, note TEXT) WITHOUT ROWID;"
         "INSERT INTO w SELECT * FROM t; CREATE VIEW v AS SELECT * FROM t;");
  // Reads the whole result under one limit and returns its texts and blob lengths. The limit has
  // to be registered before the objects are created, because a record set keeps the one it was
  // made with.
  const auto values = [&](const char* query, size_t limit) {
    RegisterDelivering(limit);
    OpenRecordset rs = OpenQuery(ConnectionStringFor(file), query);
    IDispatch* r = rs.recordset.Get();
    std::vector<std::u16string> texts;
    std::vector<size_t> byte_counts;
    while (!Send(r, "EOF").Bool()) {
      // The texts are stored two to a record, memo then note, so record 2 has its memo at index 2
      // and its note at index 3. The note is read before the blob that stands ahead of it in the
      // table.
      for (int32_t k : {1, 3}) {
        texts.push_back(Send(Send(r, "Fields", {I4(k)}).Object().Get(), "Value").Text());
      }
      Outcome data = Send(Send(r, "Fields", {I4(2)}).Object().Get(), "Value");
      EXPECT_EQ(data.value.vt, VT_ARRAY | VT_UI1);
      // The element count is the upper bound plus one for a bound that starts at 0. Starting from
      // -1 makes the count 0 if the bound cannot be read.
      int32_t upper = -1;
      SafeArrayGetUBound(data.value.parray, 1, &upper);
      byte_counts.push_back(static_cast<size_t>(upper + 1));
      EXPECT_EQ(Send(r, "MoveNext").hr, S_OK);
    }
    // Zero means whole values. It is put back here so that neither the next call nor a later test
    // inherits the limit.
    RegisterDelivering(0);
    return std::make_pair(texts, byte_counts);
  };
  // Four ways to the same four records: a table with row ids, one without, a view, and a query
  // with a condition. Each must give the same texts and lengths in the same order.
  for (const char* query :
       {"SELECT * FROM t", "SELECT * FROM w", "SELECT * FROM v", "SELECT * FROM t WHERE n > 0"}) {
    const auto [cut, cut_bytes] = values(query, 80);
    // Four records with two texts each. The size is asserted because the lines below index into
    // the vector.
    ASSERT_EQ(cut.size(), 8u) << query;
    EXPECT_EQ(cut[0], u"short") << query;
    // The limit of 80 counts characters, not UTF-8 bytes: "eñe" takes three and leaves 77 zeros,
    // although ñ is two bytes in the file.
    EXPECT_EQ(cut[2], u"e\u00f1e" + std::u16string(77, u'0')) << query;
    EXPECT_EQ(cut[3], u"dos") << query;
    EXPECT_EQ(cut[4], u"tres") << query;
    EXPECT_EQ(cut[5], u"t" + std::u16string(79, u'0')) << query;
    EXPECT_EQ(cut[6], u"\u00f1" + std::u16string(79, u'0')) << query;
    EXPECT_EQ(cut[7], u"cuatro") << query;
    // Blobs are cut by bytes. Those of 2 and 1 bytes are under the limit and come whole; those of
    // 1000000 and 500000 come as their first 80.
    EXPECT_EQ(cut_bytes, (std::vector<size_t>{2, 80, 1, 80})) << query;

    const auto [whole, whole_bytes] = values(query, 0);
    ASSERT_EQ(whole.size(), 8u) << query;
    EXPECT_EQ(whole[2].size(), 1200003u) << query;
    EXPECT_EQ(whole[5].size(), 100001u) << query;
    EXPECT_EQ(whole[6].size(), 600001u) << query;
    EXPECT_EQ(whole_bytes, (std::vector<size_t>{2, 1000000, 1, 500000})) << query;
  }
}

// The delivered length is the record set's own, fixed when it is made: one made while the
// classes delivered 4 characters keeps cutting after they are registered anew for whole
// values, as do the record sets its connection makes (its schema, and a record set's own
// connection from a connection string); GetChunk still reads past it.
TEST_F(SqliteObjects, EachRecordSetKeepsTheLengthItWasMadeWith) {
  const std::string file =
      Db("CREATE TABLE clientes (nota TEXT); INSERT INTO clientes VALUES ('abcdefghij');");
  const auto first = [](IDispatch* recordset) {
    return Send(Send(recordset, "Fields", {I4(0)}).Object().Get(), "Value").Text();
  };
  RegisterDelivering(4);
  OpenRecordset cut = OpenQuery(ConnectionStringFor(file), "SELECT * FROM clientes");
  // This record set is given only a connection string and makes its own connection, so it checks
  // that the length also holds when no connection object was opened beforehand.
  ComPtr<IDispatch> own = Create("adodb.recordset");
  ASSERT_EQ(
      Send(own.Get(), "Open", {Str(u"SELECT * FROM clientes"), Str(ConnectionStringFor(file))}).hr,
      S_OK);
  // The order matters: `cut` and `own` are made before this line and `whole` after it, and the
  // values are read only afterwards. What each delivers therefore shows the length from its
  // making, not the one registered when it is read.
  RegisterDelivering(0);
  OpenRecordset whole = OpenQuery(ConnectionStringFor(file), "SELECT * FROM clientes");

  EXPECT_EQ(first(cut.recordset.Get()), u"abcd");
  EXPECT_EQ(first(own.Get()), u"abcd");
  EXPECT_EQ(first(whole.recordset.Get()), u"abcdefghij");
  // The schema record set is made only now, with whole values registered, yet it takes the 4
  // characters of the connection that makes it: the table name "clientes" comes as "clie".
  const Outcome schema = Send(cut.connection.Get(), "OpenSchema", {I4(20)});
  ASSERT_EQ(schema.hr, S_OK) << schema.description;
  Outcome name = Send(schema.Object().Get(), "Fields", {Str(std::string_view("TABLE_NAME"))});
  EXPECT_EQ(Send(name.Object().Get(), "Value").Text(), u"clie");
  // GetChunk is asked for 100 characters and gives the ten there are, so the start delivered by
  // Value does not limit it.
  Outcome field = Send(cut.recordset.Get(), "Fields", {I4(0)});
  EXPECT_EQ(Invoke(field.Object().Get(), "GetChunk", DISPATCH_METHOD, {I4(100)}).Text(),
            u"abcdefghij");
}

// The same records in every shape a table can have: each is read in its key's order (the
// view's and the query's own order for the others), the same forward and backward, with the
// same positions; a record another program deletes meanwhile is passed over.
TEST_F(SqliteObjects, EveryShapeReadsTheSameRecordsAndPassesOverOnesDeletedMeanwhile) {
  // 300 rows with n = 2, 4, ... 600. The number in s is padded to three digits so that the order
  // of the texts is the order of the numbers: "fila 010" sorts after "fila 009", which the shapes
  // keyed on s depend on.
  const std::string rows =
      "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 300) "
      "SELECT i * 2 AS n, printf('fila %03d', i) AS s FROM k";
  struct Case {
    const char* shape;
    // Ends either where the rows query can follow an INSERT directly, or in an open parenthesis
    // when it has to go in as a subquery; the code that builds the file looks at that last
    // character.
    const char* schema;
    const char* query;
    // Read by a key: a record deleted before the current one leaves the others where they
    // are (without a key, the records after it move up one).
    bool keyed = true;
  };
  // Every shape must give n = 2, 4, ... 600. For the descending key the insert stores 602 - n:
  // "fila 300", read first, would have n = 600 and gets 2. For the sorting view the rows go in
  // from the highest to the lowest, so only the view's own ORDER BY can put them right. Two of the
  // shapes create the view before its table, which SQLite allows because it looks the table up
  // when the view is used.
  const Case cases[] = {
      {"row ids", "CREATE TABLE t (n INTEGER, s TEXT); INSERT INTO t ", "SELECT * FROM t"},
      {"row ids with gaps", "CREATE TABLE t (n INTEGER PRIMARY KEY, s TEXT); INSERT INTO t ",
       "SELECT * FROM t"},
      {"without row ids",
       "CREATE TABLE t (n INTEGER PRIMARY KEY, s TEXT) WITHOUT ROWID; INSERT INTO t ",
       "SELECT * FROM t"},
      {"two key columns",
       "CREATE TABLE t (n INTEGER, s TEXT, PRIMARY KEY (s, n)) WITHOUT ROWID; INSERT INTO t ",
       "SELECT * FROM t"},
      {"a descending key",
       "CREATE TABLE t (n INTEGER, s TEXT, PRIMARY KEY (s DESC)) WITHOUT ROWID; "
       "INSERT INTO t SELECT 602 - n, s FROM (",
       "SELECT * FROM t"},
      {"a plain view",
       "CREATE VIEW v AS SELECT n, s FROM t WHERE n > 0; "
       "CREATE TABLE t (n INTEGER PRIMARY KEY, s TEXT); INSERT INTO t ",
       "SELECT * FROM v"},
      {"a sorting view",
       "CREATE VIEW v AS SELECT * FROM t ORDER BY n; CREATE TABLE t (n INTEGER, s TEXT);"
       "INSERT INTO t SELECT * FROM (",
       "SELECT * FROM v", false},
      {"a query", "CREATE TABLE t (n INTEGER, s TEXT); INSERT INTO t ",
       "SELECT n, s FROM t WHERE n > 0", false},
  };
  int file = 0;
  for (const Case& c : cases) {
    const std::string schema = c.schema;
    // A schema that ends in "(" has its subquery closed here and sorted by the second column, s,
    // downwards; any other takes the rows as they are and needs only the semicolon.
    const std::string path = Db(schema + rows + (schema.back() == '(' ? ") ORDER BY 2 DESC;" : ";"),
                                ("shape" + std::to_string(file++)).c_str());
    OpenRecordset rs = OpenQuery(ConnectionStringFor(path), c.query);
    IDispatch* r = rs.recordset.Get();
    const auto value = [&] {
      Outcome field = Send(r, "Fields", {I4(0)});
      // Read straight from the 32-bit member, as the values here go no higher than 600.
      return Send(field.Object().Get(), "Value").value.lVal;
    };
    const auto position = [&] { return Send(r, "AbsolutePosition").Int(); };
    for (int32_t k = 1; k <= 300; ++k) {
      ASSERT_EQ(value(), 2 * k) << c.shape;
      ASSERT_EQ(position(), k) << c.shape;
      ASSERT_EQ(Send(r, "MoveNext").hr, S_OK);
    }
    EXPECT_TRUE(Send(r, "EOF").Bool()) << c.shape;
    ASSERT_EQ(Send(r, "MoveLast").hr, S_OK);
    EXPECT_EQ(position(), 300) << c.shape;
    // The way back starts on the last record and ends one step before the first, so all 300 values
    // are compared in both directions.
    for (int32_t k = 300; k >= 1; --k) {
      ASSERT_EQ(value(), 2 * k) << c.shape;
      ASSERT_EQ(Send(r, "MovePrevious").hr, S_OK);
    }
    EXPECT_TRUE(Send(r, "BOF").Bool()) << c.shape;
    EXPECT_EQ(Send(r, "RecordCount").Int(), 300) << c.shape;
    // Position 200 holds n = 400, which leaves records on both sides for the deletions below.
    ASSERT_EQ(Put(r, "AbsolutePosition", I4(200)).hr, S_OK);
    EXPECT_EQ(value(), 400) << c.shape;

    // Another program deletes the two records after the current one (and, for a keyed
    // shape, the one before it and the current one's next but two).
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // Of the records around the current one, 400, a shape without a key loses 402 and 404. A keyed
    // shape also loses 398 and the current record itself, so the next move has to start from a
    // record that is no longer there.
    const std::string erase =
        std::string("DELETE FROM t WHERE n IN (402, 404") + (c.keyed ? ", 398, 400)" : ")");
    ASSERT_EQ(sqlite3_exec(other, erase.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    ASSERT_EQ(Send(r, "MoveNext").hr, S_OK);
    // 402 and 404 are gone, so one step from 400 lands on 406 in every shape.
    EXPECT_EQ(value(), 406) << c.shape;
    ASSERT_EQ(Send(r, "Move", {I4(-2)}).hr, S_OK);
    // Two steps back from 406. With a key, 404 to 398 are all gone, so the steps are 396 and 394.
    // Without one, only 404 and 402 are gone, and the steps are 400 and 398.
    EXPECT_EQ(value(), c.keyed ? 394 : 398) << c.shape;
    // The count follows the deletions: 300 less four for a keyed shape, 300 less two for the
    // others.
    EXPECT_EQ(Send(r, "RecordCount").Int(), c.keyed ? 296 : 298) << c.shape;
  }
}

// A file kept with a write-ahead log, open in another program that changes it while it is
// read: the change shows at the next move, as with a rollback journal.
TEST_F(SqliteObjects, ChangesThroughAWriteAheadLogShowAtTheNextMove) {
  const std::string path =
      Db("PRAGMA journal_mode = WAL; CREATE TABLE t (n INTEGER);"
         "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 100) "
         "INSERT INTO t SELECT i FROM k;");
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  // Turning automatic checkpoints off keeps later commits in the log instead of the database file.
  // The SELECT is needed because sqlite3_open reads nothing by itself; only a first read makes
  // this connection take up the log.
  ASSERT_EQ(sqlite3_exec(other, "PRAGMA wal_autocheckpoint = 0; SELECT count(*) FROM t", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  OpenRecordset rs = OpenQuery(ConnectionStringFor(path), "SELECT * FROM t");
  IDispatch* r = rs.recordset.Get();
  const auto value = [&] {
    return Send(Send(r, "Fields", {I4(0)}).Object().Get(), "Value").value.lVal;
  };
  ASSERT_EQ(value(), 1);
  // Deletes the current record and the one after it, and changes the third. The next move must
  // leave a record that no longer exists, pass over 2 and show the new value -3, all of which is
  // so far only in the log.
  ASSERT_EQ(sqlite3_exec(other, "DELETE FROM t WHERE n IN (1, 2); UPDATE t SET n = -3 WHERE n = 3",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  ASSERT_EQ(Send(r, "MoveNext").hr, S_OK);
  EXPECT_EQ(value(), -3);
  EXPECT_EQ(Send(r, "RecordCount").Int(), 98);
  sqlite3_close(other);
}

TEST_F(SqliteObjects, EmptyResultRefusesMovesAndReads) {
  const std::string file = Db("CREATE TABLE Clientes (a INTEGER, b TEXT);");
  OpenRecordset rs = OpenQuery(ConnectionStringFor(file), "Select * from Clientes");
  IDispatch* r = rs.recordset.Get();
  // With no records the cursor is before the first and after the last at once, so BOF and EOF are
  // both true and a loop that runs until EOF ends before its first read.
  EXPECT_EQ(Send(r, "RecordCount").Int(), 0);
  EXPECT_TRUE(Send(r, "BOF").Bool());
  EXPECT_TRUE(Send(r, "EOF").Bool());
  for (const char* move : {"MoveFirst", "MoveLast", "MoveNext", "MovePrevious"}) {
    Outcome out = Send(r, move);
    EXPECT_EQ(out.hr, DISP_E_EXCEPTION) << move;
    // The error text quotes the query exactly as it was given, capitals included.
    EXPECT_NE(out.description.find("\"Select * from Clientes\" returned no records"),
              std::string::npos)
        << out.description;
  }
  // The field object can be had without any record, since the columns are known; only its Value is
  // refused.
  Outcome field = Send(r, "Fields", {I4(1)});
  ASSERT_EQ(field.hr, S_OK);
  EXPECT_EQ(Send(field.Object().Get(), "Value").hr, DISP_E_EXCEPTION);
}

TEST_F(SqliteObjects, OtherQueriesGoToSqliteAsWritten) {
  // Table w is filled with b before a, so reading a first shows the order of its key. The columns
  // of s take all three names SQLite has for the row id, so no query on that table can ask for its
  // row id by name.
  const std::string file = Db(
      "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT);"
      "INSERT INTO t VALUES (1, 'uno'), (2, 'dos'), (3, 'tres'), (4, 'cuatro');"
      "CREATE VIEW v AS SELECT name FROM t WHERE id % 2 = 0;"
      "CREATE TABLE w (k TEXT PRIMARY KEY, n INTEGER) WITHOUT ROWID;"
      "INSERT INTO w VALUES ('b', 2), ('a', 1);"
      "CREATE TABLE s (rowid TEXT, _rowid_ TEXT, oid TEXT); INSERT INTO s VALUES ('r', 'u', 'o');");
  struct Case {
    const char* query;
    std::vector<std::string> first_column;
  };
  // Covers names in brackets, lower-case keywords and a semicolon at the end, which does not count
  // as a second statement. The view keeps the even ids, 2 and 4, hence "dos" and "cuatro".
  const Case cases[] = {
      {"SELECT name FROM t WHERE id > 1 ORDER BY id DESC",
       {"BSTR cuatro", "BSTR tres", "BSTR dos"}},
      {"select * from [v]", {"BSTR dos", "BSTR cuatro"}},
      {"SELECT * FROM w", {"BSTR a", "BSTR b"}},
      {"SELECT * FROM s", {"BSTR r"}},
      {"SELECT count(*) FROM t;", {"I4 4"}},
  };
  for (const Case& c : cases) {
    OpenRecordset rs = OpenQuery(ConnectionStringFor(file), c.query);
    std::vector<std::string> seen;
    while (!Send(rs.recordset.Get(), "EOF").Bool()) {
      Outcome field = Send(rs.recordset.Get(), "Fields", {I4(0)});
      seen.push_back(VariantText(Send(field.Object().Get(), "Value").value));
      ASSERT_EQ(Send(rs.recordset.Get(), "MoveNext").hr, S_OK);
    }
    EXPECT_EQ(seen, c.first_column) << c.query;
  }
}

// What the user's report must say for each way the data source refuses. Each failure
// answers the bridge's later attempts on the same member with the same text.
TEST_F(SqliteObjects, FailuresNameTheFileTableOrOperation) {
  const std::string good =
      Db("CREATE TABLE t (a INTEGER, b TEXT, c DATE); INSERT INTO t VALUES (1, 'x', NULL);");
  WriteFileBytes(dir_ / "empty.mdb", "");
  WriteFileBytes(dir_ / "noise.mdb", std::string(4096, '\x5a'));
  std::string damaged = ReadFileBytes(good);
  // The first 100 bytes, SQLite's file header, are kept and everything after them is overwritten.
  // The file is thus still recognised as SQLite and reported as damaged, while noise.mdb has no
  // known header and gets the other message.
  damaged.replace(100, damaged.size() - 100, damaged.size() - 100, '\xff');
  WriteFileBytes(dir_ / "damaged.mdb", damaged);
  const std::string missing = (dir_ / "missing.mdb").string();
  struct Case {
    std::string connection_string;
    const char* query;  // nullptr: the connection's Open fails
    std::string text;
  };
  // The first seven fail when the connection opens, the rest only when the record set does. A
  // connection string without a Provider is refused under the name "MSDASQL", not with a text
  // about a missing provider.
  const Case cases[] = {
      {ConnectionStringFor(missing), nullptr, "\"" + missing + "\" does not exist"},
      {ConnectionStringFor((dir_ / "empty.mdb").string()), nullptr, "is empty"},
      {ConnectionStringFor((dir_ / "noise.mdb").string()), nullptr,
       "not a database of a known format"},
      {ConnectionStringFor((dir_ / "damaged.mdb").string()), nullptr, "damaged.mdb\" is damaged"},
      {"Provider=SQLOLEDB;Data Source=" + good, nullptr, "provider \"SQLOLEDB\" is unknown"},
      {"Data Source=" + good, nullptr, "provider \"MSDASQL\" is unknown"},
      {"Provider=Microsoft.ACE.OLEDB.12.0", nullptr, "no Data Source"},
      {ConnectionStringFor(good), "SELECT * FROM Nadie", "table or query \"Nadie\" is not found"},
      {ConnectionStringFor(good), "DELETE FROM t", "only reads"},
      {ConnectionStringFor(good), "SELECT 1; SELECT 2", "more than one statement"},
      {ConnectionStringFor(good), "SELEC nada", "syntax error"},
  };
  for (const Case& c : cases) {
    ComPtr<IDispatch> connection = Create("adodb.connection");
    Outcome open = Send(connection.Get(), "Open", {Str(c.connection_string)});
    if (c.query == nullptr) {
      EXPECT_EQ(open.hr, DISP_E_EXCEPTION) << c.connection_string;
      EXPECT_NE(open.description.find(c.text), std::string::npos) << open.description;
      // Method call, property get and put all answered with the data source's text.
      EXPECT_EQ(open.attempts.size(), 3u);
      EXPECT_EQ(open.source, "adodb.connection");
      continue;
    }
    ASSERT_EQ(open.hr, S_OK) << open.description;
    ComPtr<IDispatch> recordset = Create("adodb.recordset");
    ASSERT_EQ(Send(recordset.Get(), "ActiveConnection", {Disp(connection.Get())}).hr, S_OK);
    ASSERT_EQ(Put(recordset.Get(), "Source", Str(std::string_view(c.query))).hr, S_OK);
    Outcome opened = Send(recordset.Get(), "Open");
    EXPECT_EQ(opened.hr, DISP_E_EXCEPTION) << c.query;
    EXPECT_NE(opened.description.find(c.text), std::string::npos) << opened.description;
    // Two attempts and not three: this Open is sent without an argument, so there is no value to
    // try as a property put.
    EXPECT_EQ(opened.attempts.size(), 2u);
  }
  // A plain sqlite3_open creates a file that is missing, so a failed open must also be shown to
  // leave nothing at that path.
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_EQ(ReadFileBytes(dir_ / "empty.mdb"), "");
}

TEST_F(SqliteObjects, FieldIndexPastTheLastFieldFailsOnFields) {
  const std::string file = Db("CREATE TABLE t (a, b, c); INSERT INTO t VALUES (1, 2, 3);");
  OpenRecordset rs = OpenQuery(ConnectionStringFor(file), "SELECT * FROM t");
  // The table has three fields, 0 to 2. The text must give both the index asked for and the range
  // allowed.
  Outcome field = Send(rs.recordset.Get(), "Fields", {I4(5)});
  EXPECT_EQ(field.hr, DISP_E_EXCEPTION);
  EXPECT_NE(field.description.find("Field index 5 is out of range"), std::string::npos)
      << field.description;
  EXPECT_NE(field.description.find("has 3 fields (0 to 2)"), std::string::npos);
  // Refused as a method, failed as a get, and the put that follows fails the same way.
  EXPECT_EQ(field.attempt_hrs,
            (std::vector<HRESULT>{DISP_E_MEMBERNOTFOUND, DISP_E_EXCEPTION, DISP_E_EXCEPTION}));
  // A negative index and a name that no column has are refused too, instead of giving an empty
  // object.
  EXPECT_EQ(Send(rs.recordset.Get(), "Fields", {I4(-1)}).hr, DISP_E_EXCEPTION);
  EXPECT_EQ(Send(rs.recordset.Get(), "Fields", {Str(u"nada")}).hr, DISP_E_EXCEPTION);
  // An argument of the wrong kind: the later attempts repeat the argument's refusal rather
  // than hide it behind "member not found".
  VARIANT null_argument{};
  // A null variant is neither an index nor a name, so what is refused here is the argument itself
  // and not the position of a field.
  null_argument.vt = VT_NULL;
  Outcome fields = Send(rs.recordset.Get(), "Fields", {null_argument});
  ASSERT_EQ(fields.attempt_hrs.size(), 3u);
  EXPECT_NE(fields.attempt_hrs[1], DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(fields.attempt_hrs[2], fields.attempt_hrs[1]);
  Outcome move = Send(rs.recordset.Get(), "Move", {null_argument});
  // All three attempts must give the same HRESULT, so the comparison builds a vector of three
  // copies of the first one.
  EXPECT_EQ(move.attempt_hrs, std::vector<HRESULT>(3, move.attempt_hrs.front()));
  EXPECT_TRUE(FAILED(move.hr));
  EXPECT_NE(move.hr, DISP_E_MEMBERNOTFOUND);
}

// Field objects share one table of members; each keeps its own failure for the ways a
// member does not have.
TEST_F(SqliteObjects, EachFieldObjectKeepsItsOwnFailure) {
  const std::string file = Db("CREATE TABLE t (a, b); INSERT INTO t VALUES ('x', 'y');");
  OpenRecordset rs = OpenQuery(ConnectionStringFor(file), "SELECT * FROM t");
  ComPtr<IDispatch> a = Send(rs.recordset.Get(), "Fields", {I4(0)}).Object();
  ComPtr<IDispatch> b = Send(rs.recordset.Get(), "Fields", {I4(1)}).Object();
  ASSERT_TRUE(a && b);
  // A chunk length has to be above 0, so this call fails and leaves a failure on field a's
  // GetChunk, which the next lines look for on a and on b.
  Outcome chunk = Send(a.Get(), "GetChunk", {I4(0)});
  EXPECT_EQ(chunk.hr, DISP_E_EXCEPTION);
  EXPECT_NE(chunk.description.find("above 0"), std::string::npos) << chunk.description;
  // GetChunk is a method and has no property get. Field b has had no failure, so it answers
  // "member not found"; a, asked in the same way on the next line, repeats its earlier failure. A
  // failure kept in the shared table would show on b as well.
  EXPECT_EQ(Invoke(b.Get(), "GetChunk", DISPATCH_PROPERTYGET, {I4(0)}).hr, DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(Invoke(a.Get(), "GetChunk", DISPATCH_PROPERTYGET, {I4(0)}).hr, DISP_E_EXCEPTION);
  // A kept failure belongs to one member of one object: Value still reads on b, and on a too.
  EXPECT_EQ(Send(b.Get(), "Value").Text(), u"y");
  EXPECT_EQ(Send(a.Get(), "Value").Text(), u"x");
}

// The ways of calling each member, as the bridge tries them.
TEST_F(SqliteObjects, MembersAnswerTheBridgesAttempts) {
  const std::string file = Db("CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (7);");
  OpenRecordset rs = OpenQuery(ConnectionStringFor(file), "SELECT * FROM t");
  IDispatch* r = rs.recordset.Get();
  for (const char* property : {"EOF", "BOF", "AbsolutePosition", "RecordCount", "State", "Fields",
                               "LockType", "CursorType", "Source", "ActiveConnection"}) {
    // The refusal as a method has to be "member not found", since the bridge tries a method call
    // first and goes on to the property get after it.
    EXPECT_EQ(Invoke(r, property, DISPATCH_METHOD).hr, DISP_E_MEMBERNOTFOUND) << property;
    EXPECT_EQ(Invoke(r, property, DISPATCH_PROPERTYGET).hr, S_OK) << property;
  }
  EXPECT_EQ(Send(r, "LockType").Int(), 3);
  EXPECT_EQ(Send(r, "CursorType").Int(), 1);
  EXPECT_EQ(Send(r, "Source").Text(), u"SELECT * FROM t");
  // Compares the interface pointers themselves: the record set must hand back the very connection
  // it was opened on, not an equal one.
  EXPECT_EQ(Send(r, "ActiveConnection").Object().Get(), rs.connection.Get());
  EXPECT_EQ(Send(rs.connection.Get(), "State").Int(), 1);
  EXPECT_EQ(Send(r, "State").Int(), 1);
  // No default member on the connection and the record set.
  for (IDispatch* object : {r, rs.connection.Get()}) {
    // Called through IDispatch directly with DISPID_VALUE, because a default member is reached by
    // that number and not by a name.
    VARIANT result{};
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXPECT_EQ(object->Invoke(DISPID_VALUE, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYGET,
                             &none, &result, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
  }
  // The field's default member is its value.
  Outcome field = Send(r, "Fields", {I4(0)});
  VARIANT value{};
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  EXPECT_EQ(field.Object()->Invoke(DISPID_VALUE, IID_NULL, LOCALE_SYSTEM_DEFAULT,
                                   DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr),
            S_OK);
  EXPECT_EQ(VariantText(value), "I4 7");
  VariantClear(&value);

  // ActiveConnection(connection): refused as a method and as a get with the argument, taken
  // as a put by reference.
  ComPtr<IDispatch> fresh = Create("adodb.recordset");
  Outcome set = Send(fresh.Get(), "ActiveConnection", {Disp(rs.connection.Get())});
  EXPECT_EQ(set.attempts, (std::vector<uint16_t>{DISPATCH_METHOD, DISPATCH_PROPERTYGET,
                                                 DISPATCH_PROPERTYPUTREF}));
  EXPECT_EQ(set.hr, S_OK);
  EXPECT_EQ(Send(fresh.Get(), "ActiveConnection").Object().Get(), rs.connection.Get());
  // Properties of an open record set stay as they are.
  EXPECT_EQ(Put(r, "Source", Str(u"SELECT 1")).hr, DISP_E_EXCEPTION);
}

TEST_F(SqliteObjects, RecordsetOpensOnAConnectionString) {
  const std::string file = Db("CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (7), (8);");
  ComPtr<IDispatch> r = Create("adodb.recordset");
  // Takes the query and the connection string in one call, with no connection object made
  // beforehand. The record set makes one itself, and the check on State below finds it open.
  Outcome open = Send(r.Get(), "Open", {Str(u"SELECT * FROM t"), Str(ConnectionStringFor(file))});
  ASSERT_EQ(open.hr, S_OK) << open.description;
  EXPECT_EQ(Send(r.Get(), "RecordCount").Int(), 2);
  EXPECT_EQ(Send(Send(r.Get(), "ActiveConnection").Object().Get(), "State").Int(), 1);
  EXPECT_EQ(Send(r.Get(), "Close").hr, S_OK);
  EXPECT_EQ(Send(r.Get(), "State").Int(), 0);
  // After Close the object still answers State with 0, but a move is refused with a text that says
  // it is not open.
  Outcome closed = Send(r.Get(), "MoveFirst");
  EXPECT_EQ(closed.hr, DISP_E_EXCEPTION);
  EXPECT_NE(closed.description.find("not open"), std::string::npos);
}

TEST_F(SqliteObjects, ReadingLeavesTheFileUnchanged) {
  const std::string file =
      Db("CREATE TABLE Clientes (n INTEGER PRIMARY KEY, s TEXT, d DATE, m CURRENCY);"
         "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 500)"
         "INSERT INTO Clientes SELECT i, 'fila ' || i, '2020-01-01', i / 4.0 FROM k;");
  // Taken before the first open. Both the bytes and the time of the last change are kept, since
  // writing the same bytes back would show only in the time.
  const std::string before = ReadFileBytes(file);
  const auto modified = std::filesystem::last_write_time(file);
  {
    // Lives in a block of its own so that the record set and connection are gone before the file
    // is compared; a change made on closing would then be seen too.
    OpenRecordset rs = OpenQuery(ConnectionStringFor(file), "Select * from Clientes");
    IDispatch* r = rs.recordset.Get();
    while (!Send(r, "EOF").Bool()) {
      for (int32_t k = 0; k < 4; ++k) {
        Outcome field = Send(r, "Fields", {I4(k)});
        ASSERT_EQ(Send(field.Object().Get(), "Value").hr, S_OK);
      }
      ASSERT_EQ(Send(r, "Move", {I4(1)}).hr, S_OK);
    }
  }
  EXPECT_EQ(ReadFileBytes(file), before);
  EXPECT_EQ(std::filesystem::last_write_time(file), modified);
  EXPECT_FALSE(std::filesystem::exists(file + "-journal"));
  EXPECT_FALSE(std::filesystem::exists(file + "-wal"));
}

// A WAL database in a folder that cannot be written (read-only media, a shared folder): its
// shared-memory file cannot be made beside it. Root may write anywhere, so the reading is
// done by a child process that runs as an ordinary user.
TEST_F(SqliteObjects, WalDatabaseInAReadOnlyFolder) {
  using std::filesystem::perms;
  // The child process runs as another user and must be able to enter the scratch folder and read
  // in it, which a private temporary folder may not allow.
  const perms open_to_all = perms::owner_all | perms::group_read | perms::group_exec |
                            perms::others_read | perms::others_exec;
  std::filesystem::permissions(dir_.path(), open_to_all);
  const std::filesystem::path folder = dir_ / "solo-lectura";
  std::filesystem::create_directory(folder);
  const std::string quiet = (folder / "quiet.db").string();
  // When RunSql has closed the file, SQLite has folded the log back into it; what remains is a
  // database marked as WAL with no log beside it.
  RunSql(quiet, "PRAGMA journal_mode = WAL; CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (7);");
  // A copy taken while a writer still held its latest change in the log.
  const std::string busy = (folder / "busy.db").string();
  {
    const std::string source =
        Db("PRAGMA journal_mode = WAL; CREATE TABLE t (a INTEGER);", "source.db");
    // The writer must stay open while its files are copied. Closing the last connection would move
    // the log's changes into the database and delete the log, and the copy would have nothing left
    // to read from it.
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(source.c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "PRAGMA wal_autocheckpoint = 0; INSERT INTO t VALUES (8);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    std::filesystem::copy_file(source, busy);
    std::filesystem::copy_file(source + "-wal", busy + "-wal");
    sqlite3_close(writer);
  }
  // Removes the shared-memory index of both files if there is one. Without it a reader would
  // normally have to create one in the folder, which the next line makes unwritable.
  for (const std::string& file : {quiet, busy}) std::filesystem::remove(file + "-shm");
  std::filesystem::permissions(folder, open_to_all & ~perms::owner_write);
  const std::string quiet_bytes = ReadFileBytes(quiet);
  const std::string busy_bytes = ReadFileBytes(busy);
  const std::string busy_log = ReadFileBytes(busy + "-wal");

  // The block runs in a child process, so giving up root there does not affect the later tests.
  // The group is dropped before the user, because a process that is no longer root may not change
  // its group. Exit code 2 tells a failure to change user from a failed read. Variables of the
  // child are not seen here, so the values come back through standard error, which is matched
  // against the last argument.
  EXPECT_EXIT(
      {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
        const std::string value = FirstField(quiet, "SELECT * FROM t").value;
        const std::string logged = FirstField(busy, "SELECT * FROM t").value;
        std::fprintf(stderr, "quiet: %s; busy: %s\n", value.c_str(), logged.c_str());
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "quiet: I4 7; busy: I4 8");
  // Write permission is given back so that the files in the folder can be deleted afterwards.
  std::filesystem::permissions(folder, open_to_all);
  EXPECT_EQ(ReadFileBytes(quiet), quiet_bytes);
  EXPECT_EQ(ReadFileBytes(busy), busy_bytes);
  EXPECT_EQ(ReadFileBytes(busy + "-wal"), busy_log);
  EXPECT_FALSE(std::filesystem::exists(quiet + "-shm"));
}

// Every file of a folder and its bytes.
std::map<std::string, std::string> FolderState(const std::filesystem::path& folder) {
  std::map<std::string, std::string> state;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    state[entry.path().filename().string()] = ReadFileBytes(entry.path());
  }
  return state;
}

// Reading never changes the folder: a journal left by a crashed writer is refused (rolling
// it back would rewrite the file), and a database kept with a write-ahead log shows its last
// committed data without leaving a log or an index behind.
TEST_F(SqliteObjects, TheFolderIsLeftAsItWasFound) {
  const std::filesystem::path folder = dir_ / "folder";
  std::filesystem::create_directory(folder);
  // The two copies stand for two kinds of interrupted writer: one leaves a rollback journal, which
  // is refused, the other a write-ahead log, which is read.
  CopyMidTransaction(dir_ / "rollback.db", "DELETE", folder / "crashed.db");
  CopyMidTransaction(dir_ / "wal.db", "WAL", folder / "logged.db");
  RunSql(folder / "quiet.db",
         "PRAGMA journal_mode = WAL; CREATE TABLE Clientes (n INTEGER);"
         "INSERT INTO Clientes VALUES (7);");
  const auto before = FolderState(folder);
  // The crashed and the logged database with one companion file each, plus quiet.db alone. The
  // count shows that the journal and the log are really there; without them the checks below would
  // prove nothing.
  ASSERT_EQ(before.size(), 5u);

  ComPtr<IDispatch> connection = Create("adodb.connection");
  const Outcome crashed =
      Send(connection.Get(), "Open", {Str(ConnectionStringFor((folder / "crashed.db").string()))});
  EXPECT_EQ(crashed.hr, DISP_E_EXCEPTION);
  EXPECT_NE(crashed.description.find("crashed.db\" has an unfinished transaction, left in \"" +
                                     (folder / "crashed.db-journal").string()),
            std::string::npos)
      << crashed.description;
  EXPECT_NE(crashed.description.find("or with sqlite3, to recover it"), std::string::npos);
  {
    OpenRecordset rs =
        OpenQuery(ConnectionStringFor((folder / "logged.db").string()), "Select * from Clientes");
    EXPECT_EQ(Send(rs.recordset.Get(), "RecordCount").Int(), 1) << "the committed delete";
    EXPECT_EQ(FirstField((folder / "quiet.db").string(), "Select * from Clientes").value, "I4 7");
    // Compared while the record set is still open, and again after it has closed, because a log or
    // an index could appear for a time and be tidied away on closing.
    EXPECT_EQ(FolderState(folder), before) << "while the files are open";
  }
  EXPECT_EQ(FolderState(folder), before);
}

// While another program has a database kept with a write-ahead log open, it is read through
// that program's log: its latest commit shows, and no file is added or rewritten.
TEST_F(SqliteObjects, ALogInUseIsReadWhereItIs) {
  const std::filesystem::path file = dir_ / "shared.db";
  RunSql(file, "PRAGMA journal_mode = WAL; CREATE TABLE Clientes (n INTEGER);");
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &writer), SQLITE_OK);
  // With automatic checkpoints off, the row 1 stays in the log, so the database file by itself
  // would still show an empty table.
  ASSERT_EQ(sqlite3_exec(writer, "PRAGMA wal_autocheckpoint = 0; INSERT INTO Clientes VALUES (1);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  const std::string file_bytes = ReadFileBytes(file);
  const std::string log_bytes = ReadFileBytes(file.string() + "-wal");
  const size_t files = FolderState(dir_.path()).size();
  EXPECT_EQ(FirstField(file.string(), "Select * from Clientes").value, "I4 1");
  EXPECT_EQ(ReadFileBytes(file), file_bytes);
  EXPECT_EQ(ReadFileBytes(file.string() + "-wal"), log_bytes);
  // Only the number of files is compared for the folder as a whole. The shared index may change
  // its bytes, since SQLite readers mark in it how far into the log they read.
  EXPECT_EQ(FolderState(dir_.path()).size(), files);
  sqlite3_close(writer);
}

// A database kept with a write-ahead log is read where it is, at rest (no log beside it) and
// with a log left without its index: while it is read nothing appears beside it or in
// $TMPDIR, and another program's commits show at the next move, from one that opens it,
// changes it and closes it between two moves, and from one that keeps it open and commits
// twice.
TEST_F(SqliteObjects, AWalDatabaseIsReadWhereItIsAndShowsOtherProgramsCommits) {
  ScratchDir temporary;
  const char* kept_tmpdir = std::getenv("TMPDIR");
  // Copied into a string at once, because setenv may make the pointer from getenv invalid.
  // Afterwards the pointer is used only to tell an unset variable from one that was set.
  const std::string tmpdir = kept_tmpdir ? kept_tmpdir : "";
  // Points temporary files at an empty folder of the test's own, where a private copy of the
  // database would be noticed.
  setenv("TMPDIR", temporary.path().c_str(), 1);
  const auto nothing_in_tmpdir = [&] { return std::filesystem::is_empty(temporary.path()); };
  for (const bool with_log : {false, true}) {
    SCOPED_TRACE(with_log ? "a log without its index" : "at rest");
    const std::filesystem::path folder = dir_ / (with_log ? "log" : "rest");
    std::filesystem::create_directory(folder);
    const std::filesystem::path file = folder / "w.db";
    // Made outside the folder under test and then copied in, so that the folder holds exactly the
    // database and, in the second round, its log.
    const std::string made =
        Db("PRAGMA journal_mode = WAL; CREATE TABLE t (n INTEGER);"
           "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 100) "
           "INSERT INTO t SELECT i FROM k;",
           with_log ? "log-source.db" : "rest-source.db");
    if (with_log) {
      sqlite3* writer = nullptr;
      ASSERT_EQ(sqlite3_open(made.c_str(), &writer), SQLITE_OK);
      // This change is only in the log. Reading -1 later shows that the log was used; the database
      // file alone would give 1.
      ASSERT_EQ(
          sqlite3_exec(writer, "PRAGMA wal_autocheckpoint = 0; UPDATE t SET n = -1 WHERE n = 1",
                       nullptr, nullptr, nullptr),
          SQLITE_OK);
      // Only the log and the database are copied and not the index, which gives the state of a log
      // left without one.
      std::filesystem::copy_file(made + "-wal", file.string() + "-wal");
      std::filesystem::copy_file(made, file);
      sqlite3_close(writer);
    } else {
      std::filesystem::copy_file(made, file);
    }
    const auto before = FolderState(folder);
    OpenRecordset rs = OpenQuery(ConnectionStringFor(file.string()), "SELECT * FROM t");
    IDispatch* r = rs.recordset.Get();
    const auto value = [&] {
      return Send(Send(r, "Fields", {I4(0)}).Object().Get(), "Value").value.lVal;
    };
    EXPECT_EQ(value(), with_log ? -1 : 1);
    EXPECT_EQ(FolderState(folder), before) << "while it is read";
    EXPECT_TRUE(nothing_in_tmpdir());

    // RunSql opens, changes and closes the file, so the log may come and go between two moves. The
    // record set must notice this although nothing is left open to tell it.
    RunSql(file, "UPDATE t SET n = -2 WHERE n = 2");
    ASSERT_EQ(Send(r, "MoveNext").hr, S_OK);
    EXPECT_EQ(value(), -2) << "a program that opened, changed and closed it";

    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "PRAGMA wal_autocheckpoint = 0; UPDATE t SET n = -3 WHERE n = 3",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_EQ(Send(r, "MoveNext").hr, S_OK);
    EXPECT_EQ(value(), -3) << "a program that keeps it open";
    // A second commit from the same open connection, added to a log that the record set has
    // already started reading; it must look again and not stay with what it saw at the last move.
    ASSERT_EQ(sqlite3_exec(writer, "UPDATE t SET n = -4 WHERE n = 4", nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_EQ(Send(r, "MoveNext").hr, S_OK);
    EXPECT_EQ(value(), -4) << "its next commit";
    sqlite3_close(writer);
    EXPECT_EQ(Send(r, "RecordCount").Int(), 100);
    EXPECT_TRUE(nothing_in_tmpdir());
  }
  // The environment is shared by all tests in the process. A variable that was not set before is
  // removed, since an empty value is not the same as none.
  if (kept_tmpdir != nullptr) {
    setenv("TMPDIR", tmpdir.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

TEST_F(SqliteObjects, EndlessViewIsStoppedWithinFiveSeconds) {
  // The recursion counts up from 1 and no value is ever below 0, so SQLite keeps working without
  // producing a first row. Nothing but an interruption can end the query.
  const std::string file =
      Db("CREATE VIEW Clientes AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
         "SELECT x FROM c WHERE x < 0;");
  ComPtr<IDispatch> connection = Create("adodb.connection");
  ASSERT_EQ(Send(connection.Get(), "Open", {Str(ConnectionStringFor(file))}).hr, S_OK);
  ComPtr<IDispatch> r = Create("adodb.recordset");
  ASSERT_EQ(Send(r.Get(), "ActiveConnection", {Disp(connection.Get())}).hr, S_OK);
  // Started after the connection is open, so only the query is timed. The error speaks of 4
  // seconds; the bound of 5 leaves one second for the interruption to take effect.
  const auto start = std::chrono::steady_clock::now();
  Outcome opened = Send(r.Get(), "Open", {Str(u"Select * from Clientes")});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(opened.hr, DISP_E_EXCEPTION);
  EXPECT_NE(opened.description.find("took longer than 4 seconds"), std::string::npos)
      << opened.description;
}

TEST_F(SqliteObjects, FileLockedByAnotherProcessFailsWithinTwoSeconds) {
  const std::string file =
      Db("CREATE TABLE Clientes (a INTEGER); INSERT INTO Clientes VALUES (1);");
  // Two pipes keep the processes in step: through `ready` the child tells whether it holds the
  // lock, and through `done` the parent tells it to let go.
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    const int code = sqlite3_exec(db, "BEGIN EXCLUSIVE; INSERT INTO Clientes VALUES (2);", nullptr,
                                  nullptr, nullptr);
    const char signal = code == SQLITE_OK ? 'y' : 'n';
    (void)!write(ready[1], &signal, 1);
    // The read blocks until the parent writes, which keeps the transaction open and the file
    // locked for the whole attempt.
    char ignored;
    (void)!read(done[0], &ignored, 1);
    // Ends the child without running destructors or the rest of the test program, which would
    // otherwise clean up the parent's scratch folder a second time.
    _exit(0);
  }
  char locked = 0;
  // Waits for the child's report; without it the open could run before the lock is taken and
  // succeed by chance.
  ASSERT_EQ(read(ready[0], &locked, 1), 1);
  ASSERT_EQ(locked, 'y');
  ComPtr<IDispatch> connection = Create("adodb.connection");
  const auto start = std::chrono::steady_clock::now();
  Outcome open = Send(connection.Get(), "Open", {Str(ConnectionStringFor(file))});
  // Measured before the child is released, so the time covers only the refused open. The usual
  // wait is about one second, and the limit of 2 allows for a slow machine.
  const auto elapsed = std::chrono::steady_clock::now() - start;
  (void)!write(done[1], "x", 1);
  waitpid(holder, nullptr, 0);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
  EXPECT_EQ(open.hr, DISP_E_EXCEPTION);
  EXPECT_NE(open.description.find("is locked by another process"), std::string::npos)
      << open.description;
  EXPECT_LT(elapsed, std::chrono::seconds(2));
}

// With a wait watch, a lock is waited for past the second clientes waits, until the watch
// stops the wait or the lock is released; and a long operation has no time limit but the
// watch's.
TEST_F(SqliteObjects, AWaitWatchWaitsForALockUntilItIsReleasedOrTheWatchStopsIt) {
  const std::string file =
      Db("CREATE TABLE Clientes (a INTEGER); INSERT INTO Clientes VALUES (1);"
         "CREATE VIEW larga AS WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c "
         "WHERE i < 100000000) SELECT count(*) FROM c;");
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &holder), SQLITE_OK);
  // Takes an exclusive lock with an uncommitted row 2. An assertion inside a lambda leaves only
  // the lambda, so a failed lock is reported but does not stop the test.
  const auto lock = [&] {
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE; INSERT INTO Clientes VALUES (2);", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
  };
  using std::chrono::milliseconds;
  // Stopped by the watch.
  lock();
  {
    // The watch is asked again and again during a wait: true goes on waiting, false gives up. This
    // one gives up at 150 milliseconds, before the usual second, so the error must say that the
    // wait was stopped.
    const WaitWatchScope watch([](WaitReason reason, milliseconds waited) {
      return reason == WaitReason::kLocked && waited < milliseconds(150);
    });
    try {
      OpenDatabase(file);
      // Reached only if the open succeeds despite the lock; without it, a missing exception would
      // pass unnoticed.
      ADD_FAILURE() << "opened a locked file";
    } catch (const DataError& error) {
      EXPECT_NE(std::string(error.what())
                    .find("is locked by another process; the wait for it was "
                          "stopped."),
                std::string::npos)
          << error.what();
    }
  }
  // Released while it waits, after longer than clientes waits: the read succeeds.
  std::unique_ptr<Database> database;
  {
    const WaitWatchScope watch([&](WaitReason reason, milliseconds waited) {
      EXPECT_EQ(reason, WaitReason::kLocked);
      // Frees the lock from inside the wait it is holding up. 1300 milliseconds lies past the
      // usual wait of about one second, so success shows that the watch replaced that limit. If
      // the watch is asked again, COMMIT finds no open transaction and its result is ignored.
      if (waited > milliseconds(1300)) sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
      return true;
    });
    database = OpenDatabase(file);
    std::unique_ptr<ResultSet> result = database->Query("SELECT * FROM Clientes");
    // The first row and the one the holder has just committed; a count of 1 would mean data from
    // before the commit.
    EXPECT_EQ(result->Count(), 2);
  }
  // A long operation goes on past the clientes limit while the watch lets it, and stops when
  // it says so.
  std::vector<WaitReason> asked;
  {
    // The database was opened under the previous watch, yet this one is asked, so the watch in
    // force while an operation runs is the one that counts.
    const WaitWatchScope watch([&](WaitReason reason, milliseconds waited) {
      asked.push_back(reason);
      return waited < milliseconds(300);
    });
    try {
      // Counting to 100000000 takes far longer than the 300 milliseconds allowed, so the watch has
      // to stop it. The exception may come from the query or from reading its row; the block takes
      // either.
      database->Query("SELECT * FROM larga")->ReadRows({.count = 1});
      ADD_FAILURE() << "the long view was not stopped";
    } catch (const DataError& error) {
      EXPECT_NE(std::string(error.what()).find("was stopped."), std::string::npos) << error.what();
    }
  }
  ASSERT_FALSE(asked.empty());
  // The last question asked is the one that got the answer to stop, and it must have been about
  // work in progress and not about a lock.
  EXPECT_EQ(asked.back(), WaitReason::kWorking);
  sqlite3_close(holder);
}

}  // namespace
}  // namespace clientes::testing

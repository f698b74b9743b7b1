// The automation members that search and list (Find, OpenSchema) and read a field past the
// delivered length (GetChunk, ActualSize), on an SQLite file.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "testing/bridge/dispatch_for_test.h"
#include "testing/files/files_for_test.h"

namespace clientes::testing {
namespace {

using namespace com;

// Gives each test a fresh database of three people and one view. The rows cover the cases the
// tests need: a non-ASCII name, a note of 300 characters, a 3-byte binary value, and nulls in both
// the note and data columns.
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
  // One table and one view.
  EXPECT_EQ(Send(tables.Get(), "RecordCount").Int(), 2);
  // Fetches the field again at each call and reads it from the current record, so the same lambda
  // serves after MoveNext.
  const auto field = [&](const char* name) {
    Outcome f = Send(tables.Get(), "Fields", {Str(std::string_view(name))});
    return VariantText(Send(f.Object().Get(), "Value").value);
  };
  EXPECT_EQ(field("TABLE_NAME"), "BSTR people");
  EXPECT_EQ(field("TABLE_TYPE"), "BSTR TABLE");
  // The four columns are id, name, note and data; the view below has only name.
  EXPECT_EQ(field("FIELD_COUNT"), "I4 4");
  EXPECT_EQ(field("ROW_COUNT"), "NULL");
  ASSERT_EQ(Send(tables.Get(), "MoveNext").hr, S_OK);
  EXPECT_EQ(field("TABLE_NAME"), "BSTR names");
  EXPECT_EQ(field("TABLE_TYPE"), "BSTR VIEW");
  EXPECT_EQ(field("FIELD_COUNT"), "I4 1");
  // A schema number other than the supported one must be refused, not answered with an empty list.
  EXPECT_NE(Send(connection.Get(), "OpenSchema", {I4(4)}).hr, S_OK);
}

TEST_F(Automation, FindMovesToTheRecordOrPastTheEnd) {
  OpenRecordset rs = OpenQuery(ConnectionStringFor(path_), "SELECT * FROM people");
  IDispatch* set = rs.recordset.Get();
  // Only Peña holds an ñ, so this also checks that the pattern and the stored text are compared as
  // the same characters.
  ASSERT_EQ(Send(set, "Find", {Str(std::string_view("name LIKE '*ñ*'"))}).hr, S_OK);
  EXPECT_EQ(Send(set, "AbsolutePosition").Int(), 2);
  // From the current record on, it is found again; passing over it, not.
  ASSERT_EQ(Send(set, "Find", {Str(std::string_view("[name] LIKE '*PE*'")), I4(0)}).hr, S_OK);
  // The pattern is in capitals and the name is not, so the match ignores case.
  EXPECT_EQ(Send(set, "AbsolutePosition").Int(), 2);
  ASSERT_EQ(Send(set, "Find", {Str(std::string_view("name LIKE '*a*'")), I4(1), I4(-1)}).hr, S_OK);
  // Searching backwards from record 2 and passing over it leaves Ana, record 1.
  EXPECT_EQ(Send(set, "AbsolutePosition").Int(), 1);
  ASSERT_EQ(Send(set, "Find", {Str(std::string_view("name LIKE '*zz*'")), I4(1)}).hr, S_OK);
  EXPECT_TRUE(Send(set, "EOF").Bool());
  // The failed search left no current record, so the position is set again before the next one.
  ASSERT_EQ(Put(set, "AbsolutePosition", I4(1)).hr, S_OK);
  // Ana holds an n, so a search that ignored the last argument and began at record 1 would stop
  // there and not reach the end.
  ASSERT_EQ(Send(set, "Find", {Str(std::string_view("name LIKE '*n*'")), I4(0), I4(1), I4(2)}).hr,
            S_OK);
  EXPECT_TRUE(Send(set, "EOF").Bool());  // from the last record, which does not hold it
  const Outcome bad = Send(set, "Find", {Str(std::string_view("name = 'x'"))});
  EXPECT_EQ(bad.hr, DISP_E_EXCEPTION);
  // The message must name LIKE, so the caller learns which comparison Find takes.
  EXPECT_NE(bad.description.find("LIKE"), std::string::npos) << bad.description;
  EXPECT_EQ(Send(set, "Find", {Str(std::string_view("nobody LIKE '*x*'"))}).hr, DISP_E_EXCEPTION);
}

TEST_F(Automation, GetChunkAndActualSizeReadPastTheDeliveredLength) {
  OpenRecordset rs = OpenQuery(ConnectionStringFor(path_), "SELECT * FROM people");
  IDispatch* set = rs.recordset.Get();
  // Moves on one record, to Peña, whose note has 300 characters.
  ASSERT_EQ(Send(set, "Move", {I4(1)}).hr, S_OK);
  Outcome note = Send(set, "Fields", {I4(2)});
  ComPtr<IDispatch> field = note.Object();
  EXPECT_EQ(Send(field.Get(), "ActualSize").Int(), 300);
  const Outcome chunk = Invoke(field.Get(), "GetChunk", DISPATCH_METHOD, {I4(1000)});
  ASSERT_EQ(chunk.hr, S_OK);
  // A size above the value's length gives the whole value, with no padding and no error.
  EXPECT_EQ(chunk.Text().size(), 300u);
  EXPECT_EQ(Invoke(field.Get(), "GetChunk", DISPATCH_METHOD, {I4(10)}).Text().size(), 10u);
  ASSERT_EQ(Send(set, "MoveFirst").hr, S_OK);
  Outcome data = Send(set, "Fields", {I4(3)});
  // Ana's data is x'00ff10': 3 bytes, the leading zero byte included.
  EXPECT_EQ(Send(data.Object().Get(), "ActualSize").Int(), 3);
  ASSERT_EQ(Send(set, "MoveLast").hr, S_OK);
  // The field object fetched on Ana's record now reads Luis's null, which shows that a field
  // follows the record set's current record.
  EXPECT_EQ(Send(data.Object().Get(), "ActualSize").Int(), 0);
}

}  // namespace
}  // namespace clientes::testing

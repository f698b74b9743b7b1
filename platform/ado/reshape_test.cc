// The record set's Sort and Filter, this data source's filters, counts by value and CSV
// file, as the bridge calls them, on an SQLite file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "testing/bridge/dispatch_for_test.h"
#include "testing/files/files_for_test.h"

namespace clientes::testing {
namespace {

using namespace com;

VARIANT S(std::string_view text) { return Str(text); }

class Reshaping : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (dir_ / "t.db").string();
    RunSql(path_,
           "CREATE TABLE people (id INTEGER PRIMARY KEY, name TEXT, city TEXT, born DATE, "
           "data BLOB);"
           "INSERT INTO people VALUES (1, 'Ana', 'Sevilla', '2001-02-03', x'00ff'), "
           "(2, 'Peña', NULL, NULL, NULL), (3, 'Luis', 'Madrid', '1999-12-31 10:30:00', NULL), "
           "(4, 'ana', 'Sevilla', NULL, NULL), (5, 'Zoe \"Z\", y', '', NULL, NULL);");
    rs_ = OpenQuery(ConnectionStringFor(path_), "SELECT * FROM people");
    set_ = rs_.recordset.Get();
  }

  // The ids of the records in the record set's order, from its first.
  std::vector<int> Ids() {
    std::vector<int> ids;
    if (Send(set_, "EOF").Bool() && Send(set_, "BOF").Bool()) return ids;
    EXPECT_EQ(Send(set_, "MoveFirst").hr, S_OK);
    while (!Send(set_, "EOF").Bool()) {
      ids.push_back(Send(Send(set_, "Fields", {I4(0)}).Object().Get(), "Value").Int());
      EXPECT_EQ(Send(set_, "MoveNext").hr, S_OK);
    }
    return ids;
  }

  std::string FieldText(IDispatch* set, int field) {
    return VariantText(Send(Send(set, "Fields", {I4(field)}).Object().Get(), "Value").value);
  }

  ScratchDir dir_;
  std::string path_;
  OpenRecordset rs_;
  IDispatch* set_ = nullptr;
};

TEST_F(Reshaping, SortOrdersByEachFieldInTurnAndGoesBack) {
  ASSERT_EQ(Put(set_, "Sort", S("name")).hr, S_OK);
  EXPECT_EQ(Ids(), (std::vector<int>{1, 3, 2, 5, 4}));  // by code point: "ana" after "Zoe"
  EXPECT_EQ(VariantText(Send(set_, "Sort").value), "BSTR name");
  ASSERT_EQ(Put(set_, "Sort", S("[city] DESC, name ASC")).hr, S_OK);
  EXPECT_EQ(Ids(), (std::vector<int>{1, 4, 3, 5, 2}));  // nulls last going down
  EXPECT_EQ(Send(set_, "RecordCount").Int(), 5);
  ASSERT_EQ(Put(set_, "Sort", S("")).hr, S_OK);
  EXPECT_EQ(Ids(), (std::vector<int>{1, 2, 3, 4, 5}));
  const Outcome bad = Put(set_, "Sort", S("nobody DESC"));
  EXPECT_EQ(bad.hr, DISP_E_EXCEPTION);
  EXPECT_NE(bad.description.find("nobody"), std::string::npos) << bad.description;
  // The bridge, after a refused assignment, reads the property with the value: the refusal
  // again, never the sort in force as if the assignment had been taken.
  const Outcome again = Invoke(set_, "Sort", DISPATCH_PROPERTYGET, {S("nobody DESC")});
  EXPECT_EQ(again.hr, DISP_E_EXCEPTION);
  EXPECT_NE(again.description.find("nobody"), std::string::npos) << again.description;
  EXPECT_EQ(VariantText(Send(set_, "Sort").value), "BSTR ");
  EXPECT_EQ(Invoke(set_, "Sort", DISPATCH_PROPERTYGET, {S("x")}).hr, DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(Ids(), (std::vector<int>{1, 2, 3, 4, 5}));  // as it was
}

TEST_F(Reshaping, FiltersStackAreReadBackAndComeOffOneByOne) {
  ASSERT_EQ(Send(set_, "FilterHolding", {S("name"), S("AN")}).hr, S_OK);
  EXPECT_EQ(Ids(), (std::vector<int>{1, 4}));
  // The current record's city: Sevilla (record 1 is current after the filter).
  ASSERT_EQ(Send(set_, "MoveFirst").hr, S_OK);
  ASSERT_EQ(Send(set_, "FilterEqual", {S("city")}).hr, S_OK);
  EXPECT_EQ(Ids(), (std::vector<int>{1, 4}));
  EXPECT_EQ(VariantText(Send(set_, "Filter").value),
            "BSTR [name] LIKE '*AN*' AND [city] = 'Sevilla'");
  ASSERT_EQ(Send(set_, "FilterWhere", {S("id > 1")}).hr, S_OK);
  EXPECT_EQ(Ids(), (std::vector<int>{4}));
  ASSERT_EQ(Put(set_, "Sort", S("id DESC")).hr, S_OK);
  ASSERT_EQ(Send(set_, "RemoveFilter").hr, S_OK);
  EXPECT_EQ(Ids(), (std::vector<int>{4, 1}));  // sorted still
  ASSERT_EQ(Put(set_, "Filter", I4(0)).hr, S_OK);
  EXPECT_EQ(Ids(), (std::vector<int>{5, 4, 3, 2, 1}));
  // A null equals a null; an empty text is no null.
  ASSERT_EQ(Put(set_, "AbsolutePosition", I4(4)).hr, S_OK);  // record 2
  ASSERT_EQ(Send(set_, "FilterEqual", {S("city")}).hr, S_OK);
  EXPECT_EQ(Ids(), (std::vector<int>{2}));
  EXPECT_EQ(VariantText(Send(set_, "Filter").value), "BSTR [city] IS NULL");
  // A condition SQLite refuses leaves the record set as it was.
  const Outcome bad = Send(set_, "FilterWhere", {S("nosuch = 1")});
  EXPECT_EQ(bad.hr, DISP_E_EXCEPTION);
  EXPECT_NE(bad.description.find("no such column"), std::string::npos) << bad.description;
  EXPECT_EQ(Ids(), (std::vector<int>{2}));
  EXPECT_EQ(Put(set_, "Filter", S("city = 'x'")).hr, DISP_E_EXCEPTION);
}

TEST_F(Reshaping, FrequenciesCountEachValueWithinTheFilterAndFilterBackToOne) {
  Outcome counted = Send(set_, "Frequencies", {S("city")});
  ASSERT_EQ(counted.hr, S_OK) << counted.description;
  ComPtr<IDispatch> groups = counted.Object();
  EXPECT_EQ(Send(groups.Get(), "RecordCount").Int(), 4);
  EXPECT_EQ(FieldText(groups.Get(), 0), "BSTR Sevilla");
  EXPECT_EQ(FieldText(groups.Get(), 1), "I8 2");
  EXPECT_EQ(VariantText(Send(Send(groups.Get(), "Fields", {I4(1)}).Object().Get(), "Name").value),
            "BSTR Count");
  // Equal counts by value: the null first.
  ASSERT_EQ(Send(groups.Get(), "MoveNext").hr, S_OK);
  EXPECT_EQ(FieldText(groups.Get(), 0), "NULL");
  ASSERT_EQ(Send(groups.Get(), "MoveNext").hr, S_OK);
  EXPECT_EQ(FieldText(groups.Get(), 0), "BSTR ");
  // The table filtered to the value the group's record holds.
  ASSERT_EQ(Send(set_, "FilterEqual", {S("city"), Disp(groups.Get())}).hr, S_OK);
  EXPECT_EQ(Ids(), (std::vector<int>{5}));
  // Counted within the filter; the groups are not sorted or counted again.
  ASSERT_EQ(Put(set_, "Filter", S("")).hr, S_OK);
  ASSERT_EQ(Send(set_, "FilterHolding", {S("name"), S("a")}).hr, S_OK);
  Outcome within = Send(set_, "Frequencies", {S("city")});
  ASSERT_EQ(within.hr, S_OK);
  EXPECT_EQ(Send(within.Object().Get(), "RecordCount").Int(), 2);
  EXPECT_EQ(Put(within.Object().Get(), "Sort", S("Count")).hr, DISP_E_EXCEPTION);
  EXPECT_EQ(Send(within.Object().Get(), "Frequencies", {S("Count")}).hr, DISP_E_EXCEPTION);
}

TEST_F(Reshaping, SaveCsvWritesTheFilterInItsOrderAndNeverReplacesUnasked) {
  ASSERT_EQ(Put(set_, "Sort", S("id DESC")).hr, S_OK);
  ASSERT_EQ(Put(set_, "AbsolutePosition", I4(3)).hr, S_OK);
  const std::string file = (dir_ / "out.csv").string();
  ASSERT_EQ(Send(set_, "SaveCsv", {S(file), I4(0), I4(1), I4(2), I4(4), I4(3)}).hr, S_OK);
  const std::string written = ReadFileBytes(file);
  EXPECT_EQ(written,
            "name,city,data,born\r\n"
            "\"Zoe \"\"Z\"\", y\",\"\",,\r\n"
            "ana,Sevilla,,\r\n"
            "Luis,Madrid,,1999-12-31 10:30:00\r\n"
            "Peña,,,\r\n"
            "Ana,Sevilla,00FF,2001-02-03\r\n");
  EXPECT_EQ(Send(set_, "AbsolutePosition").Int(), 3);  // the place stays
  struct stat info;
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_NE(info.st_mode & S_IRGRP, 0u) << "made as any new file is, not private";
  // An existing file is kept unless Replace says otherwise.
  ASSERT_EQ(Send(set_, "FilterHolding", {S("name"), S("luis")}).hr, S_OK);
  const Outcome refused = Send(set_, "SaveCsv", {S(file), I4(0)});
  EXPECT_EQ(refused.hr, DISP_E_EXCEPTION);
  EXPECT_NE(refused.description.find("exists"), std::string::npos);
  EXPECT_EQ(ReadFileBytes(file), written);
  ASSERT_EQ(Send(set_, "SaveCsv", {S(file), I4(1), I4(0)}).hr, S_OK);
  EXPECT_EQ(ReadFileBytes(file), "id\r\n3\r\n");
  // A folder that is not there: nothing is left behind.
  EXPECT_EQ(Send(set_, "SaveCsv", {S((dir_ / "no" / "x.csv").string()), I4(0)}).hr,
            DISP_E_EXCEPTION);
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    ++files;
  }
  EXPECT_EQ(files, 2u);  // the database and out.csv
}

}  // namespace
}  // namespace clientes::testing

// The data-access objects over real Access files (Jet 3, Jet 4, ACE): every table compared
// value by value with the expected CSV beside the files, and damaged copies that must end
// in a clear error, never a crash or a hang.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>

#include "platform/com/text_conversion.h"
#include "testing/access/access_expected_for_test.h"
#include "testing/bridge/dispatch_for_test.h"
#include "testing/files/files_for_test.h"

namespace clientes::testing {
namespace {

using namespace com;
namespace fs = std::filesystem;

// Whether a value reads as its CSV field says, given the VARIANT type the column must have.
bool Matches(const std::string& vt, const CsvField& expected, const VARIANT& actual) {
  const std::string text = VariantText(actual);
  // A null carries no column type in its text, so it is settled before the type is compared.
  if (expected.IsNull()) return text == "NULL";
  if (vt == "R8" || vt == "R4") {
    if (!text.starts_with(vt + " ")) return false;
    const double want = std::strtod(expected.text.c_str(), nullptr);
    const double got = actual.vt == VT_R8 ? actual.dblVal : actual.fltVal;
    // The tolerance is relative above 1 and absolute below it: 5,000,000 may be off by 0.005, but
    // 0.5 only by 0.000000001.
    return std::fabs(got - want) <= 1e-9 * std::max(1.0, std::fabs(want));
  }
  // Other types must agree exactly, in both the type name and the text after it.
  return text == vt + " " + expected.text;
}

// The class shares its name with the function that finds the folder, hence the qualified call in
// SetUp. The base needs its leading colons because a plain testing here means clientes::testing.
class AccessFixtures : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = testing::AccessFixtures(); }

  fs::path folder_;
};

// Walks each expected table from first record to last, checking the shape before the values. A
// failed ASSERT leaves the whole test, so the tables after it are not checked in that run.
TEST_F(AccessFixtures, EveryTableReadsAsExpected) {
  const std::vector<ExpectedTable> tables = ExpectedTables(folder_);
  // Without this, an empty or shortened list of expected tables would let the loop pass with
  // little or nothing compared.
  EXPECT_GT(tables.size(), 20u);
  for (const ExpectedTable& t : tables) {
    SCOPED_TRACE(t.file.filename().string() + " " + t.table);
    OpenRecordset rs =
        OpenQuery(ConnectionStringFor(t.file.string()), "SELECT * FROM [" + t.table + "]");
    IDispatch* r = rs.recordset.Get();
    ASSERT_EQ(Send(r, "State").Int(), 1);
    EXPECT_EQ(Send(Send(r, "Fields").Object().Get(), "Count").Int(),
              static_cast<int32_t>(t.columns.size()));
    EXPECT_EQ(Send(r, "RecordCount").Int(), static_cast<int32_t>(t.rows.size()));
    for (size_t k = 0; k < t.columns.size(); ++k) {
      Outcome field = Send(r, "Fields", {I4(static_cast<int32_t>(k))});
      EXPECT_EQ(Utf16ToUtf8(Send(field.Object().Get(), "Name").Text()), t.columns[k]);
    }
    for (size_t row = 0; row < t.rows.size(); ++row) {
      ASSERT_FALSE(Send(r, "EOF").Bool()) << "record " << row + 1;
      // Guards the indexing of the expected row below, which runs over the column count.
      ASSERT_EQ(t.rows[row].size(), t.columns.size()) << "record " << row + 1;
      for (size_t k = 0; k < t.columns.size(); ++k) {
        Outcome field = Send(r, "Fields", {I4(static_cast<int32_t>(k))});
        Outcome value = Send(field.Object().Get(), "Value");
        ASSERT_EQ(value.hr, S_OK) << value.description;
        const CsvField& expected = t.rows[row][k];
        EXPECT_TRUE(Matches(t.types[k], expected, value.value))
            << "record " << row + 1 << " field " << t.columns[k] << ": expected " << t.types[k]
            << " " << (expected.IsNull() ? "NULL" : expected.text) << ", got "
            << VariantText(value.value);
      }
      ASSERT_EQ(Send(r, "MoveNext").hr, S_OK);
    }
    // MoveNext has just stepped off the last expected record, so a surplus record would show here
    // as EOF still being false.
    EXPECT_TRUE(Send(r, "EOF").Bool());
  }
}

// One set of expectations serves all three formats because text sizes are given in characters. The
// reader halves the stored size for Jet 4 and ACE, so 100 bytes become 50, and takes the Jet 3
// size as it is.
TEST_F(AccessFixtures, FieldsDescribeTheirColumns) {
  struct Column {
    int32_t type;
    int32_t size;
  };
  // Table1: Text(50), Text(100), Byte, Integer, Long Integer, Double, Date/Time, Currency, Yes/No.
  const Column expected[] = {{202, 50}, {202, 100}, {17, 1}, {2, 2}, {3, 4},
                             {5, 8},    {7, 8},     {6, 8},  {11, 2}};
  for (const char* name : {"jet3-test.mdb", "jet4-test.mdb", "ace2007-test.accdb"}) {
    OpenRecordset rs =
        OpenQuery(ConnectionStringFor((folder_ / name).string()), "SELECT * FROM Table1");
    // The bound must equal the number of entries in the expected array, which is indexed by the
    // same k.
    for (int32_t k = 0; k < 9; ++k) {
      Outcome field = Send(rs.recordset.Get(), "Fields", {I4(k)});
      ASSERT_EQ(field.hr, S_OK);
      EXPECT_EQ(Send(field.Object().Get(), "Type").Int(), expected[k].type) << name << " " << k;
      EXPECT_EQ(Send(field.Object().Get(), "DefinedSize").Int(), expected[k].size)
          << name << " " << k;
    }
  }
}

TEST_F(AccessFixtures, ReadingLeavesTheFileUnchanged) {
  ScratchDir dir;
  for (const char* name : {"jet3-test.mdb", "ace2010-test.accdb"}) {
    const fs::path copy = dir / name;
    fs::copy_file(folder_ / name, copy);
    // The copy is made writable so that a stray write would succeed and be caught by the
    // comparison, instead of being stopped by the file's permissions.
    fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write);
    const std::string before = ReadFileBytes(copy);
    const auto modified = fs::last_write_time(copy);
    {
      // The inner block releases the record set before the file is compared, so anything written
      // on closing would count too.
      OpenRecordset rs = OpenQuery(ConnectionStringFor(copy.string()), "SELECT * FROM Table1");
      ASSERT_EQ(Send(rs.recordset.Get(), "MoveLast").hr, S_OK);
    }
    EXPECT_EQ(ReadFileBytes(copy), before) << name;
    // The time catches a rewrite that puts back the same bytes, which the comparison of contents
    // would miss.
    EXPECT_EQ(fs::last_write_time(copy), modified) << name;
  }
}

TEST_F(AccessFixtures, UnknownTableAndOtherQueriesAreRefused) {
  const std::string file = (folder_ / "jet4-test.mdb").string();
  ComPtr<IDispatch> connection = Create("adodb.connection");
  ASSERT_EQ(Send(connection.Get(), "Open", {Str(ConnectionStringFor(file))}).hr, S_OK);
  struct Case {
    const char* query;
    const char* text;
  };
  // The first two queries have the accepted form and fail at the table lookup; MSysObjects is a
  // system table, which the reader leaves out of its list. The last two are refused by the query
  // parser before any lookup.
  const Case cases[] = {
      {"Select * from Clientes", "table or query \"Clientes\" is not found"},
      {"SELECT * FROM [MSysObjects]", "table or query \"MSysObjects\" is not found"},
      {"SELECT A FROM Table1", "only \"SELECT * FROM table\" is understood"},
      {"SELECT * FROM Table1; DROP TABLE Table1", "only \"SELECT * FROM table\" is understood"},
  };
  for (const Case& c : cases) {
    // Each case gets a new record set, so a failed Open cannot influence the next; the connection
    // is shared.
    ComPtr<IDispatch> r = Create("adodb.recordset");
    ASSERT_EQ(Send(r.Get(), "ActiveConnection", {Disp(connection.Get())}).hr, S_OK);
    Outcome opened = Send(r.Get(), "Open", {Str(std::string_view(c.query))});
    EXPECT_EQ(opened.hr, DISP_E_EXCEPTION) << c.query;
    EXPECT_NE(opened.description.find(c.text), std::string::npos) << opened.description;
  }
  // Table names are matched without regard to case, as the catalogue holds them.
  OpenRecordset rs = OpenQuery(ConnectionStringFor(file), "select * from table3");
  EXPECT_EQ(Send(rs.recordset.Get(), "State").Int(), 1);
}

// A damaged copy that makes libmdb allocate without end (1 to 2 GB before it gave up): the
// reader meets its memory limit, which is the damaged-file error.
TEST_F(AccessFixtures, AReaderThatGrowsWithoutEndMeetsItsLimit) {
  ScratchDir dir;
  std::string bytes = ReadFileBytes(folder_ / "jet4-numeric.mdb");
  // The offset belongs to this exact fixture file; if the file is replaced, a byte with the same
  // effect has to be found again.
  bytes[59573] = '\0';
  const fs::path path = dir / "numeric.mdb";
  WriteFileBytes(path, bytes);
  ComPtr<IDispatch> connection = Create("adodb.connection");
  // The failure comes from the connection's Open, before any query, because opening already reads
  // the table list.
  const Outcome failed = Send(connection.Get(), "Open", {Str(ConnectionStringFor(path.string()))});
  EXPECT_EQ(failed.hr, DISP_E_EXCEPTION) << "reading its table list";
  // The whole sentence is compared, so a change to the reader's memory limit or its wording must
  // be made here too.
  EXPECT_EQ(failed.description, "The Access file \"" + path.string() +
                                    "\" is damaged: reading it needed more than the 256 MB of "
                                    "memory its reader may use.");
  rusage children{};
  // RUSAGE_CHILDREN counts only children that have ended and been waited for, and gives the peak
  // of the largest one, including readers started by earlier tests in this process.
  getrusage(RUSAGE_CHILDREN, &children);
  EXPECT_LT(children.ru_maxrss, 512 * 1024) << "kB, the largest reader of this test program";
}

// Truncated and overwritten copies: each open and read either works or fails with a clear
// text within five seconds; the test process itself must survive every one.
TEST_F(AccessFixtures, DamagedCopiesFailCleanlyWithinFiveSeconds) {
  ScratchDir dir;
  // The fixed seed makes the same damage on every run, so the copy number in a failure's trace
  // leads back to the same bytes.
  std::mt19937 random(20240601);
  int cases = 0;
  for (const char* name : {"jet3-test.mdb", "ace2010-test.accdb"}) {
    const std::string original = ReadFileBytes(folder_ / name);
    std::vector<std::string> copies;
    // 4096 + 17 ends inside a page at either page size. Taking 4096 off a file of whole pages
    // leaves whole pages, so that copy passes the reader's size check and the loss shows only when
    // a missing page is read. The subtraction needs a fixture larger than 4096 bytes.
    for (size_t length : {size_t{20}, size_t{100}, size_t{2048}, size_t{4096 + 17},
                          original.size() / 3, original.size() - 4096}) {
      copies.push_back(original.substr(0, length));
    }
    // Every third page in turn overwritten with noise (the catalogue, table definitions, data
    // and long-value pages among them), keeping the signature so that the file is still taken
    // for an Access file. Some of these make the Access reader loop.
    const size_t page = std::string_view(name).starts_with("jet3") ? 2048 : 4096;
    // With 4096-byte pages the noise starts at 0, 12288, 24576 and so on, one damaged page per
    // copy.
    for (size_t start = 0; start < original.size(); start += 3 * page) {
      std::string copy = original;
      // On the first page the noise begins at byte 32, after the signature; the upper bound keeps
      // a last, partial page inside the copy.
      for (size_t i = std::max<size_t>(start, 0x20); i < std::min(copy.size(), start + page); ++i) {
        copy[i] = static_cast<char>(random());
      }
      copies.push_back(std::move(copy));
    }
    // Scatters up to 200 changed bytes over the whole file from byte 64 on, unlike the page-sized
    // damage above; the remainder keeps the highest index at size - 1.
    for (int spray = 0; spray < 4; ++spray) {
      std::string copy = original;
      for (int k = 0; k < 200; ++k)
        copy[0x40 + random() % (copy.size() - 0x40)] = static_cast<char>(random());
      copies.push_back(std::move(copy));
    }
    for (size_t i = 0; i < copies.size(); ++i) {
      SCOPED_TRACE(std::string(name) + " copy " + std::to_string(i));
      const fs::path path = dir / ("damaged-" + std::to_string(i) + ".mdb");
      WriteFileBytes(path, copies[i]);
      const auto start = std::chrono::steady_clock::now();
      ComPtr<IDispatch> connection = Create("adodb.connection");
      Outcome open = Send(connection.Get(), "Open", {Str(ConnectionStringFor(path.string()))});
      // Opening reads only the table list, so damage inside Table1 may first appear when the
      // record set opens.
      if (SUCCEEDED(open.hr)) {
        ComPtr<IDispatch> r = Create("adodb.recordset");
        ASSERT_EQ(Send(r.Get(), "ActiveConnection", {Disp(connection.Get())}).hr, S_OK);
        Outcome opened = Send(r.Get(), "Open", {Str(u"SELECT * FROM Table1")});
        if (SUCCEEDED(opened.hr)) {
          // The query has already read the whole table into memory, so once Open succeeds no step
          // or value may fail.
          while (!Send(r.Get(), "EOF").Bool()) {
            Outcome field = Send(r.Get(), "Fields", {I4(0)});
            EXPECT_EQ(Send(field.Object().Get(), "Value").hr, S_OK);
            ASSERT_EQ(Send(r.Get(), "MoveNext").hr, S_OK);
          }
        } else {
          EXPECT_EQ(opened.hr, DISP_E_EXCEPTION);
          EXPECT_FALSE(opened.description.empty());
        }
      } else {
        EXPECT_EQ(open.hr, DISP_E_EXCEPTION);
        EXPECT_NE(open.description.find(path.string()), std::string::npos) << open.description;
      }
      // The limit covers opening, querying and stepping through the records together, not each of
      // them.
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
      ++cases;
    }
  }
  // Truncation and scattering give 10 copies per fixture, 20 in all, so passing 40 takes at least
  // 21 page-overwritten copies.
  EXPECT_GT(cases, 40);
}

}  // namespace
}  // namespace clientes::testing

// Runs the clientes-query command as a user would and reads what it prints.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "testing/files/files_for_test.h"

namespace clientes {
namespace {

using ::testing::HasSubstr;

// What one run of the command left behind, output as raw bytes so that tests can compare it
// exactly.
struct Outcome {
  int exit_code;
  std::string out;
  std::string err;
};

// Wraps text in single quotes so the shell passes it on unchanged, backslashes, semicolons and
// spaces included. A single quote cannot stand inside such quotes, so each one closes them, adds
// an escaped quote and opens them again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

class QueryCommand : public ::testing::Test {
 protected:
  // Runs the command in the scratch directory, after the shell commands `setup` when given.
  Outcome Run(const std::string& connection_string, const std::string& query,
              const std::string& setup = "") {
    const std::string binary = CLIENTES_QUERY_BINARY;
    std::filesystem::path err_file = scratch_ / "stderr.txt";
    // The cd makes relative data sources resolve in the scratch directory. `setup` goes in
    // unquoted because it is shell code, and the && chain keeps the command from running if it
    // fails. The redirection covers only the command itself, as popen's pipe carries standard
    // output alone.
    std::string command = "cd " + Quoted(scratch_.path().string()) + " && " +
                          (setup.empty() ? "" : setup + " && ") + Quoted(binary) + " " +
                          Quoted(connection_string) + " " + Quoted(query) + " 2>" +
                          Quoted(err_file.string());
    Outcome outcome{};
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
      // ADD_FAILURE rather than FAIL, which returns without a value and so cannot be used in a
      // function that returns one. The zero exit code handed back cannot make the test pass.
      ADD_FAILURE() << "cannot run " << binary;
      return outcome;
    }
    char buffer[4096];
    // Appending by count keeps any NUL byte for the comparisons. The pipe is drained to its end
    // before pclose, so the command never blocks on a full pipe.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) outcome.out.append(buffer, n);
    int status = pclose(pipe);
    // pclose gives a wait status, not an exit code. An abnormal end becomes -1, which matches
    // neither the 0 nor the 1 the tests expect.
    outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.err = testing::ReadFileBytes(err_file);
    return outcome;
  }
  testing::ScratchDir scratch_;
};

TEST_F(QueryCommand, PrintsEachRowsKindsAndTexts) {
  testing::RunSql(scratch_ / "shop.db",
                  "CREATE TABLE Clientes (Nombre TEXT, Saldo REAL, Visitas INTEGER, Nota TEXT);"
                  "INSERT INTO Clientes VALUES ('P\xC3\xA9rez', 12.5, 3, NULL);"
                  "INSERT INTO Clientes VALUES ('Ruiz', -1, 0, 'x');");
  Outcome outcome =
      Run("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=.\\shop.db", "Select * from Clientes");
  EXPECT_EQ(outcome.exit_code, 0) << outcome.err;
  // The accented letter must come out as UTF-8 again after TerminalText's conversion from code
  // page 850. The REAL column fills 13 characters with two decimals, the INTEGER column 10, and
  // NULL shows as kind U with the text NIL.
  EXPECT_EQ(outcome.out,
            "C:P\xC3\xA9rez\tN:        12.50\tN:         3\tU:NIL\n"
            "C:Ruiz\tN:        -1.00\tN:         0\tC:x\n");
}

// Values that would drive the terminal (set its title, write its clipboard, clear it) and
// blob bytes reach it as escapes, and a NUL byte loses no later field.
TEST_F(QueryCommand, ControlBytesOfValuesAndMessagesAreEscaped) {
  testing::RunSql(scratch_ / "hostile.db",
                  "CREATE TABLE Clientes (a TEXT, b BLOB, c TEXT, d BLOB, e TEXT);"
                  "INSERT INTO Clientes VALUES (char(27) || ']0;owned' || char(7) || 'x', "
                  "x'41004243', char(27) || ']52;c;ZWNobw==' || char(7), x'010203', "
                  "'tab' || char(9) || 'nl' || char(10) || 'back\\slash' || char(27) || '[2J' "
                  "|| char(127));");
  Outcome outcome =
      Run("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=hostile.db", "Select * from Clientes");
  EXPECT_EQ(outcome.exit_code, 0) << outcome.err;
  // Each doubled backslash here is one printed backslash. Byte 127 gives \x7f from its two hex
  // digits, 7 and 15, while tab and newline take their short forms; the tabs left unescaped are
  // the field separators.
  EXPECT_EQ(outcome.out,
            "C:\\x1b]0;owned\\x07x\tC:A\\x00BC\tC:\\x1b]52;c;ZWNobw==\\x07\tC:\\x01\\x02\\x03\t"
            "C:tab\\tnl\\nback\\\\slash\\x1b[2J\\x7f\n");

  // The table name holds a real escape byte, which the error message repeats, so this run checks
  // the escaping on the error output.
  outcome =
      Run("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=hostile.db", "Select * from \"\x1b[2J\"");
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_THAT(outcome.err, HasSubstr("\"\\x1b[2J\" is not found"));
  EXPECT_EQ(outcome.err.find('\x1b'), std::string::npos);
}

// Integers SQLite holds beyond a double's 53 bits, whatever the column's declared type, are
// printed as stored.
TEST_F(QueryCommand, IntegersPrintEveryDigitWhateverTheDeclaredType) {
  testing::RunSql(scratch_ / "wide.db",
                  "CREATE TABLE Clientes (a NUMERIC, b DECIMAL(20,0), c, d INTEGER, e BIGINT);"
                  "INSERT INTO Clientes VALUES (9007199254740993, 9007199254740993, "
                  "9007199254740993, 9007199254740993, 9007199254740993);"
                  "INSERT INTO Clientes VALUES (9223372036854775807, 9223372036854775807, "
                  "9223372036854775807, 9223372036854775807, -9223372036854775808);");
  const Outcome outcome =
      Run("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=wide.db", "Select * from Clientes");
  EXPECT_EQ(outcome.exit_code, 0) << outcome.err;
  EXPECT_EQ(outcome.out,
            "N:    9007199254740993\tN:    9007199254740993\tN:    9007199254740993\t"
            "N:    9007199254740993\tN:    9007199254740993\n"
            "N: 9223372036854775807\tN: 9223372036854775807\tN: 9223372036854775807\t"
            "N: 9223372036854775807\tN:-9223372036854775808\n");
}

// A NUL character inside a text ends nothing: the value comes whole, the NUL escaped.
TEST_F(QueryCommand, ANulInsideATextIsPrintedWithWhatFollowsIt) {
  testing::RunSql(scratch_ / "nul.db",
                  "CREATE TABLE Clientes (a TEXT, b, c VARCHAR(10));"
                  "INSERT INTO Clientes VALUES ('A' || char(0) || 'BC', "
                  "CAST(x'41004243' AS TEXT), char(0) || 'z');");
  const Outcome outcome =
      Run("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=nul.db", "Select * from Clientes");
  EXPECT_EQ(outcome.exit_code, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "C:A\\x00BC\tC:A\\x00BC\tC:\\x00z\n");
}

TEST_F(QueryCommand, EmptyResultPrintsNothing) {
  // With no rows, PrintRows returns at its first EOF check, before MOVEFIRST.
  testing::RunSql(scratch_ / "empty.db", "CREATE TABLE Clientes (Nombre TEXT);");
  Outcome outcome =
      Run("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=empty.db", "Select * from Clientes");
  EXPECT_EQ(outcome.exit_code, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "");
}

TEST_F(QueryCommand, FailurePrintsTheDescriptionAndExitsOne) {
  Outcome outcome =
      Run("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=.\\missing.mdb", "Select * from Clientes");
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_THAT(outcome.err, HasSubstr("missing.mdb"));
}

TEST_F(QueryCommand, AStartInARemovedDirectoryIsReported) {
  // The setup leaves the shell in a directory that no longer exists, so the relative data source
  // has nothing to be resolved against. The error file lies in the scratch directory itself and
  // can still be written.
  Outcome outcome = Run("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=.\\taller.mdb",
                        "Select * from Clientes", "mkdir gone && cd gone && rmdir ../gone");
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_THAT(outcome.err, HasSubstr("cannot make absolute path"));
}

// A journal left by a writer that crashed mid-transaction: the file is refused as it is, and
// neither it nor the journal changes.
TEST_F(QueryCommand, AnUnfinishedTransactionIsRefusedAndLeftAsItIs) {
  testing::CopyMidTransaction(scratch_ / "source.db", "DELETE", scratch_ / "taller.mdb");
  // Both files are read before the run for comparison afterwards. SQLite's usual recovery would
  // roll the journal back into the database and remove it, which the last two checks would catch.
  const std::string database = testing::ReadFileBytes(scratch_ / "taller.mdb");
  const std::string journal = testing::ReadFileBytes(scratch_ / "taller.mdb-journal");

  Outcome outcome =
      Run("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=taller.mdb", "Select * from Clientes");
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_THAT(outcome.err, HasSubstr("taller.mdb\" has an unfinished transaction"));
  EXPECT_EQ(testing::ReadFileBytes(scratch_ / "taller.mdb"), database);
  EXPECT_EQ(testing::ReadFileBytes(scratch_ / "taller.mdb-journal"), journal);
}

TEST_F(QueryCommand, ReadsARealAccessFile) {
  const std::filesystem::path fixtures = testing::AccessFixtures();
  Outcome outcome =
      Run("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + (fixtures / "jet4-test.mdb").string(),
          "Select * from Table1");
  EXPECT_EQ(outcome.exit_code, 0) << outcome.err;
  EXPECT_EQ(outcome.out,
            "C:abcdefg\tC:hijklmnop\tN:         2\tN:       222\tN: 333333333\tN:       444.56\t"
            "D:09/21/74\tN:         3.50\tL:T\n"
            "C:a\tC:b\tN:         0\tN:         0\tN:         0\tN:         0.00\tD:12/12/81\t"
            "N:         0.00\tL:F\n");
}

// A real Access file cut short at every page boundary and inside every page. A file that
// ends inside a page is damaged; a cut at a boundary gives every row, or the damaged-file
// error when a page the table needs is gone. Rows are never silently lost.
TEST_F(QueryCommand, ACutAccessFileGivesEveryRowOrTheDamagedFileError) {
  const std::filesystem::path fixtures = testing::AccessFixtures();
  const std::string original = testing::ReadFileBytes(fixtures / "jet4-overflow.mdb");
  constexpr size_t kPage = 4096;
  ASSERT_EQ(original.size() % kPage, 0u);
  const std::string connection = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=cut.mdb";
  testing::WriteFileBytes(scratch_ / "cut.mdb", original);
  const Outcome whole = Run(connection, "Select * from Table1");
  ASSERT_EQ(whole.exit_code, 0) << whole.err;
  ASSERT_EQ(std::count(whole.out.begin(), whole.out.end(), '\n'), 7);
  int read_in_full = 0;
  for (size_t pages = 1; pages < original.size() / kPage; ++pages) {
    for (size_t length : {pages * kPage, pages * kPage + 1, pages * kPage + 1000}) {
      SCOPED_TRACE("cut at " + std::to_string(length) + " bytes");
      testing::WriteFileBytes(scratch_ / "cut.mdb", original.substr(0, length));
      const Outcome cut = Run(connection, "Select * from Table1");
      if (length % kPage != 0) {
        EXPECT_EQ(cut.exit_code, 1);
        EXPECT_THAT(cut.err, HasSubstr("is damaged: it ends inside a page"));
      } else if (cut.exit_code == 0) {
        EXPECT_EQ(cut.out, whole.out);
        ++read_in_full;
      } else {
        EXPECT_EQ(cut.exit_code, 1);
        EXPECT_THAT(cut.err, HasSubstr("is damaged"));
      }
      if (cut.exit_code != 0) {
        EXPECT_EQ(cut.out, "") << "no rows before the error";
      }
    }
  }
  EXPECT_GT(read_in_full, 0) << "cuts past the table's last page read it all";
}

// One record of a real Access file marked as none while its table's definition still counts
// it (one changed bit): the full read finds a record fewer than the file states, which is
// the damaged-file error, never a row missing with exit 0.
TEST_F(QueryCommand, ARecordLostFromItsPageIsTheDamagedFileError) {
  std::string bytes =
      testing::ReadFileBytes(testing::AccessFixtures() / "jet4-unicode-compressed.mdb");
  testing::DropAccessRecordHolding(bytes, "only ascii chars");
  testing::WriteFileBytes(scratch_ / "lost.mdb", bytes);
  const Outcome outcome =
      Run("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=lost.mdb", "Select * from [Table]");
  EXPECT_EQ(outcome.exit_code, 1) << outcome.out;
  EXPECT_THAT(outcome.err, HasSubstr("The table \"Table\" of the Access file"));
  EXPECT_THAT(outcome.err, HasSubstr("is damaged and cannot be read"));
  EXPECT_EQ(outcome.out, "");
}

}  // namespace
}  // namespace clientes

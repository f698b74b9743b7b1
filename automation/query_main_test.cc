// Runs the clientes-query command as a user would and reads what it prints.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/ado/files_for_test.h"

namespace clientes {
namespace {

using ::testing::HasSubstr;

struct Outcome {
  int exit_code;
  std::string out;
  std::string err;
};

// Inside single quotes the shell takes every character literally except the quote itself. Each
// quote therefore closes the string, adds an escaped quote and opens the string again: it's
// becomes 'it'\''s'.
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
    // Paths, connection string and query are quoted, while 'setup' goes in raw because it holds
    // shell commands. The && chain stops at the first failure, and 2> covers only the last
    // command, so stderr.txt holds what the binary wrote and nothing from 'setup'.
    std::string command = "cd " + Quoted(scratch_.path().string()) + " && " +
                          (setup.empty() ? "" : setup + " && ") + Quoted(binary) + " " +
                          Quoted(connection_string) + " " + Quoted(query) + " 2>" +
                          Quoted(err_file.string());
    Outcome outcome{};
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
      ADD_FAILURE() << "cannot run " << binary;
      return outcome;
    }
    char buffer[4096];
    // Reads to end of file before pclose, so the command can write all its output. The byte count
    // passed to append keeps any zero bytes.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) outcome.out.append(buffer, n);
    int status = pclose(pipe);
    // pclose gives a wait status, not an exit code. A normal exit is unpacked to its code; any
    // other end gives -1, which no test here expects.
    outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Read after pclose, which waits for the shell to end, so the file is complete.
    outcome.err = testing::ReadFileBytes(err_file);
    return outcome;
  }
  // GoogleTest builds a new fixture for each test, so each one starts with its own scratch
  // directory.
  testing::ScratchDir scratch_;
};

// The padding is part of the expected text: REAL values are right-aligned to 13 characters with
// two decimals, INTEGER values to 10, and NULL prints as U:NIL.
TEST_F(QueryCommand, PrintsEachRowsKindsAndTexts) {
  testing::RunSql(scratch_ / "shop.db",
                  "CREATE TABLE Clientes (Nombre TEXT, Saldo REAL, Visitas INTEGER, Nota TEXT);"
                  "INSERT INTO Clientes VALUES ('P\xC3\xA9rez', 12.5, 3, NULL);"
                  "INSERT INTO Clientes VALUES ('Ruiz', -1, 0, 'x');");
  Outcome outcome =
      Run("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=.\\shop.db", "Select * from Clientes");
  EXPECT_EQ(outcome.exit_code, 0) << outcome.err;
  EXPECT_EQ(outcome.out,
            "C:P\xC3\xA9rez\tN:        12.50\tN:         3\tU:NIL\n"
            "C:Ruiz\tN:        -1.00\tN:         0\tC:x\n");
}

// The exit code of 0 is what tells an empty table from a failed query, since both leave standard
// output empty.
TEST_F(QueryCommand, EmptyResultPrintsNothing) {
  testing::RunSql(scratch_ / "empty.db", "CREATE TABLE Clientes (Nombre TEXT);");
  Outcome outcome =
      Run("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=empty.db", "Select * from Clientes");
  EXPECT_EQ(outcome.exit_code, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "");
}

// Standard output must stay empty, so a caller that reads rows from it never takes the description
// for data.
TEST_F(QueryCommand, FailurePrintsTheDescriptionAndExitsOne) {
  Outcome outcome =
      Run("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=.\\missing.mdb", "Select * from Clientes");
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_THAT(outcome.err, HasSubstr("missing.mdb"));
}

// The setup leaves the shell in a directory it has just removed, so the relative Data Source has
// no current directory to be resolved against.
TEST_F(QueryCommand, AStartInARemovedDirectoryIsReported) {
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
  // Both files are read before the run, so the comparisons at the end would show a rollback into
  // the database or a changed journal.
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
  // The fixtures are optional, so the test is skipped where they are absent. The rows also cover
  // dates (D:09/21/74) and both logical values (L:T and L:F).
  auto fixtures = testing::AccessFixtures();
  if (!fixtures) GTEST_SKIP() << "no Access fixtures";
  Outcome outcome =
      Run("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + (*fixtures / "jet4-test.mdb").string(),
          "Select * from Table1");
  EXPECT_EQ(outcome.exit_code, 0) << outcome.err;
  EXPECT_EQ(outcome.out,
            "C:abcdefg\tC:hijklmnop\tN:         2\tN:       222\tN: 333333333\tN:       444.56\t"
            "D:09/21/74\tN:         3.50\tL:T\n"
            "C:a\tC:b\tN:         0\tN:         0\tN:         0\tN:         0.00\tD:12/12/81\t"
            "N:         0.00\tL:F\n");
}

}  // namespace
}  // namespace clientes

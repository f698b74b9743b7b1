// Test support: what an Access file copied from an SQLite database gives back, read by
// mdbtools' own commands and by the program's data-access objects, compared with what the
// SQLite file gives. Each check fails the test (ADD_FAILURE) naming the first record and field
// that differ; both files hold a table "Clientes".
#ifndef CLIENTES_TESTING_ACCESS_ACCESS_ROUND_TRIP_FOR_TEST_H_
#define CLIENTES_TESTING_ACCESS_ACCESS_ROUND_TRIP_FOR_TEST_H_

#include <filesystem>
#include <string>

namespace clientes::testing {

struct CommandResult {
  int exit_code = -1;
  std::string out;
};

// Runs a shell command and reads its standard output.
CommandResult RunCommand(const std::string& command);

// A text in single quotes for the shell.
std::string ShellQuoted(const std::string& text);

// mdb-tables lists Clientes as the only user table, mdb-schema defines it with each field,
// mdb-count counts the SQLite table's records, and mdb-export prints each of them as SQLite prints
// the same values: numbers, texts with the line breaks and backslashes escaped, dates as
// "YYYY-MM-DD HH:MM:SS", currency with four decimals, Yes/No as 1 or 0, and nothing for an empty
// field (mdb-export prints an empty text that way too). Doubles and currency are compared as
// numbers to 14 significant digits: mdb-export prints both through a double, to 16 digits, as
// SQLite does. REQUIRES no "|" in any text.
void ExpectMdbtoolsGiveBack(const std::filesystem::path& sqlite,
                            const std::filesystem::path& access);

// "Select * from Clientes" through "adodb.connection" and "adodb.recordset" gives the same
// fields (name, type, defined size) and the same values, record by record, from both files.
void ExpectSameThroughTheRecordset(const std::filesystem::path& sqlite,
                                   const std::filesystem::path& access);

}  // namespace clientes::testing

#endif  // CLIENTES_TESTING_ACCESS_ACCESS_ROUND_TRIP_FOR_TEST_H_

/*
 * Checks an Access copy of an SQLite database against its source in two ways. One has SQLite print
 * each value the way mdb-export would and compares the texts with what the mdbtools commands
 * write. The other runs the same recordset query on both files and compares the values as
 * VariantText shows them. Neither query sorts, so both checks need the two files to give their
 * records in the same order.
 */
#include "testing/access/access_round_trip_for_test.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "platform/com/text_conversion.h"
#include "testing/bridge/dispatch_for_test.h"

namespace clientes::testing {
namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::vector<std::string>>;

// getline drops an empty last piece, so it is added by hand: "a|" gives "a" and "", which keeps an
// empty last field. In the same way a text ending in a line break gives one piece more than it has
// lines. An empty text gives no pieces.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  if (!text.empty() && text.back() == separator) parts.emplace_back();
  return parts;
}

// A column as SQLite declares it: its name and type, and whether mdb-export prints its
// values through a double.
struct Declared {
  std::string name;
  std::string type;
  bool numeric = false;
};

// What SQLite prints for a column's value in mdb-export's form.
std::string ExportedForm(const Declared& column) {
  const std::string x = "\"" + column.name + "\"";
  std::string form;
  // The declared type is searched for these words and the first match wins: VARCHAR(40) takes the
  // text form, while a type with none of them, such as INTEGER, is printed as it is.
  if (column.type.find("DATE") != std::string::npos) {
    form = "strftime('%Y-%m-%d %H:%M:%S', " + x + ")";
  } else if (column.type.find("CURRENCY") != std::string::npos) {
    form = "printf('%.4f', " + x + ")";
  } else if (column.type.find("DOUBLE") != std::string::npos) {
    form = "printf('%.17g', " + x + ")";
  } else if (column.type.find("CHAR") != std::string::npos ||
             column.type.find("TEXT") != std::string::npos) {
    // The innermost replace doubles the backslashes and has to come first, or it would double
    // those the outer ones insert. A line feed between a and b comes out as the four characters
    // a\nb.
    form = "replace(replace(replace(replace(" + x +
           ", '\\', '\\\\'), char(10), '\\n'), char(13), '\\r'), char(9), '\\t')";
  } else {
    form = x;
  }
  // A null becomes an empty text, as mdb-export prints nothing for it. It also spares the reader a
  // null pointer, from which it could not build a std::string.
  return "CASE WHEN " + x + " IS NULL THEN '' ELSE " + form + " END";
}

// The records of Clientes in the SQLite file as mdb-export prints them, and its columns.
Rows SqliteExported(const fs::path& file, std::vector<Declared>& columns) {
  Rows rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot open " << file;
    // A failed open usually still leaves a handle, which has to be closed; closing a null one does
    // nothing.
    sqlite3_close(db);
    return rows;
  }
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA table_info(Clientes)", -1, &statement, nullptr);
  while (sqlite3_step(statement) == SQLITE_ROW) {
    // table_info gives the name in column 1 and the declared type in column 2.
    Declared column{reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)),
                    reinterpret_cast<const char*>(sqlite3_column_text(statement, 2))};
    column.numeric = column.type.find("CURRENCY") != std::string::npos ||
                     column.type.find("DOUBLE") != std::string::npos;
    columns.push_back(column);
  }
  sqlite3_finalize(statement);
  std::string query = "SELECT ";
  for (size_t i = 0; i < columns.size(); ++i) {
    query += (i ? ", " : "") + ExportedForm(columns[i]);
  }
  query += " FROM Clientes";
  if (sqlite3_prepare_v2(db, query.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    // After a failed prepare the statement is null: the step below returns an error instead of a
    // row, and finalizing it does nothing.
    ADD_FAILURE() << sqlite3_errmsg(db) << "\n" << query;
  }
  while (sqlite3_step(statement) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
      row.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, i)));
    }
    rows.push_back(row);
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return rows;
}

// An empty text, a null, equals only another empty one; strtod would read it as 0 and match it
// with a real zero. The tolerance is relative to the larger magnitude, about 1.2e-11 for 1234.5,
// so zero matches only zero.
bool SameNumber(const std::string& expected, const std::string& actual) {
  if (expected.empty() || actual.empty()) return expected == actual;
  const double want = std::strtod(expected.c_str(), nullptr);
  const double got = std::strtod(actual.c_str(), nullptr);
  return std::fabs(got - want) <= 1e-14 * std::max(std::fabs(want), std::fabs(got));
}

// The heading (each field's name, type and defined size) and the records of Clientes as the
// data-access objects give them, each value as VariantText shows it.
Rows ThroughTheRecordset(const fs::path& file) {
  Rows rows;
  OpenRecordset rs = OpenQuery(ConnectionStringFor(file.string()), "Select * from Clientes");
  com::IDispatch* records = rs.recordset.Get();
  // A recordset that did not open gives no rows at all, not even the heading, which is how the
  // caller tells it from an empty table.
  if (records == nullptr || Send(records, "State").Int() != 1) return rows;  // not open
  // The Fields object is held only by temporaries, which live until this statement ends, long
  // enough to read Count.
  const int32_t count = Send(Send(records, "Fields").Object().Get(), "Count").Int();
  std::vector<com::ComPtr<com::IDispatch>> fields;
  std::vector<std::string> heading;
  for (int32_t k = 0; k < count; ++k) {
    fields.push_back(Send(records, "Fields", {I4(k)}).Object());
    heading.push_back(com::Utf16ToUtf8(Send(fields.back().Get(), "Name").Text()) + " " +
                      std::to_string(Send(fields.back().Get(), "Type").Int()) + " " +
                      std::to_string(Send(fields.back().Get(), "DefinedSize").Int()));
  }
  rows.push_back(heading);
  while (!Send(records, "EOF").Bool()) {
    std::vector<std::string> row;
    for (int32_t k = 0; k < count; ++k) {
      Outcome field = Send(records, "Fields", {I4(k)});
      row.push_back(VariantText(Send(field.Object().Get(), "Value").value));
    }
    rows.push_back(row);
    // A failed move might never reach EOF, so the loop ends here and the missing records show up
    // in the comparison.
    if (Send(records, "MoveNext").hr != com::S_OK) break;
  }
  return rows;
}

}  // namespace

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so a quote closes them, adds an escaped one and
  // opens them again: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The exit code stays -1 when the command cannot be started or does not end by itself, as when a
// signal kills it. Standard error is not captured.
CommandResult RunCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[1 << 16];
  // Reads to the end before pclose, so a command with more output than the pipe holds can finish
  // writing.
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    result.out.append(buffer, n);
  const int status = pclose(pipe);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

void ExpectMdbtoolsGiveBack(const fs::path& sqlite, const fs::path& access) {
  std::vector<Declared> columns;
  const Rows expected = SqliteExported(sqlite, columns);
  const std::string file = ShellQuoted(access.string());

  const CommandResult tables = RunCommand("mdb-tables -1 " + file);
  EXPECT_EQ(tables.exit_code, 0) << "mdb-tables (scripts/setup installs mdbtools)";
  EXPECT_EQ(tables.out, "Clientes\n");
  const CommandResult schema = RunCommand("mdb-schema " + file);
  EXPECT_NE(schema.out.find("CREATE TABLE [Clientes]"), std::string::npos) << schema.out;
  for (const Declared& column : columns) {
    EXPECT_NE(schema.out.find("[" + column.name + "]"), std::string::npos) << schema.out;
  }
  const CommandResult count = RunCommand("mdb-count " + file + " Clientes");
  EXPECT_EQ(count.out, std::to_string(expected.size()) + "\n");

  // -e writes the line breaks within a text as escapes, so each record stays on one line and can
  // be split at line breaks; -H leaves out the heading and -Q the quotes.
  const CommandResult exported =
      RunCommand("mdb-export -H -Q -e -d '|' -T '%Y-%m-%d %H:%M:%S' " + file + " Clientes");
  ASSERT_EQ(exported.exit_code, 0);
  const std::vector<std::string> lines = Split(exported.out, '\n');
  // The line break after the last record leaves one empty piece, hence the one more. The
  // assertions on sizes also guard the indexing below, since a failed ASSERT returns.
  ASSERT_EQ(lines.size(), expected.size() + 1) << "records, and nothing after the last";
  for (size_t r = 0; r < expected.size(); ++r) {
    const std::vector<std::string> fields = Split(lines[r], '|');
    ASSERT_EQ(fields.size(), columns.size()) << "record " << r + 1 << ": " << lines[r];
    for (size_t k = 0; k < columns.size(); ++k) {
      const bool same =
          columns[k].numeric ? SameNumber(expected[r][k], fields[k]) : expected[r][k] == fields[k];
      ASSERT_TRUE(same) << "record " << r + 1 << " field " << columns[k].name << ": expected \""
                        << expected[r][k] << "\", mdb-export gave \"" << fields[k] << "\"";
    }
  }
}

void ExpectSameThroughTheRecordset(const fs::path& sqlite, const fs::path& access) {
  const Rows expected = ThroughTheRecordset(sqlite);
  const Rows actual = ThroughTheRecordset(access);
  // Without this, two files that both failed to open would compare as equal.
  ASSERT_FALSE(expected.empty());
  ASSERT_EQ(actual.size(), expected.size()) << "the heading and the records";
  for (size_t r = 0; r < expected.size(); ++r) {
    ASSERT_EQ(actual[r], expected[r]) << (r == 0 ? "the fields" : "record " + std::to_string(r));
  }
}

}  // namespace clientes::testing

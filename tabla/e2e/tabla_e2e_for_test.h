// What tabla's end-to-end tests share: the real tabla started in tmux, the independent
// readings of the files it shows (mdb-tables and mdb-export for Access files, SQLite's own
// library for SQLite files), and the cells of tabla's screen as it shows them.
#ifndef CLIENTES_TABLA_E2E_TABLA_E2E_FOR_TEST_H_
#define CLIENTES_TABLA_E2E_TABLA_E2E_FOR_TEST_H_

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "testing/terminal/processes.h"
#include "testing/terminal/screen_reading.h"
#include "testing/terminal/tmux_session.h"

namespace clientes::tabla::e2e {

using clientes::e2e::Snapshot;
using clientes::e2e::TmuxOptions;
using clientes::e2e::TmuxSession;
using clientes::e2e::Trimmed;

// Options that start tabla with `arguments` in `directory` on an 80 by 25 terminal.
TmuxOptions TablaWith(std::vector<std::string> arguments, const std::filesystem::path& directory);

// A field as another reader gives it: its text, or none for a null.
using Field = std::optional<std::string>;
struct Table {
  std::vector<std::string> names;        // the fields' names
  std::vector<std::vector<Field>> rows;  // in the table's order
};

// The tables mdb-tables lists, in its order.
std::vector<std::string> MdbTables(const std::filesystem::path& file);
// mdb-export's CSV of a table: dates as "yyyy-mm-dd hh:mm:ss", binary data in hex, Yes/No
// as 1 and 0.
Table MdbExport(const std::filesystem::path& file, const std::string& table);
// A CSV file of the same form (the fixtures' expected/ folder).
Table CsvTable(const std::filesystem::path& csv);
// Up to `limit` rows of a query through SQLite's library: texts as stored, numbers as SQLite
// writes them, blobs in hex.
Table SqliteRows(const std::filesystem::path& file, const std::string& query, int limit);

// The data cells of tabla's table screen: rows 2 .. (the data rows) of the screen, each cut
// at the column separators of the heading separator row, trimmed. Empty rows (past the data)
// are left out.
std::vector<std::vector<std::string>> ScreenCells(const Snapshot& screen);
// The headings on row 0, cut the same way.
std::vector<std::string> ScreenHeadings(const Snapshot& screen);
// The widths of the columns the heading separator row shows (the last one up to the edge).
std::vector<int> ScreenWidths(const Snapshot& screen);

// Whether tabla's cell `shown` (in a column `width` wide) shows the field `expected` as it
// should: a null as "⌀", a text as itself (a control character as its picture) cut to the
// width with "…", a number of the same value, whole, a date with its time only when it has
// one, 1 and 0 as T and F, binary data as x'...' with its first bytes in hex. `why` says how
// they differ.
bool ShowsField(const std::string& shown, const Field& expected, int width, std::string* why);

// Runs tabla outside any terminal with `arguments`; its exit code, and what it wrote to its
// standard output and error output.
using Outcome = clientes::e2e::ProgramRun;
Outcome RunTabla(const std::vector<std::string>& arguments);

}  // namespace clientes::tabla::e2e

#endif  // CLIENTES_TABLA_E2E_TABLA_E2E_FOR_TEST_H_

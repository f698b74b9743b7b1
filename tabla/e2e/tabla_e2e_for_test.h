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

// The status line: the screen's last row.
std::string StatusLine(const Snapshot& screen);
// The current cell of a table's screen: the cells in the highlight's colours (black on
// white) above the status line, which has the same colours; row -1 when they are not one
// run on one row.
clientes::e2e::Span CurrentCell(const Snapshot& screen);
// The column (counted as ScreenHeadings counts them) that screen column `col` lies in.
int ColumnAt(const Snapshot& screen, int col);

// Whether tabla's cell `shown` (in a column `width` wide) shows the field `expected` as it
// should: a null as "⌀", a text as itself (a control character as its picture) cut to the
// width with "…", a number of the same value, whole, a date with its time only when it has
// one, 1 and 0 as T and F, binary data as x'...' with its first bytes in hex. `why` says how
// they differ.
bool ShowsField(const std::string& shown, const Field& expected, int width, std::string* why);

// The screen row of the status line.
inline constexpr int kStatusRow = 24;

// The list of tables: name, kind, field count and record count of each entry on rows 3...
struct Listed {
  std::string name, kind, fields, records;
};
std::vector<Listed> ListedTables(const Snapshot& screen);

// Waits until the status line holds `text`; `screen` gets the last screen seen.
bool WaitForStatus(TmuxSession& tmux, const std::string& text, Snapshot* screen);
// The status line shows the table `name` (it opened).
bool ShowsTable(const Snapshot& screen, const std::string& name);
// The screen shows the list of tables.
bool ShowsList(const Snapshot& screen);
// The text inside a box (between its ║ sides) on the screen, its lines joined by blanks, so
// that a sentence reads whole wherever the box wrapped it.
std::string BoxText(const Snapshot& screen);

// Runs tabla outside any terminal with `arguments`; its exit code, and what it wrote to its
// standard output and error output.
using Outcome = clientes::e2e::ProgramRun;
Outcome RunTabla(const std::vector<std::string>& arguments);

}  // namespace clientes::tabla::e2e

#endif  // CLIENTES_TABLA_E2E_TABLA_E2E_FOR_TEST_H_

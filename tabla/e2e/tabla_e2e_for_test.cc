/*
 * Gives the end-to-end tests both sides of a comparison: what a database holds, and what tabla
 * drew in the terminal. The expected side comes from mdb-export, SQLite or a CSV file and ends up
 * as a Table of optional texts, in which a null has no value. The shown side starts from a
 * Snapshot, whose crosses in row 1 give the column boundaries by which rows, headings and widths
 * are cut. ShowsField joins the two, as it knows how tabla shortens and formats a value. Readers
 * of a table's screen assume headings, rule, data and status line in that order.
 */
#include "tabla/e2e/tabla_e2e_for_test.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/utf8.h"
#include "unicode/screen_clusters.h"

namespace clientes::tabla::e2e {
namespace {

constexpr const char* kVerticalBar = "\xE2\x94\x82";  // │
constexpr const char* kCross = "\xE2\x94\xBC";        // ┼

// RFC 4180 with mdb-export's reading of it: a quoted field is text, an empty unquoted one
// a null.
std::vector<std::vector<Field>> ParseCsv(const std::string& csv) {
  std::vector<std::vector<Field>> rows;
  std::vector<Field> row;
  std::string field;
  // The flag any tells whether a row has begun since the last line end: a last line without a line
  // feed is still kept, and a final line feed adds no empty row.
  bool quoted = false, in_quotes = false, any = false;
  const auto end_field = [&] {
    // The line a,,"" gives the text a, a null and an empty text.
    row.push_back(quoted || !field.empty() ? Field(field) : std::nullopt);
    field.clear();
    quoted = false;
  };
  for (size_t i = 0; i < csv.size(); ++i) {
    const char c = csv[i];
    any = true;
    if (in_quotes) {
      // A doubled quote inside quotes is one quote character, and the index skips its second half;
      // this must be tested before the closing quote.
      if (c == '"' && i + 1 < csv.size() && csv[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        in_quotes = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      in_quotes = quoted = true;
    } else if (c == ',') {
      end_field();
    } else if (c == '\n') {
      end_field();
      rows.push_back(std::move(row));
      row.clear();
      any = false;
    } else if (c != '\r') {  // line ends may be CR LF outside quotes
      field += c;
    }
  }
  if (any) {
    end_field();
    rows.push_back(std::move(row));
  }
  return rows;
}

// The cells of one row between the boundaries (separator columns) given.
std::vector<std::string> Cut(const std::vector<clientes::e2e::StyledCell>& cells,
                             const std::vector<int>& separators) {
  std::vector<std::string> parts;
  int start = 0;
  // Runs once more than there are separators, for the part after the last. With separators at 4
  // and 9 in 12 cells, the parts are cells 0-3, 5-8 and 10-11.
  for (size_t k = 0; k <= separators.size(); ++k) {
    const int end = k < separators.size() ? separators[k] : static_cast<int>(cells.size());
    std::string text;
    for (int c = start; c < end && c < static_cast<int>(cells.size()); ++c) {
      text += cells[static_cast<size_t>(c)].glyph;
    }
    parts.push_back(Trimmed(text));
    start = end + 1;
  }
  return parts;
}

std::vector<int> Separators(const Snapshot& screen) {
  std::vector<int> columns;
  if (screen.cells.size() < 2) return columns;
  // Only the rule under the headings is read, so a vertical bar inside a value is not taken for a
  // boundary.
  const auto& row = screen.cells[1];
  for (size_t c = 0; c < row.size(); ++c) {
    if (row[c].glyph == kCross) columns.push_back(static_cast<int>(c));
  }
  return columns;
}

// A text as tabla's cells show it: each control character as its picture, every other
// character as the terminal shows it (unicode/screen_clusters.h: what takes no cell is
// left out), cut to `width` cells with "…" at its end.
std::string AsShown(const std::string& text, int width) {
  std::string pictured;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes of a multi-byte UTF-8 character are 0x80 or above, so going byte by byte cannot
    // mistake one for a control. A line feed, 0x0A, becomes U+240A.
    if (byte < 0x20 || byte == 0x7F) {
      AppendUtf8(byte == 0x7F ? U'\u2421' : static_cast<char32_t>(0x2400 + byte), pictured);
    } else {
      pictured += c;
    }
  }
  const bool cut = Utf8Cells(pictured) > static_cast<size_t>(width);
  const std::string_view kept = std::string_view(pictured).substr(
      0, cut ? Utf8PrefixBytes(pictured, width - 1) : pictured.size());
  std::string shown;
  ScreenClusters clusters(kept);
  while (clusters.Next()) {
    if (clusters.cells() == 0) continue;
    AppendUtf8(clusters.base(), shown);
    for (char32_t mark : clusters.marks()) AppendUtf8(mark, shown);
  }
  return cut ? shown + "…" : shown;
}

bool IsNumber(const std::string& text, double* value) {
  // strtod stops at the terminator of an empty text too, which would otherwise pass as the number
  // 0.
  if (text.empty()) return false;
  char* end = nullptr;
  *value = std::strtod(text.c_str(), &end);
  return end != nullptr && *end == '\0';
}

}  // namespace

TmuxOptions TablaWith(std::vector<std::string> arguments, const std::filesystem::path& directory) {
  TmuxOptions options;
  options.program = TABLA_BINARY;
  options.arguments = std::move(arguments);
  options.directory = directory;
  options.environment = {{"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}};
  return options;
}

std::vector<std::string> MdbTables(const std::filesystem::path& file) {
  std::vector<std::string> names;
  std::istringstream lines(clientes::e2e::RunProgram({"mdb-tables", "-1", file.string()}).out);
  std::string line;
  while (std::getline(lines, line)) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    if (!line.empty()) names.push_back(line);
  }
  return names;
}

namespace {
Table TableOfCsv(const std::string& csv) {
  std::vector<std::vector<Field>> rows = ParseCsv(csv);
  Table result;
  if (rows.empty()) return result;
  for (const Field& name : rows.front()) result.names.push_back(name.value_or(""));
  result.rows.assign(rows.begin() + 1, rows.end());
  return result;
}
}  // namespace

Table MdbExport(const std::filesystem::path& file, const std::string& table) {
  // Binary data as hex digits and dates as yyyy-mm-dd hh:mm:ss are the forms ShowsField expects.
  return TableOfCsv(clientes::e2e::RunProgram({"mdb-export", "-b", "hex", "-T", "%Y-%m-%d %H:%M:%S",
                                               file.string(), table})
                        .out);
}

Table CsvTable(const std::filesystem::path& csv) {
  std::ifstream in(csv, std::ios::binary);
  return TableOfCsv(std::string(std::istreambuf_iterator<char>(in), {}));
}

Table SqliteRows(const std::filesystem::path& file, const std::string& query, int limit) {
  Table result;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    // SQLite can hand out a handle even when opening fails, and it must be closed. The caller then
    // gets a table without names or rows.
    sqlite3_close(db);
    return result;
  }
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, query.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
    const int count = sqlite3_column_count(statement);
    for (int i = 0; i < count; ++i) result.names.push_back(sqlite3_column_name(statement, i));
    while (static_cast<int>(result.rows.size()) < limit && sqlite3_step(statement) == SQLITE_ROW) {
      std::vector<Field> row;
      for (int i = 0; i < count; ++i) {
        // Asked before sqlite3_column_text, whose conversion can leave the reported type
        // undefined.
        const int type = sqlite3_column_type(statement, i);
        if (type == SQLITE_NULL) {
          row.push_back(std::nullopt);
        } else if (type == SQLITE_BLOB) {
          static constexpr char kDigits[] = "0123456789ABCDEF";
          const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, i));
          std::string hex;
          for (int k = 0; k < sqlite3_column_bytes(statement, i); ++k) {
            hex += kDigits[bytes[k] >> 4];
            hex += kDigits[bytes[k] & 15];
          }
          row.push_back(hex);
        } else {
          row.push_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, i)));
        }
      }
      result.rows.push_back(std::move(row));
    }
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return result;
}

std::vector<std::vector<std::string>> ScreenCells(const Snapshot& screen) {
  std::vector<std::vector<std::string>> rows;
  const std::vector<int> separators = Separators(screen);
  // Starts below headings and rule and leaves out the status line; writing r + 1 keeps the
  // unsigned size from wrapping on an empty screen.
  for (size_t r = 2; r + 1 < screen.cells.size(); ++r) {
    // A data row holds the column separators; a blank row past the data holds them too but
    // nothing else.
    std::vector<std::string> cells = Cut(screen.cells[r], separators);
    bool blank = true;
    for (const std::string& cell : cells) blank = blank && cell.empty();
    // A record of nulls is kept, as each shows the null mark, but one whose cells are all empty
    // texts is dropped like a blank row.
    if (blank) continue;
    rows.push_back(std::move(cells));
  }
  return rows;
}

std::vector<std::string> ScreenHeadings(const Snapshot& screen) {
  if (screen.cells.empty()) return {};
  return Cut(screen.cells[0], Separators(screen));
}

std::vector<int> ScreenWidths(const Snapshot& screen) {
  // With separators at 6 and 17 on 80 columns, the widths are 6, 10 and, for the last, 62 capped
  // to 40.
  std::vector<int> widths;
  int start = 0;
  for (int separator : Separators(screen)) {
    widths.push_back(separator - start);
    start = separator + 1;
  }
  // The last column on screen runs on to the edge there; no column of tabla is wider than
  // a text's cap.
  widths.push_back(std::min(screen.width - start, 40));
  return widths;
}

std::string StatusLine(const Snapshot& screen) {
  return screen.rows.empty() ? std::string() : screen.rows.back();
}

clientes::e2e::Span CurrentCell(const Snapshot& screen) {
  // Highlight gets a copy without the bottom row of cells, so a highlighted status line is not
  // taken for the current cell.
  Snapshot above = screen;
  if (!above.cells.empty()) above.cells.pop_back();
  return clientes::e2e::Highlight(above);
}

int ColumnAt(const Snapshot& screen, int col) {
  // With separators at 6 and 17, column 3 gives 0 and column 10 gives 1; a separator itself counts
  // to the column on its left.
  const std::vector<int> separators = Separators(screen);
  return static_cast<int>(std::count_if(separators.begin(), separators.end(),
                                        [col](int separator) { return separator < col; }));
}

// Picks the comparison by the form of the values, trying null, binary, number and date before
// plain text; the first that fits decides. The local fail fills why and returns false, so it can
// stand behind ||, and why is left untouched on success.
bool ShowsField(const std::string& shown, const Field& expected, int width, std::string* why) {
  const auto fail = [&](const std::string& reason) {
    *why = "shown \"" + shown + "\", expected " + (expected ? "\"" + *expected + "\"" : "null") +
           ": " + reason;
    return false;
  };
  if (!expected) return shown == "⌀" || fail("a null is the null mark");
  const std::string& text = *expected;
  // Binary data: x'...' with the first bytes in hex, cut with "…".
  if (shown.rfind("x'", 0) == 0) {
    // Complete data ends in a quote and must match in full; data cut with "…", three bytes in
    // UTF-8, need only be the start of the expected hex.
    std::string hex = shown.substr(2);
    if (hex.size() >= 3 && hex.compare(hex.size() - 3, 3, "…") == 0) {
      hex.resize(hex.size() - 3);
    } else if (!hex.empty() && hex.back() == '\'') {
      hex.pop_back();
      if (hex != text) return fail("other binary data");
    }
    return text.rfind(hex, 0) == 0 || fail("other binary data");
  }
  double a = 0, b = 0;
  // strtod also takes words such as nan and hex forms such as 0x10; the character check leaves
  // those to be compared as text.
  if (IsNumber(text, &b) && text.find_first_not_of("0123456789.-+eE") == std::string::npos) {
    if (shown == "T" || shown == "F") {
      return (shown == "T") == (b != 0) || fail("a logical");
    }
    if (!IsNumber(shown, &a)) return fail("not a number");
    // The tolerance is relative above 1 and absolute below: 1000000 may differ by 0.001, 0.5 by
    // 0.000000001.
    return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b)) || fail("another number");
  }
  // A date and time "yyyy-mm-dd hh:mm:ss": the time shows only when there is one.
  if (text.size() == 19 && text[4] == '-' && text[7] == '-' && text[10] == ' ' && text[13] == ':') {
    const std::string want = text.substr(11) == "00:00:00" ? text.substr(0, 10) : text;
    return shown == want || fail("another date");
  }
  // The expected text is trimmed because Cut trims the cells it reads.
  return shown == Trimmed(AsShown(text, width)) || fail("another text");
}

std::vector<Listed> ListedTables(const Snapshot& screen) {
  std::vector<Listed> listed;
  for (size_t r = 3; r + 1 < screen.rows.size(); ++r) {
    std::vector<std::string> parts;
    std::string row = screen.rows[r];
    size_t at = 0;
    for (size_t bar; (bar = row.find(kVerticalBar, at)) != std::string::npos; at = bar + 3) {
      parts.push_back(Trimmed(row.substr(at, bar - at)));
    }
    parts.push_back(Trimmed(row.substr(std::min(at, row.size()))));
    if (parts.size() < 4 || parts[0].empty()) continue;
    listed.push_back({parts[0], parts[1], parts[2], parts[3]});
  }
  return listed;
}

bool WaitForStatus(TmuxSession& tmux, const std::string& text, Snapshot* screen) {
  return tmux.WaitUntil(
      [&](const Snapshot& s) {
        // The status line is the last, whatever the terminal's size.
        return !s.rows.empty() && s.rows.back().find(text) != std::string::npos;
      },
      screen);
}

// The two spaces after the name keep a search for Cli from being met by Clientes.
bool ShowsTable(const Snapshot& screen, const std::string& name) {
  return screen.rows.size() > kStatusRow &&
         screen.rows[kStatusRow].rfind(" " + name + "  ", 0) == 0;
}

bool ShowsList(const Snapshot& screen) {
  return !screen.rows.empty() && screen.rows[0].rfind(" tabla  ", 0) == 0;
}

std::string BoxText(const Snapshot& screen) {
  constexpr std::string_view kSide = "\xE2\x95\x91";  // ║
  std::string text;
  for (const std::string& row : screen.rows) {
    const size_t first = row.find(kSide), last = row.rfind(kSide);
    if (first == std::string::npos || last == first) continue;
    const std::string line = Trimmed(row.substr(first + kSide.size(), last - first - kSide.size()));
    // Joined by single spaces, a message wrapped over several rows can be searched as one text.
    if (!line.empty()) text += (text.empty() ? "" : " ") + line;
  }
  return text;
}

Outcome RunTabla(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {TABLA_BINARY};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return clientes::e2e::RunProgram(argv);
}

}  // namespace clientes::tabla::e2e

#include "tabla/e2e/tabla_e2e_for_test.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "console/character_width.h"
#include "core/utf8.h"

namespace clientes::tabla::e2e {
namespace {

constexpr const char* kVerticalBar = "\xE2\x94\x82";  // │
constexpr const char* kCross = "\xE2\x94\xBC";        // ┼

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string Output(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// RFC 4180 with mdb-export's reading of it: a quoted field is text, an empty unquoted one
// a null.
std::vector<std::vector<Field>> ParseCsv(const std::string& csv) {
  std::vector<std::vector<Field>> rows;
  std::vector<Field> row;
  std::string field;
  bool quoted = false, in_quotes = false, any = false;
  const auto end_field = [&] {
    row.push_back(quoted || !field.empty() ? Field(field) : std::nullopt);
    field.clear();
    quoted = false;
  };
  for (size_t i = 0; i < csv.size(); ++i) {
    const char c = csv[i];
    any = true;
    if (in_quotes) {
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

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The cells of one row between the boundaries (separator columns) given.
std::vector<std::string> Cut(const std::vector<clientes::e2e::StyledCell>& cells,
                             const std::vector<int>& separators) {
  std::vector<std::string> parts;
  int start = 0;
  for (size_t k = 0; k <= separators.size(); ++k) {
    const int end = k < separators.size() ? separators[k] : static_cast<int>(cells.size());
    std::string text;
    for (int c = start; c < end && c < static_cast<int>(cells.size()); ++c) {
      text += cells[static_cast<size_t>(c)].glyph;
    }
    parts.push_back(Trim(text));
    start = end + 1;
  }
  return parts;
}

std::vector<int> Separators(const Snapshot& screen) {
  std::vector<int> columns;
  if (screen.cells.size() < 2) return columns;
  const auto& row = screen.cells[1];
  for (size_t c = 0; c < row.size(); ++c) {
    if (row[c].glyph == kCross) columns.push_back(static_cast<int>(c));
  }
  return columns;
}

// A text as tabla's cells show it: every character that takes one cell as itself, any
// other as "?", cut to `width` characters.
std::string AsShown(const std::string& text, int width) {
  std::string shown;
  int count = 0;
  for (std::string_view rest = text; !rest.empty() && count < width; ++count) {
    const Utf8Char ch = DecodeUtf8(rest);
    rest.remove_prefix(ch.length);
    if (CharacterWidth(ch.code_point) == 1) {
      AppendUtf8(ch.code_point, shown);
    } else {
      shown += '?';
    }
  }
  return shown;
}

bool IsNumber(const std::string& text, double* value) {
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
  std::istringstream lines(Output("mdb-tables -1 " + Quote(file.string())));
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
  return TableOfCsv(Output("mdb-export -b hex -T '%Y-%m-%d %H:%M:%S' " + Quote(file.string()) +
                           " " + Quote(table)));
}

Table CsvTable(const std::filesystem::path& csv) {
  std::ifstream in(csv, std::ios::binary);
  return TableOfCsv(std::string(std::istreambuf_iterator<char>(in), {}));
}

Table SqliteRows(const std::filesystem::path& file, const std::string& query, int limit) {
  Table result;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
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
  for (size_t r = 2; r + 1 < screen.cells.size(); ++r) {
    // A data row holds the column separators; a blank row past the data holds them too but
    // nothing else.
    std::vector<std::string> cells = Cut(screen.cells[r], separators);
    bool blank = true;
    for (const std::string& cell : cells) blank = blank && cell.empty();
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

bool ShowsField(const std::string& shown, const Field& expected, int width, std::string* why) {
  const auto fail = [&](const std::string& reason) {
    *why = "shown \"" + shown + "\", expected " + (expected ? "\"" + *expected + "\"" : "null") +
           ": " + reason;
    return false;
  };
  if (!expected) return shown.empty() || fail("a null is blank");
  const std::string& text = *expected;
  double a = 0, b = 0;
  if (IsNumber(text, &b) && text.find_first_not_of("0123456789.-+eE") == std::string::npos) {
    if (shown == "T" || shown == "F") {
      return (shown == "T") == (b != 0) || fail("a logical");
    }
    if (!shown.empty() && shown.find_first_not_of('*') == std::string::npos) {
      return true;  // too wide for its column
    }
    if (!IsNumber(shown, &a)) return fail("not a number");
    return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b)) || fail("another number");
  }
  // A date and time "yyyy-mm-dd hh:mm:ss": the time shows only when there is one.
  if (text.size() == 19 && text[4] == '-' && text[7] == '-' && text[10] == ' ' && text[13] == ':') {
    const std::string want = text.substr(11) == "00:00:00" ? text.substr(0, 10) : text;
    return shown == want || fail("another date");
  }
  const std::string want = Trim(AsShown(text, width));
  if (shown == want) return true;
  // Binary data in hex shows its first bytes.
  if (!shown.empty() && text.rfind(shown, 0) == 0) return true;
  return fail("another text");
}

std::vector<Listed> ListedTables(const Snapshot& screen) {
  std::vector<Listed> listed;
  for (size_t r = 3; r + 1 < screen.rows.size(); ++r) {
    std::vector<std::string> parts;
    std::string row = screen.rows[r];
    size_t at = 0;
    for (size_t bar; (bar = row.find(kVerticalBar, at)) != std::string::npos; at = bar + 3) {
      parts.push_back(Trim(row.substr(at, bar - at)));
    }
    parts.push_back(Trim(row.substr(std::min(at, row.size()))));
    if (parts.size() < 4 || parts[0].empty()) continue;
    listed.push_back({parts[0], parts[1], parts[2], parts[3]});
  }
  return listed;
}

bool WaitForStatus(TmuxSession& tmux, const std::string& text, Snapshot* screen) {
  return tmux.WaitUntil(
      [&](const Snapshot& s) {
        return s.rows.size() > kStatusRow && s.rows[kStatusRow].find(text) != std::string::npos;
      },
      screen);
}

bool ShowsTable(const Snapshot& screen, const std::string& name) {
  return screen.rows.size() > kStatusRow &&
         screen.rows[kStatusRow].rfind(" " + name + "  ", 0) == 0;
}

bool ShowsList(const Snapshot& screen) {
  return !screen.rows.empty() && screen.rows[0].rfind(" tabla  ", 0) == 0;
}

Outcome RunTabla(const std::vector<std::string>& arguments) {
  char out_name[] = "/tmp/tabla-out-XXXXXX";
  char err_name[] = "/tmp/tabla-err-XXXXXX";
  const int out_fd = mkstemp(out_name);
  const int err_fd = mkstemp(err_name);
  Outcome outcome;
  if (out_fd < 0 || err_fd < 0) {
    outcome.exit_code = -1;
    outcome.err = "no temporary files for tabla's output";
    return outcome;
  }
  const pid_t child = fork();
  if (child == 0) {
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    if (const int null_fd = open("/dev/null", O_RDONLY); null_fd >= 0) dup2(null_fd, 0);
    std::vector<char*> argv{const_cast<char*>(TABLA_BINARY)};
    for (const std::string& arg : arguments) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(TABLA_BINARY, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  const auto read = [](const char* name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  outcome.out = read(out_name);
  outcome.err = read(err_name);
  close(out_fd);
  close(err_fd);
  unlink(out_name);
  unlink(err_name);
  return outcome;
}

}  // namespace clientes::tabla::e2e

/*
 * Turns a Snapshot into what a test of the browse asks about: the record numbers on the data rows,
 * the one highlighted span and the alert box. Colours are read from the cells and numbers from the
 * row texts; ShowsRecords and DescribeWindow build on RecordOnRow and Highlight.
 */
#include "testing/terminal/screen_reading.h"

#include <cstdlib>
#include <sstream>

namespace clientes::e2e {

namespace {
constexpr int kBlack = 0, kWhite = 7;
constexpr int kDataRows = 24;
}  // namespace

std::string Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

Span Highlight(const Snapshot& screen) {
  Span span;
  for (int r = 0; r < static_cast<int>(screen.cells.size()); ++r) {
    const auto& row = screen.cells[static_cast<size_t>(r)];
    for (int c = 0; c < static_cast<int>(row.size()); ++c) {
      const StyledCell& cell = row[static_cast<size_t>(c)];
      if (cell.fg != kBlack || cell.bg != kWhite) continue;
      if (span.row == -1) {
        span = Span{r, c, c};
      } else if (span.row == r && span.last == c - 1) {
        span.last = c;
      } else {
        // A second run, on this row or a later one, makes the answer no span at all: black on
        // white at columns 3-9 and 11 of one row gives row -1.
        return Span{};
      }
    }
  }
  return span;
}

int RecordOnRow(const Snapshot& screen, int row) {
  if (row < 0 || row >= static_cast<int>(screen.rows.size())) return 0;
  const std::string& text = screen.rows[static_cast<size_t>(row)];
  const size_t digit = text.find_first_of("0123456789");
  // atoi stops at the first character that is not a digit, so "12 Ana 34" gives 12.
  return digit == std::string::npos ? 0 : std::atoi(text.c_str() + digit);
}

bool ShowsRecords(const Snapshot& screen, int first, int last, int highlight_row) {
  if (screen.rows.size() < kDataRows + 1) return false;
  for (int row = 1; row <= kDataRows; ++row) {
    // Rows past the last record must show none: for records 10 to 12, rows 1-3 expect 10, 11 and
    // 12 and the others 0.
    const int expected = first + row - 1 <= last ? first + row - 1 : 0;
    if (RecordOnRow(screen, row) != expected) return false;
  }
  return Highlight(screen).row == highlight_row;
}

std::string DescribeWindow(const Snapshot& screen) {
  std::ostringstream out;
  out << "records on rows 1-24:";
  for (int row = 1; row <= kDataRows; ++row) out << " " << RecordOnRow(screen, row);
  const Span h = Highlight(screen);
  out << "; highlight on row " << h.row << ", columns " << h.first << "-" << h.last << "\n"
      << screen.Dump();
  return out.str();
}

std::optional<AlertBox> FindAlertBox(const Snapshot& screen) {
  for (int r = 0; r < static_cast<int>(screen.cells.size()); ++r) {
    const auto& row = screen.cells[static_cast<size_t>(r)];
    for (int c = 0; c < static_cast<int>(row.size()); ++c) {
      if (row[static_cast<size_t>(c)].glyph != "┌") continue;
      AlertBox box;
      box.top = r;
      box.left = c;
      for (int x = c + 1; x < static_cast<int>(row.size()); ++x) {
        if (row[static_cast<size_t>(x)].glyph == "┐") {
          box.right = x;
          break;
        }
      }
      for (int y = r + 1; y < static_cast<int>(screen.cells.size()); ++y) {
        // Text gives "" for a column past the row's end, so rows of uneven length need no check
        // here.
        if (screen.Text(y, c, c) == "└") {
          box.bottom = y;
          break;
        }
      }
      // The first "┌" decides: when its top right or bottom left corner is missing, no later one
      // is tried.
      if (box.right < 0 || box.bottom < 0) return std::nullopt;
      for (int y = r + 1; y < box.bottom; ++y) {
        box.lines.push_back(Trimmed(screen.Text(y, c + 1, box.right - 1)));
      }
      return box;
    }
  }
  return std::nullopt;
}

}  // namespace clientes::e2e

// Readings of the browse screen as tmux shows it: which record each data row shows, where
// the highlighted cell is, and where the alert box is with the lines inside it. They work
// on a Snapshot and change nothing.
#ifndef CLIENTES_TESTING_TERMINAL_SCREEN_READING_H_
#define CLIENTES_TESTING_TERMINAL_SCREEN_READING_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/terminal/tmux_session.h"

namespace clientes::e2e {

// `text` without the blanks at either end, as a part of a screen row is read.
std::string Trimmed(std::string_view text);

// A run of cells on one row.
struct Span {
  int row = -1;
  int first = -1;
  int last = -1;
  friend bool operator==(const Span&, const Span&) = default;
};

// The cells painted in the browse's highlight (colour pair 2, black on white), as one span;
// row -1 when there is none, or when they are not one run on one row.
Span Highlight(const Snapshot& screen);

// The record number a data row shows: the first number on the row (the Numero column of
// the numbered fixtures), 0 for a row without one.
int RecordOnRow(const Snapshot& screen, int row);

// The browse window shows records first..last on rows 1.. (blank rows below when the window
// is not full) with the highlight on 'highlight_row'.
bool ShowsRecords(const Snapshot& screen, int first, int last, int highlight_row);
// A description of what the window shows, for failure messages.
std::string DescribeWindow(const Snapshot& screen);

// The alert box: its frame corners and the lines inside it.
struct AlertBox {
  int top = -1, left = -1, bottom = -1, right = -1;
  std::vector<std::string> lines;  // the rows inside the frame, trimmed on both sides
};
std::optional<AlertBox> FindAlertBox(const Snapshot& screen);

}  // namespace clientes::e2e

#endif  // CLIENTES_TESTING_TERMINAL_SCREEN_READING_H_

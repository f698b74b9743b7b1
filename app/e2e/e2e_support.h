// What the end-to-end tests share: a temporary directory per test, the options that start
// the real clientes in it, and readings of the browse screen (which record each row
// shows, where the highlighted cell is, where the alert box is).
//
// The program's path comes from the build (CLIENTES_BINARY). Tests call
// CLIENTES_SKIP_WITHOUT_TMUX() first.
#ifndef CLIENTES_APP_E2E_E2E_SUPPORT_H_
#define CLIENTES_APP_E2E_E2E_SUPPORT_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/e2e/fixture_database.h"
#include "app/e2e/tmux_session.h"

#define CLIENTES_SKIP_WITHOUT_TMUX()                                   \
  do {                                                                 \
    if (!::clientes::e2e::TmuxSession::Available()) {                  \
      GTEST_SKIP() << "tmux is not installed: no terminal to test in"; \
    }                                                                  \
  } while (0)

namespace clientes::e2e {

// A fresh directory, removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const noexcept { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Options that start clientes in 'directory' on an 80 by 25 terminal.
TmuxOptions ClientesIn(const std::filesystem::path& directory);

// Writes 'table' as taller.mdb in 'directory'; fails the test when it cannot.
void WriteTaller(const std::filesystem::path& directory, const FixtureTable& table);

// The whole content of a file, or nothing when it cannot be read.
std::optional<std::string> ReadFile(const std::filesystem::path& file);
// How often 'text' occurs in 'haystack'.
int CountOf(const std::string& haystack, const std::string& text);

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

#endif  // CLIENTES_APP_E2E_E2E_SUPPORT_H_

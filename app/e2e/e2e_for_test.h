// What the end-to-end tests share: a temporary directory per test, the options that start
// the real clientes in it, and the files it reads and writes. Readings of the screen are
// in testing/terminal/screen_reading.h.
//
// The program's path comes from the build (CLIENTES_BINARY). Tests call
// CLIENTES_SKIP_WITHOUT_TMUX() first.
#ifndef CLIENTES_APP_E2E_E2E_FOR_TEST_H_
#define CLIENTES_APP_E2E_E2E_FOR_TEST_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "app/e2e/fixture_database.h"
#include "testing/files/files_for_test.h"
#include "testing/terminal/screen_reading.h"
#include "testing/terminal/skip_without_tmux.h"
#include "testing/terminal/tmux_session.h"

namespace clientes::e2e {

// A fresh directory, removed with everything in it on destruction.
using TempDir = testing::ScratchDir;

// Options that start clientes in 'directory' on an 80 by 25 terminal.
TmuxOptions ClientesIn(const std::filesystem::path& directory);

// Writes 'table' as taller.mdb in 'directory'; fails the test when it cannot.
void WriteTaller(const std::filesystem::path& directory, const FixtureTable& table);
// Runs SQL statements on a database file through a connection of its own, as another program
// would; fails the test when they fail.
inline void ChangeDatabase(const std::filesystem::path& file, const std::string& statements) {
  testing::RunSql(file, statements);
}

// Waits until the browse window shows records first..last with the highlight on
// 'highlight_row' (ShowsRecords); at the deadline, a failure that describes the window.
::testing::AssertionResult WaitForWindow(TmuxSession& tmux, int first, int last, int highlight_row);

// After the program, in the same terminal: the terminal modes saved to 'stty_file', a line
// printed, then a line read from the terminal and printed back, which works only when the
// terminal echoes and edits lines.
TmuxOptions WithShellAfter(TmuxOptions options, const std::filesystem::path& stty_file);
// The saved modes show canonical input, echo, signal keys and output processing, as a
// shell needs them.
void ExpectNormalModes(const std::filesystem::path& stty_file);
// The shell's own output shows in the default colours with the cursor visible, and a typed
// line is echoed and read back (the commands of WithShellAfter).
void ExpectWorkingShell(TmuxSession& tmux);

// The whole content of a file, or nothing when it cannot be read.
std::optional<std::string> ReadFile(const std::filesystem::path& file);
// How often 'text' occurs in 'haystack'.
int CountOf(const std::string& haystack, const std::string& text);

}  // namespace clientes::e2e

#endif  // CLIENTES_APP_E2E_E2E_FOR_TEST_H_

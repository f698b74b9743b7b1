// The real clientes in tmux on the Access demo: started in a directory whose taller.mdb is
// the Access file make-demo writes, it shows the same screens as on the SQLite demo of the
// same records.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/e2e/screen_reading.h"
#include "app/e2e/tmux_session.h"
#include "demo/access_round_trip_for_test.h"
#include "platform/ado/files_for_test.h"

namespace clientes::e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kRecords = 300;

// What clientes shows in `directory`: the first screen, and the screen after Ctrl+End.
std::vector<Snapshot> Screens(const fs::path& directory) {
  TmuxOptions options;
  options.program = CLIENTES_BINARY;
  options.directory = directory;
  TmuxSession tmux(options);
  EXPECT_TRUE(tmux.Started());
  std::vector<Snapshot> screens(2);
  EXPECT_TRUE(tmux.WaitUntil([](const Snapshot& s) { return Highlight(s).row == 1; }, &screens[0]))
      << screens[0].Dump();
  tmux.SendKeys({"C-End"});
  EXPECT_TRUE(tmux.WaitUntil(
      [](const Snapshot& s) { return RecordOnRow(s, Highlight(s).row) == kRecords; }, &screens[1]))
      << screens[1].Dump();
  tmux.SendKeys({"Escape"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
  EXPECT_FALSE(fs::exists(directory / "error.log"));
  return screens;
}

TEST(AccessDemo, BrowsesAsTheSqliteDemoDoes) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed: no terminal to test in";
  testing::ScratchDir dir;
  fs::create_directory(dir / "sqlite");
  fs::create_directory(dir / "access");
  const std::string make_demo =
      "CLIENTES_SQLITE_TO_ACCESS=" + testing::ShellQuoted(CLIENTES_SQLITE_TO_ACCESS) + " " +
      testing::ShellQuoted(CLIENTES_MAKE_DEMO) + " ";
  const std::string rows = std::to_string(kRecords) + " ";
  ASSERT_EQ(std::system((make_demo + rows + (dir / "sqlite/taller.mdb").string()).c_str()), 0);
  ASSERT_EQ(
      std::system((make_demo + "--access " + rows + (dir / "access/taller.mdb").string()).c_str()),
      0);

  const std::vector<Snapshot> sqlite = Screens(dir / "sqlite");
  const std::vector<Snapshot> access = Screens(dir / "access");
  ASSERT_TRUE(sqlite[0].Contains("José Martínez")) << sqlite[0].Dump();
  for (size_t i = 0; i < sqlite.size(); ++i) {
    EXPECT_EQ(access[i].rows, sqlite[i].rows) << access[i].Dump();
    EXPECT_EQ(access[i].cells, sqlite[i].cells);
    EXPECT_EQ(access[i].cursor_row, sqlite[i].cursor_row);
    EXPECT_EQ(access[i].cursor_col, sqlite[i].cursor_col);
  }
}

}  // namespace
}  // namespace clientes::e2e

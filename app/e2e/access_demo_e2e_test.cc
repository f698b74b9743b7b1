// The real clientes in tmux on the Access demo: started in a directory whose taller.mdb is
// the Access file make-demo writes, it shows the same screens as on the SQLite demo of the
// same records; its reader process takes none of the program's signal handlers, no stop
// from the terminal, and ends with the program.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/e2e/e2e_for_test.h"
#include "testing/demo/make_demo_for_test.h"
#include "testing/files/files_for_test.h"
#include "testing/terminal/processes.h"

namespace clientes::e2e {
namespace {

namespace fs = std::filesystem;
using testing::MakeDemo;

constexpr int kRecords = 300;

// A mask of signals from /proc/PID/status ("SigCgt", "SigIgn").
uint64_t SignalMask(int pid, const std::string& field) {
  return std::stoull(StatusField(pid, field), nullptr, 16);
}

uint64_t Bit(int signal_number) { return uint64_t{1} << (signal_number - 1); }

// Polls for up to five seconds until `done` holds.
bool Eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 500; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::vector<std::string> Repeated(const std::string& key, int times) {
  return std::vector<std::string>(static_cast<size_t>(times), key);
}

// The keys of each step of a browse through the demo: pages forward across the record
// set's first batches and the edge of its window, lines forward and back, the last record
// and lines back across the edge of the last batch, the first record, pages again.
std::vector<std::vector<std::string>> BrowseSteps() {
  return {{},        Repeated("NPage", 11), Repeated("Down", 5), Repeated("Up", 40),
          {"C-End"}, Repeated("Up", 80),    {"C-Home"},          Repeated("NPage", 3)};
}

bool SameScreen(const Snapshot& a, const Snapshot& b) {
  return a.cells == b.cells && a.cursor_row == b.cursor_row && a.cursor_col == b.cursor_col;
}

// What clientes shows in `directory` after each step of BrowseSteps: with `expected`, each
// screen as soon as it is the expected one (or at the deadline); without, once it has
// changed and holds still.
std::vector<Snapshot> Screens(const fs::path& directory, const std::vector<Snapshot>* expected) {
  TmuxSession tmux(ClientesIn(directory));
  EXPECT_TRUE(tmux.Started());
  std::vector<Snapshot> screens;
  Snapshot last;
  for (const std::vector<std::string>& keys : BrowseSteps()) {
    const Snapshot before = last;
    if (!keys.empty()) tmux.SendKeys(keys);
    const size_t step = screens.size();
    if (expected != nullptr) {
      tmux.WaitUntil([&](const Snapshot& s) { return SameScreen(s, (*expected)[step]); }, &last);
    } else {
      EXPECT_TRUE(tmux.WaitUntil(
          [&](const Snapshot& s) { return Highlight(s).row >= 1 && !SameScreen(s, before); },
          &last))
          << last.Dump();
      while (!tmux.HoldsStill(last, std::chrono::milliseconds(200))) last = tmux.Capture();
    }
    screens.push_back(last);
  }
  tmux.SendKeys({"Escape"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
  EXPECT_FALSE(fs::exists(directory / "error.log"));
  return screens;
}

TEST(AccessDemo, BrowsesAsTheSqliteDemoDoes) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  testing::ScratchDir dir;
  fs::create_directory(dir / "sqlite");
  fs::create_directory(dir / "access");
  const std::string rows = std::to_string(kRecords);
  ASSERT_EQ(MakeDemo({rows, (dir / "sqlite/taller.mdb").string()}), 0);
  ASSERT_EQ(MakeDemo({"--access", rows, (dir / "access/taller.mdb").string()}), 0);

  const std::vector<Snapshot> sqlite = Screens(dir / "sqlite", nullptr);
  ASSERT_TRUE(sqlite[0].Contains("José Martínez")) << sqlite[0].Dump();
  ASSERT_EQ(RecordOnRow(sqlite[4], Highlight(sqlite[4]).row), kRecords) << sqlite[4].Dump();
  ASSERT_EQ(RecordOnRow(sqlite[6], Highlight(sqlite[6]).row), 1) << sqlite[6].Dump();
  const std::vector<Snapshot> access = Screens(dir / "access", &sqlite);
  for (size_t i = 0; i < sqlite.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    EXPECT_EQ(access[i].rows, sqlite[i].rows) << access[i].Dump();
    EXPECT_EQ(access[i].cells, sqlite[i].cells);
    EXPECT_EQ(access[i].cursor_row, sqlite[i].cursor_row);
    EXPECT_EQ(access[i].cursor_col, sqlite[i].cursor_col);
  }
}

// The reader lives as long as the program and holds nothing of its terminal: no handler of
// the program's is installed in it, a stop from the terminal's job control passes it by
// (a stopped reader would look like a damaged file to the program), and it does not outlive
// a program killed without a word.
TEST(AccessDemo, TheReaderTakesNoHandlerNorStopOfTheProgramAndEndsWithIt) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  testing::ScratchDir dir;
  ASSERT_EQ(MakeDemo({"--access", std::to_string(kRecords), (dir / "taller.mdb").string()}), 0);
  TmuxSession tmux(ClientesIn(dir.path()));
  ASSERT_TRUE(tmux.Started());
  Snapshot screen;
  ASSERT_TRUE(tmux.WaitUntil([](const Snapshot& s) { return Highlight(s).row == 1; }, &screen))
      << screen.Dump();
  const std::optional<int> program = tmux.ProgramPid();
  ASSERT_TRUE(program);
  const std::optional<int> child = ChildOf(*program);
  ASSERT_TRUE(child) << "the program has no reader";
  const int reader = *child;

  EXPECT_EQ(SignalMask(reader, "SigCgt"), 0u) << "signals the reader has handlers for";
  const uint64_t stops = Bit(SIGTSTP) | Bit(SIGTTIN) | Bit(SIGTTOU);
  EXPECT_EQ(SignalMask(reader, "SigIgn") & stops, stops);
  ASSERT_EQ(kill(reader, SIGTSTP), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_NE(ProcessState(reader), 'T');
  tmux.SendKeys({"C-End"});
  EXPECT_TRUE(tmux.WaitUntil(
      [](const Snapshot& s) { return RecordOnRow(s, Highlight(s).row) == kRecords; }, &screen))
      << screen.Dump();

  ASSERT_EQ(kill(*program, SIGKILL), 0);
  EXPECT_TRUE(Eventually([&] {
    const char state = ProcessState(reader);
    return state == 0 || state == 'Z';
  })) << "the reader outlived the program";
}

// A record of the Access demo lost from its page while the table's definition still counts
// it (one changed bit): the first screen shows what is there, and the read that reaches the
// end (Ctrl+End) finds a record fewer than the file states, which is the alert of a damaged
// file, never a last record one short.
TEST(AccessDemo, ARecordLostFromItsPageIsTheDamagedFileAlertAtTheEnd) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  testing::ScratchDir dir;
  const fs::path file = dir / "taller.mdb";
  ASSERT_EQ(MakeDemo({"--access", std::to_string(kRecords), file.string()}), 0);
  std::string bytes = testing::ReadFileBytes(file);
  testing::DropAccessRecordHolding(bytes, "cliente151@taller.es");
  testing::WriteFileBytes(file, bytes);
  TmuxOptions options;
  options.program = CLIENTES_BINARY;
  options.directory = dir.path();
  options.alternate_screen = false;
  TmuxSession tmux(options);
  ASSERT_TRUE(tmux.Started());
  Snapshot screen;
  ASSERT_TRUE(tmux.WaitUntil([](const Snapshot& s) { return Highlight(s).row == 1; }, &screen))
      << screen.Dump();
  EXPECT_TRUE(screen.Contains("José Martínez")) << screen.Dump();
  tmux.SendKeys({"C-End"});
  ASSERT_TRUE(tmux.WaitForText("Quit", &screen)) << screen.Dump();
  EXPECT_TRUE(screen.Contains("damaged and cannot be read")) << screen.Dump();
  tmux.SendKeys({"Enter"});
  EXPECT_EQ(tmux.WaitForExit(), 1);
  const std::string log = testing::ReadFileBytes(dir / "error.log");
  EXPECT_NE(log.find("is damaged and cannot be read"), std::string::npos) << log;
}

}  // namespace
}  // namespace clientes::e2e

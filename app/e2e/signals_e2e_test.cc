// The real clientes in tmux and signals from outside (the signals that end it are in
// terminal_e2e_test.cc): a stop gives the terminal back and a continue takes it again with
// the whole screen drawn anew; a termination while the alert waits or the report is written
// always ends with exit code 1; and an idle program sleeps.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>

#include "app/e2e/e2e_for_test.h"
#include "testing/terminal/processes.h"

namespace clientes::e2e {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

std::string Text(const fs::path& file) { return ReadFile(file).value_or(""); }

// The modes of a terminal device, read from outside the program.
std::optional<termios> ModesOf(const std::string& tty) {
  const int fd = open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  termios modes{};
  const bool read = tcgetattr(fd, &modes) == 0;
  close(fd);
  if (!read) return std::nullopt;
  return modes;
}

bool Cooked(const termios& modes) {
  return (modes.c_lflag & ICANON) && (modes.c_lflag & ECHO) && (modes.c_lflag & ISIG);
}

// Under a parent that leaves the terminal as the stopped program gave it back (an
// interactive shell would put its own modes back and hide a program that does not): SIGTSTP
// gives the terminal back in its normal modes and stops; SIGCONT takes it again and draws
// the whole screen anew over what was written to the terminal meanwhile.
TEST(ClientesSignals, AStopGivesTheTerminalBackAndContinuingTakesItAgain) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  TempDir dir;
  WriteTaller(dir.path(), NumberedCustomers(30));
  TmuxOptions options = WithShellAfter(ClientesIn(dir.path()), dir / "stty.txt");
  options.program = CLIENTES_JOB_PARENT;
  options.arguments = {CLIENTES_BINARY};
  TmuxSession tmux(options);
  ASSERT_TRUE(tmux.Started());
  Snapshot screen;
  ASSERT_TRUE(WaitForWindow(tmux, 1, 24, 1));
  const std::optional<int> parent = tmux.ProgramPid();
  ASSERT_TRUE(parent);
  const std::optional<int> program = ChildOf(*parent);
  ASSERT_TRUE(program);
  const std::optional<std::string> tty = tmux.PaneTty();
  ASSERT_TRUE(tty);
  ASSERT_TRUE(ModesOf(*tty) && !Cooked(*ModesOf(*tty))) << "raw while it runs";

  ASSERT_EQ(kill(*program, SIGTSTP), 0);
  ASSERT_TRUE(WaitForState(*program, 'T')) << "the program did not stop";
  const std::optional<termios> stopped = ModesOf(*tty);
  ASSERT_TRUE(stopped);
  EXPECT_TRUE(Cooked(*stopped)) << "the terminal was not given back for the stop";
  {
    std::ofstream junk(*tty);
    for (int i = 0; i < 5; ++i) junk << "JUNK written while the program was stopped\r\n";
  }
  ASSERT_TRUE(tmux.WaitForText("JUNK written"));

  ASSERT_EQ(kill(*program, SIGCONT), 0);
  EXPECT_TRUE(tmux.WaitUntil(
      [](const Snapshot& s) { return ShowsRecords(s, 1, 24, 1) && !s.Contains("JUNK"); }, &screen))
      << screen.Dump();
  const std::optional<termios> continued = ModesOf(*tty);
  ASSERT_TRUE(continued);
  EXPECT_FALSE(Cooked(*continued)) << "the terminal was not taken again";
  tmux.SendKeys({"Down"});
  EXPECT_TRUE(WaitForWindow(tmux, 1, 24, 2));
  tmux.SendKeys({"Escape"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
  ExpectWorkingShell(tmux);
  ExpectNormalModes(dir / "stty.txt");
}

// While nothing happens, the program sleeps until a key, a resize or a signal comes.
TEST(ClientesIdle, AnIdleProgramMakesNoVoluntaryContextSwitches) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  TempDir dir;
  WriteTaller(dir.path(), NumberedCustomers(30));
  TmuxSession tmux(ClientesIn(dir.path()));
  ASSERT_TRUE(tmux.Started());
  Snapshot screen;
  ASSERT_TRUE(WaitForWindow(tmux, 1, 24, 1));
  const std::optional<int> pid = tmux.ProgramPid();
  ASSERT_TRUE(pid);
  std::this_thread::sleep_for(milliseconds(300));  // the turns after the first screen
  const long long before = std::stoll(StatusField(*pid, "voluntary_ctxt_switches"));
  std::this_thread::sleep_for(std::chrono::seconds(5));
  const long long after = std::stoll(StatusField(*pid, "voluntary_ctxt_switches"));
  ASSERT_GE(before, 0);
  EXPECT_EQ(after, before) << "woke up " << after - before << " times in 5 s";
  tmux.SendKeys({"Down"});
  EXPECT_TRUE(WaitForWindow(tmux, 1, 24, 2));
  tmux.SendKeys({"Escape"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

// The report in error.log is whole: its title first, its screen picture's border and two
// empty lines last.
bool WholeReport(const std::string& log) {
  return log.starts_with(std::string(29, '-') + " Quavelin Error Log ") &&
         log.ends_with("+" + std::string(80, '-') + "+\r\n\r\n\r\n");
}

// Fifty runs without a database file, each sent SIGTERM at a random moment while the alert
// waits for a choice, or just after Enter while the report is written and the program ends.
// Every run ends with exit code 1 and gives the terminal back; error.log is never half a
// report, and no temporary file is left beside it.
TEST(ClientesSignals, ATerminationDuringTheAlertOrTheReportEndsWithCode1EveryTime) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  constexpr int kRuns = 50;
  TempDir dir;
  const fs::path work = dir / "work";
  fs::create_directory(work);
  {
    std::ofstream script(dir / "runs.sh");
    script << "i=0\nwhile [ $i -lt " << kRuns << " ]; do\n"
           << "  i=$((i + 1))\n  clear\n"
           << "  sh -c 'echo $$ > pid.part && mv pid.part \"pid.$1\" && exec \"$0\"' "
           << "'" << CLIENTES_BINARY << "' $i\n"
           << "  status=$?\n  stty -a > \"stty.$i\"\n"
           << "  echo $status > status.part && mv status.part \"status.$i\"\n"
           << "  read line\ndone\n";
  }
  TmuxOptions options;
  options.program = "/bin/sh";
  options.arguments = {(dir / "runs.sh").string()};
  options.directory = work;
  TmuxSession tmux(options);
  ASSERT_TRUE(tmux.Started());
  const std::optional<std::string> tty = tmux.PaneTty();
  ASSERT_TRUE(tty);
  std::mt19937 random(std::random_device{}());
  for (int i = 1; i <= kRuns; ++i) {
    SCOPED_TRACE("run " + std::to_string(i));
    const fs::path pid_file = work / ("pid." + std::to_string(i));
    Snapshot screen;
    // This run's program has taken the terminal (raw modes) and shows its alert.
    ASSERT_TRUE(tmux.WaitUntil(
        [&](const Snapshot& s) {
          const std::optional<termios> modes = ModesOf(*tty);
          return fs::exists(pid_file) && modes && !Cooked(*modes) && FindAlertBox(s).has_value();
        },
        &screen))
        << screen.Dump();
    const int pid = std::atoi(Text(pid_file).c_str());
    ASSERT_GT(pid, 0);
    const bool after_enter = random() % 2 == 0;
    if (after_enter) tmux.SendKeys({"Enter"});
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 20'000));
    kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(work / ("status." + std::to_string(i))) &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(milliseconds(5));
    }
    EXPECT_EQ(Text(work / ("status." + std::to_string(i))), "1\n")
        << (after_enter ? "after Enter" : "in the alert");
    ExpectNormalModes(work / ("stty." + std::to_string(i)));
    if (fs::exists(work / "error.log")) {
      EXPECT_TRUE(WholeReport(Text(work / "error.log")));
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(work)) {
      EXPECT_EQ(entry.path().filename().string().find("error.log."), std::string::npos)
          << entry.path();
    }
    tmux.SendKeys({"Enter"});
  }
}

}  // namespace
}  // namespace clientes::e2e

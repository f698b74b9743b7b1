// The real clientes in tmux and the terminal around it: given back in its normal modes
// after a cancel (SIGTERM, SIGHUP, SIGINT, SIGQUIT, Alt+C), after any other signal that ends
// a process and after an error report, and refused when it is smaller than 80 by 25.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>

#include "app/e2e/e2e_for_test.h"

namespace clientes::e2e {
namespace {

namespace fs = std::filesystem;

// What ends the program from outside: a cancel key, or a signal.
struct EndCase {
  const char* name;
  int signal_number;  // sent to the program, or 0
  const char* key;    // sent as a key, when no signal
  int exit_status;    // 128 + n after signal n
  bool cancelled;     // "Cancelled at:" is on the error output
};
void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

constexpr EndCase Cancel(const char* name, int signal_number, const char* key = nullptr) {
  return {name, signal_number, key, 1, true};
}
constexpr EndCase EndsBy(const char* name, int signal_number) {
  return {name, signal_number, nullptr, 128 + signal_number, false};
}
// The sanitizer build's handler reports the signals a fault raises and ends the program
// with its own exit code.
constexpr EndCase EndsByFault(const char* name, int signal_number) {
  return {name, signal_number, nullptr, CLIENTES_SANITIZED_BUILD ? 1 : 128 + signal_number, false};
}

class EndFromOutside : public ::testing::TestWithParam<EndCase> {};

// The terminal comes back in its normal modes after a cancel (with its line on the error
// output and exit code 1) and after every other signal that ends a process, which then ends
// the program by itself, so the shell sees it.
TEST_P(EndFromOutside, GivesTheTerminalBack) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  TempDir dir;
  WriteTaller(dir.path(), NumberedCustomers(3));
  TmuxOptions options = WithShellAfter(ClientesIn(dir.path()), dir / "stty.txt");
  options.stderr_file = dir / "stderr.txt";
  TmuxSession tmux(options);
  ASSERT_TRUE(tmux.Started());
  ASSERT_TRUE(WaitForWindow(tmux, 1, 3, 1));

  if (GetParam().signal_number != 0) {
    const std::optional<int> pid = tmux.ProgramPid();
    ASSERT_TRUE(pid);
    ASSERT_EQ(kill(*pid, GetParam().signal_number), 0);
  } else {
    tmux.SendKeys({GetParam().key});
  }
  EXPECT_EQ(tmux.WaitForExit(), GetParam().exit_status);
  const std::optional<std::string> error_output = ReadFile(dir / "stderr.txt");
  ASSERT_TRUE(error_output);
  EXPECT_EQ(std::regex_search(*error_output, std::regex("(^|\n)Cancelled at: MAIN \\([0-9]+\\)\n")),
            GetParam().cancelled)
      << *error_output;
  ExpectWorkingShell(tmux);
  ExpectNormalModes(dir / "stty.txt");
  EXPECT_FALSE(fs::exists(dir / "error.log"));
}

INSTANTIATE_TEST_SUITE_P(
    ClientesTerminal, EndFromOutside,
    ::testing::Values(
        Cancel("Sigterm", SIGTERM), Cancel("Sighup", SIGHUP), Cancel("Sigint", SIGINT),
        Cancel("Sigquit", SIGQUIT), Cancel("AltC", 0, "M-c"), EndsBy("Sigusr1", SIGUSR1),
        EndsBy("Sigusr2", SIGUSR2), EndsBy("Sigvtalrm", SIGVTALRM), EndsBy("Sigprof", SIGPROF),
        EndsBy("Sigxcpu", SIGXCPU), EndsBy("Sigxfsz", SIGXFSZ), EndsBy("Sigpipe", SIGPIPE),
        EndsBy("Sigill", SIGILL), EndsBy("Sigtrap", SIGTRAP), EndsBy("Sigsys", SIGSYS),
        EndsBy("Sigalrm", SIGALRM), EndsBy("Sigabrt", SIGABRT), EndsByFault("Sigsegv", SIGSEGV),
        EndsByFault("Sigbus", SIGBUS), EndsByFault("Sigfpe", SIGFPE)),
    [](const auto& info) { return std::string(info.param.name); });

// Gone, or a zombie: its parent shell died with the terminal, and whoever inherits the
// process may take its time to reap it.
bool HasEnded(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(") ");
  return close == std::string::npos || text.compare(close + 2, 1, "Z") == 0;
}

// Closing the terminal hangs it up: the program ends instead of polling a terminal that
// is gone.
TEST(ClientesTerminal, ClosingTheTerminalEndsTheProgram) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  TempDir dir;
  WriteTaller(dir.path(), NumberedCustomers(3));
  TmuxSession tmux(ClientesIn(dir.path()));
  ASSERT_TRUE(tmux.Started());
  ASSERT_TRUE(WaitForWindow(tmux, 1, 3, 1));
  const std::optional<int> pid = tmux.ProgramPid();
  ASSERT_TRUE(pid);
  tmux.ClosePane();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  bool ended = false;
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    ended = HasEnded(*pid);
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(ended) << "the program still runs 5 s after its terminal closed";
  if (!ended) kill(*pid, SIGKILL);
}

TEST(ClientesTerminal, AnErrorReportGivesTheTerminalBack) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  TempDir dir;  // no taller.mdb
  TmuxOptions options = WithShellAfter(ClientesIn(dir.path()), dir / "stty.txt");
  options.environment = {{"TORNELT", "//NOALERT"}};
  TmuxSession tmux(options);
  ASSERT_TRUE(tmux.Started());
  EXPECT_EQ(tmux.WaitForExit(), 1);
  ExpectWorkingShell(tmux);
  ExpectNormalModes(dir / "stty.txt");
  EXPECT_TRUE(fs::exists(dir / "error.log"));
}

// The report written on the console is what the user reads about the failure: it is still
// there when the program has ended, also on a terminal with an alternate screen.
TEST(ClientesTerminal, TheConsoleReportStaysInViewAfterTheEnd) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  TempDir dir;  // no taller.mdb
  TmuxOptions options = ClientesIn(dir.path());
  options.environment = {{"TORNELT", "//NOALERT"}};
  TmuxSession tmux(options);  // tmux's alternate screen is on
  ASSERT_TRUE(tmux.Started());
  EXPECT_EQ(tmux.WaitForExit(), 1);
  Snapshot screen;
  EXPECT_TRUE(
      tmux.WaitForText("Error adodb.connection/", &screen, std::chrono::milliseconds(2'000)))
      << screen.Dump();
  EXPECT_TRUE(screen.Contains("Called from : MAIN(")) << screen.Dump();
}

// What //INFO and //BUILD print at start is drawn over by the browse and cleared by Esc;
// it is on the error output as well, which shows once the terminal is given back.
TEST(ClientesTerminal, WhatTheSwitchesPrintIsReadableAfterTheEnd) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  TempDir dir;
  WriteTaller(dir.path(), NumberedCustomers(3));
  TmuxOptions options = ClientesIn(dir.path());
  options.arguments = {"//INFO", "//BUILD"};
  options.alternate_screen = false;
  TmuxSession tmux(options);
  ASSERT_TRUE(tmux.Started());
  Snapshot screen;
  ASSERT_TRUE(WaitForWindow(tmux, 1, 3, 1));
  tmux.SendKeys({"Escape"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
  EXPECT_TRUE(tmux.WaitUntil(
      [](const Snapshot& s) {
        return s.Contains("Operating system: Linux") && s.Contains("Available memory: ") &&
               s.Contains("Compiler: ") && s.Contains("Libraries: ");
      },
      &screen, std::chrono::milliseconds(2'000)))
      << screen.Dump();
}

struct SizeCase {
  int columns, rows;
};
void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.columns << "x" << c.rows; }

class TooSmallTerminal : public ::testing::TestWithParam<SizeCase> {};

TEST_P(TooSmallTerminal, IsRefusedWithAClearMessage) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  TempDir dir;
  WriteTaller(dir.path(), NumberedCustomers(3));
  TmuxOptions options = WithShellAfter(ClientesIn(dir.path()), dir / "stty.txt");
  options.columns = GetParam().columns;
  options.rows = GetParam().rows;
  TmuxSession tmux(options);
  ASSERT_TRUE(tmux.Started());
  EXPECT_EQ(tmux.WaitForExit(), 1);
  Snapshot screen;
  EXPECT_TRUE(tmux.WaitForText("SHELL-BACK", &screen)) << screen.Dump();
  // One line naming the program, the size found and the size needed.
  const std::string& line = screen.rows[0];
  EXPECT_TRUE(line.starts_with("clientes: ")) << screen.Dump();
  for (int number : {GetParam().columns, GetParam().rows, 80, 25}) {
    EXPECT_NE(line.find(std::to_string(number)), std::string::npos) << number << "\n"
                                                                    << screen.Dump();
  }
  EXPECT_FALSE(screen.Contains("Columna")) << screen.Dump();
  ExpectWorkingShell(tmux);
  ExpectNormalModes(dir / "stty.txt");
  EXPECT_FALSE(fs::exists(dir / "error.log"));
}

INSTANTIATE_TEST_SUITE_P(ClientesTerminal, TooSmallTerminal,
                         ::testing::Values(SizeCase{80, 24}, SizeCase{79, 25}),
                         [](const auto& info) {
                           return std::to_string(info.param.columns) + "x" +
                                  std::to_string(info.param.rows);
                         });

}  // namespace
}  // namespace clientes::e2e

// Figures of the real clientes in a real terminal (a tmux pane of 80 by 25), started in the
// directory that holds taller.mdb:
//   startup_ms            from the program's start (its exec) to the first screen shown in
//                         full (24 data rows and the highlight), polled every 15 ms
//   peak_rss_mb           the program's peak resident memory (VmHWM) after the key steps,
//                         the last of them Ctrl+End and Ctrl+Home
//   idle_cpu_percent      processor time of the idle program over 10 s, in % of one core
//   idle_wakeups          voluntary context switches of the program during those 10 s
//                         (/proc/PID/status): how often it woke while nothing happened
//   idle_bytes            bytes written to the terminal during those 10 s
//   bytes_down_inside     bytes written per Down with the highlight moving inside the window
//   bytes_down_scroll     bytes written per Down on the last row (the window scrolls a line)
//   bytes_page_down       bytes written per PgDn
// Bytes are what the program writes to the pane (tmux pipe-pane), each key sent alone and
// its effect awaited on the screen. The records must be numbered 1..ROWS in the first column.
// Usage: bench_terminal CLIENTES DIRECTORY ROWS [--idle]: the idle figures only with --idle;
// prints "name value" lines; exit code 1 when a step does not show on the screen.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "bench/process_figures.h"
#include "testing/terminal/screen_reading.h"
#include "testing/terminal/tmux_session.h"

namespace clientes::e2e {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr int kDataRows = 24;
constexpr int kScrollingDowns = 50;
constexpr int kPageDowns = 20;
constexpr milliseconds kIdlePeriod{10'000};

bool Fail(const char* step, const Snapshot& screen) {
  std::fprintf(stderr, "bench_terminal: %s did not show on the screen\n%s", step,
               screen.Dump().c_str());
  return false;
}

// The size of a file once it has stopped growing (the pipe copies asynchronously).
uintmax_t SettledSize(const fs::path& file) {
  std::error_code error;
  uintmax_t size = fs::exists(file, error) ? fs::file_size(file, error) : 0;
  for (int still = 0; still < 15;) {
    std::this_thread::sleep_for(milliseconds(20));
    const uintmax_t now = fs::exists(file, error) ? fs::file_size(file, error) : 0;
    still = now == size ? still + 1 : 0;
    size = now;
  }
  return size;
}

bool Run(const fs::path& program, const fs::path& directory, int rows, bool idle) {
  TmuxOptions options;
  options.program = program;
  options.directory = directory;
  TmuxSession tmux(options);
  if (!tmux.Started()) return Fail("the tmux session", Snapshot{});

  Snapshot screen;
  if (!tmux.WaitUntil(
          [](const Snapshot& s) { return RecordOnRow(s, kDataRows) != 0 && Highlight(s).row == 1; },
          &screen, milliseconds(60'000))) {
    return Fail("the first screen", screen);
  }
  const std::optional<double> startup = MillisecondsSinceWritten(tmux.control_directory() / "pid");
  const std::optional<int> pid = tmux.ProgramPid();
  if (!pid || !startup) return Fail("the program's process id", screen);
  std::printf("startup_ms %.0f\n", *startup);

  const fs::path output = tmux.control_directory() / "output.bytes";
  tmux.PipeOutputTo(output);
  uintmax_t bytes = SettledSize(output);

  uintmax_t now = 0;
  if (idle) {
    // Nothing happens; the key loop should sleep.
    const double cpu_before = CpuSeconds(*pid);
    const double wakeups_before = StatusNumber(*pid, "voluntary_ctxt_switches");
    std::this_thread::sleep_for(kIdlePeriod);
    const double cpu_after = CpuSeconds(*pid);
    const double wakeups_after = StatusNumber(*pid, "voluntary_ctxt_switches");
    std::printf("idle_cpu_percent %.2f\n", (cpu_after - cpu_before) * 100.0 /
                                               std::chrono::duration<double>(kIdlePeriod).count());
    std::printf("idle_wakeups %.0f\n", wakeups_after - wakeups_before);
    now = SettledSize(output);
    std::printf("idle_bytes %ju\n", now - bytes);
    bytes = now;
  }

  for (int row = 2; row <= kDataRows; ++row) {
    tmux.SendKeys({"Down"});
    if (!tmux.WaitUntil([row](const Snapshot& s) { return Highlight(s).row == row; }, &screen)) {
      return Fail("a Down inside the window", screen);
    }
  }
  now = SettledSize(output);
  std::printf("bytes_down_inside %.0f\n", static_cast<double>(now - bytes) / (kDataRows - 1));
  bytes = now;

  int last = RecordOnRow(screen, kDataRows);
  for (int i = 0; i < kScrollingDowns; ++i) {
    tmux.SendKeys({"Down"});
    const int expected = ++last;
    if (!tmux.WaitUntil(
            [expected](const Snapshot& s) { return RecordOnRow(s, kDataRows) == expected; },
            &screen)) {
      return Fail("a Down that scrolls", screen);
    }
  }
  now = SettledSize(output);
  std::printf("bytes_down_scroll %.0f\n", static_cast<double>(now - bytes) / kScrollingDowns);
  bytes = now;

  int first = RecordOnRow(screen, 1);
  for (int i = 0; i < kPageDowns; ++i) {
    tmux.SendKeys({"NPage"});
    first += kDataRows;
    const int expected = first;
    if (!tmux.WaitUntil([expected](const Snapshot& s) { return RecordOnRow(s, 1) == expected; },
                        &screen)) {
      return Fail("a PgDn", screen);
    }
  }
  now = SettledSize(output);
  std::printf("bytes_page_down %.0f\n", static_cast<double>(now - bytes) / kPageDowns);

  tmux.SendKeys({"C-End"});
  if (!tmux.WaitUntil([rows](const Snapshot& s) { return RecordOnRow(s, kDataRows) == rows; },
                      &screen, milliseconds(60'000))) {
    return Fail("Ctrl+End", screen);
  }
  tmux.SendKeys({"C-Home"});
  if (!tmux.WaitUntil([](const Snapshot& s) { return RecordOnRow(s, 1) == 1; }, &screen,
                      milliseconds(60'000))) {
    return Fail("Ctrl+Home", screen);
  }

  std::printf("peak_rss_mb %.1f\n", PeakRssMegabytes(*pid));
  tmux.SendKeys({"Escape"});
  if (tmux.WaitForExit() != 0) return Fail("the end after Esc", tmux.Capture());
  return true;
}

}  // namespace
}  // namespace clientes::e2e

int main(int argc, char** argv) {
  const bool idle = argc == 5 && std::string(argv[4]) == "--idle";
  if ((argc != 4 && !idle) || std::atoi(argv[3]) < clientes::e2e::kDataRows) {
    std::fprintf(stderr, "usage: bench_terminal CLIENTES DIRECTORY ROWS [--idle]\n");
    return 2;
  }
  return clientes::e2e::Run(argv[1], argv[2], std::atoi(argv[3]), idle) ? 0 : 1;
}

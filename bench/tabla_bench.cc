// Figures of the real tabla in a real terminal (a tmux pane of 80 by 25) on one table:
//   startup_ms    from the program's start (its exec) to the first screen shown in full
//                 (the status line on record 1 and the last data row filled), polled every
//                 15 ms
//   ctrl_end_ms   from Ctrl+End to the status line on the last record, "of ROWS" shown
//   peak_rss_mb   the program's peak resident memory (VmHWM) after PgDns, Ctrl+End and
//                 Ctrl+Home
// Usage: bench_tabla TABLA FILE TABLE ROWS (FILE may be a database server's name); prints
// "name value" lines; exit code 1 when a step does not show on the screen.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/process_figures.h"
#include "testing/terminal/tmux_session.h"

namespace clientes::e2e {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr size_t kStatusRow = 24;  // the bottom row of 25
constexpr size_t kLastDataRow = 23;
constexpr int kPageDowns = 20;
constexpr milliseconds kLongWait{60'000};

bool Fail(const char* step, const Snapshot& screen) {
  std::fprintf(stderr, "bench_tabla: %s did not show on the screen\n%s", step,
               screen.Dump().c_str());
  return false;
}

bool StatusHolds(const Snapshot& screen, const std::string& text) {
  return screen.rows.size() > kStatusRow && screen.rows[kStatusRow].find(text) != std::string::npos;
}

bool Run(const fs::path& tabla, const fs::path& file, const std::string& table, long rows) {
  TmuxOptions options;
  options.program = tabla;
  options.arguments = {file.string(), table};
  // FILE may name a database server rather than a file: then tabla runs here.
  options.directory = fs::exists(file) ? file.parent_path() : fs::current_path();
  options.environment = {{"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}};
  TmuxSession tmux(options);
  if (!tmux.Started()) return Fail("the tmux session", Snapshot{});

  Snapshot screen;
  const auto first_screen = [](const Snapshot& s) {
    return StatusHolds(s, "record 1 ") && s.rows.size() > kLastDataRow &&
           s.rows[kLastDataRow].find_first_not_of(' ') != std::string::npos;
  };
  if (!tmux.WaitUntil(first_screen, &screen, kLongWait)) return Fail("the first screen", screen);
  const std::optional<double> startup = MillisecondsSinceWritten(tmux.control_directory() / "pid");
  const std::optional<int> pid = tmux.ProgramPid();
  if (!pid || !startup) return Fail("the program's process id", screen);
  std::printf("startup_ms %.0f\n", *startup);

  for (int i = 1; i <= kPageDowns; ++i) tmux.SendKeys({"NPage"});
  if (!tmux.WaitUntil([](const Snapshot& s) { return !StatusHolds(s, "record 1 "); }, &screen)) {
    return Fail("the PgDns", screen);
  }

  const std::string last = "record " + std::to_string(rows) + " of " + std::to_string(rows);
  const auto pressed = std::chrono::steady_clock::now();
  tmux.SendKeys({"C-End"});
  if (!tmux.WaitUntil([&](const Snapshot& s) { return StatusHolds(s, last); }, &screen,
                      kLongWait)) {
    return Fail("Ctrl+End", screen);
  }
  std::printf("ctrl_end_ms %.0f\n",
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - pressed)
                  .count());
  tmux.SendKeys({"C-Home"});
  if (!tmux.WaitUntil([](const Snapshot& s) { return StatusHolds(s, "record 1 "); }, &screen,
                      kLongWait)) {
    return Fail("Ctrl+Home", screen);
  }
  std::printf("peak_rss_mb %.1f\n", PeakRssMegabytes(*pid));
  tmux.SendKeys({"q"});
  if (tmux.WaitForExit() != 0) return Fail("the end after q", tmux.Capture());
  return true;
}

}  // namespace
}  // namespace clientes::e2e

int main(int argc, char** argv) {
  if (argc != 5 || std::atol(argv[4]) < 1) {
    std::fprintf(stderr, "usage: bench_tabla TABLA FILE TABLE ROWS\n");
    return 2;
  }
  return clientes::e2e::Run(argv[1], argv[2], argv[3], std::atol(argv[4])) ? 0 : 1;
}

// Figures of the browser on a table whose cells are very large: MAIN on a headless console of
// 80 by 25 in the directory that holds taller.mdb, with the keys scripted (PgDn, then Esc).
//   first_screen_ms   from the program's start to its first key poll: the first screen drawn
//   page_down_ms      one PgDn: from the poll that returned it to the next poll
//   peak_mb           the process's peak resident memory (VmHWM) at the end
// Usage: bench_large DIRECTORY PREFIX; prints "PREFIX_name value" lines. Exit code 1 when
// the program ends through the error handler.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/program.h"
#include "bench/process_figures.h"
#include "bench/timed_headless.h"
#include "console/console.h"
#include "core/program_arguments.h"

namespace clientes {
namespace {

using Clock = BenchClock;

double Milliseconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

int Run(const char* directory, const std::string& prefix) {
  if (chdir(directory) != 0) {
    std::perror(directory);
    return 2;
  }
  std::vector<Clock::time_point> polls;
  auto console = std::make_unique<TimedHeadless>(&polls);
  console->PushKey(keys::kPgDn);
  console->PushKey(keys::kEsc);
  const char* argv[] = {"bench_large", nullptr};
  SetProgramArguments(1, argv);
  const Clock::time_point start = Clock::now();
  if (RunProgramOn(std::move(console)) != 0 || polls.size() < 2) {
    std::fprintf(stderr, "bench_large: the program ended with an error report\n");
    return 1;
  }
  std::printf("%s_first_screen_ms %.0f\n", prefix.c_str(), Milliseconds(start, polls[0]));
  std::printf("%s_page_down_ms %.0f\n", prefix.c_str(), Milliseconds(polls[0], polls[1]));
  std::printf("%s_peak_mb %.0f\n", prefix.c_str(), PeakRssMegabytes(getpid()));
  return 0;
}

}  // namespace
}  // namespace clientes

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_large DIRECTORY PREFIX\n");
    return 2;
  }
  return clientes::Run(argv[1], argv[2]);
}

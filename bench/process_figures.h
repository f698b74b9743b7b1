// What the figure-printing programs read of a process: its /proc numbers (through the test
// support's readings of processes), and the time since a file was last written (the pid file
// a tmux pane's shell writes just before exec).
#ifndef CLIENTES_BENCH_PROCESS_FIGURES_H_
#define CLIENTES_BENCH_PROCESS_FIGURES_H_

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "testing/terminal/processes.h"

namespace clientes {

// A number of /proc/PID/status ("VmHWM", "voluntary_ctxt_switches"), or 0.
inline double StatusNumber(int pid, const std::string& name) {
  const std::string text = e2e::StatusField(pid, name);
  return text.empty() ? 0 : std::stod(text);
}

// The peak resident memory (VmHWM), in megabytes.
inline double PeakRssMegabytes(int pid) { return StatusNumber(pid, "VmHWM") / 1024.0; }

// utime + stime of a process, in seconds.
inline double CpuSeconds(int pid) {
  const std::vector<std::string> fields = e2e::StatFields(pid);
  if (fields.size() < 13) return 0;
  const unsigned long long ticks = std::stoull(fields[11]) + std::stoull(fields[12]);
  return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Milliseconds from the last write of `file` to now, or nothing when it cannot be read.
inline std::optional<double> MillisecondsSinceWritten(const std::filesystem::path& file) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  struct stat status;
  if (stat(file.c_str(), &status) != 0) return std::nullopt;
  const auto seconds = [](const struct timespec& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
  };
  return (seconds(now) - seconds(status.st_mtim)) * 1000;
}

}  // namespace clientes

#endif  // CLIENTES_BENCH_PROCESS_FIGURES_H_

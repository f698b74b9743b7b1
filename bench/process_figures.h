// What the figure-printing programs read of a process: its /proc numbers, and the time since
// a file was last written (the pid file a tmux pane's shell writes just before exec).
#ifndef CLIENTES_BENCH_PROCESS_FIGURES_H_
#define CLIENTES_BENCH_PROCESS_FIGURES_H_

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

namespace clientes {

// A number of /proc/PROCESS/status ("VmHWM", "voluntary_ctxt_switches"), or 0. PROCESS is a
// process id or "self".
inline double StatusNumber(const std::string& process, const std::string& name) {
  std::ifstream in("/proc/" + process + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(name + ":")) return std::stod(line.substr(name.size() + 1));
  }
  return 0;
}

// The peak resident memory (VmHWM), in megabytes.
inline double PeakRssMegabytes(const std::string& process) {
  return StatusNumber(process, "VmHWM") / 1024.0;
}

// utime + stime of a process, in seconds.
inline double CpuSeconds(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) {
      stime = std::stoull(field);
      break;
    }
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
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

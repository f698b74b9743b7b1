/*
 * Collects facts about the machine from system calls, /proc and /etc, and facts about the build
 * from macros fixed at compile time. The readers keep no state and do not depend on each other's
 * order; one that fails returns an empty text or 0, so a report can go on without it.
 * ShowRequestedInformation joins them into lines for the console and the error output.
 */
#include "report/system_info.h"

#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <sstream>
#include <vector>

#include "console/console.h"
#include "core/program_text.h"
#include "report/switches.h"

#ifndef CLIENTES_VERSION
#error "CLIENTES_VERSION must be defined by the build"
#endif

namespace clientes {

namespace {

// The value of "KEY=value" in a file of such lines, without surrounding quotes.
std::string KeyValue(const char* path, std::string_view key) {
  // A file that cannot be opened makes the first getline fail, so the result is the same as for a
  // missing key.
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    // The size test keeps the index within the line, and the "=" keeps a longer key with the same
    // beginning from matching.
    if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == '=') {
      std::string value = line.substr(key.size() + 1);
      // Needs two characters, so that a lone quote is not taken for both the opening and the
      // closing one.
      if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
          value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
      }
      return value;
    }
  }
  return {};
}

}  // namespace

std::string HostName() {
  // The array is zeroed and its last byte is held back from the call, so the name is terminated
  // even if it is cut.
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

uint64_t AvailableMemoryKb() {
  std::ifstream in("/proc/meminfo");
  std::string label;
  uint64_t kb = 0;
  std::string unit;
  // A line that does not read as label, number and unit ends the loop, and sysinfo is asked
  // instead.
  while (in >> label >> kb >> unit) {
    if (label == "MemAvailable:") return kb;
  }
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return 0;
  // Widened before multiplying so that the product is formed in 64 bits: 262144 units of 4096
  // bytes give 1048576 KB.
  return static_cast<uint64_t>(info.freeram) * info.mem_unit / 1024;
}

std::string CurrentDirectoryText() {
  std::vector<char> buffer(PATH_MAX);
  // Fails when the path does not fit the buffer or the directory is gone, and the text is then
  // empty.
  if (!getcwd(buffer.data(), buffer.size())) return {};
  std::string_view path = buffer.data();
  while (path.starts_with('/')) path.remove_prefix(1);
  while (path.ends_with('/')) path.remove_suffix(1);
  return std::string(path);
}

uint64_t FreeDiskBytes() {
  struct statvfs fs {};
  if (statvfs(".", &fs) != 0) return 0;
  // The block counts are in units of f_frsize, not f_bsize, which may differ.
  return static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
}

std::string OperatingSystemText() {
  struct utsname system {};
  if (uname(&system) != 0) return {};
  std::string text = std::string(system.sysname) + " " + system.release + " " + system.machine;
  const std::string pretty = KeyValue("/etc/os-release", "PRETTY_NAME");
  if (!pretty.empty()) text += " (" + pretty + ")";
  return text;
}

std::string VersionText() { return std::string("clientes ") + CLIENTES_VERSION; }

std::string BuildDateText() {
  // __DATE__ pads a one-digit day with a blank ("Dec  2 2026"); the log wants single blanks.
  std::istringstream date(__DATE__);
  std::string month, day, year;
  // Both macros are fixed when this source is compiled, so linking again does not change the date.
  date >> month >> day >> year;
  return month + " " + day + " " + year + " " + __TIME__;
}

std::string CompilerText() {
#if defined(__clang__)
  // Clang also defines __GNUC__, so it has to be tested for first.
  return "Clang C++ " __clang_version__;
#elif defined(__GNUC__)
  return "GNU C++ " __VERSION__;
#else
  return "C++ compiler";
#endif
}

std::string LibrariesText() {
  std::string text;
  auto add = [&text](const char* name, const char* version) {
    // A library whose version is empty is left out together with its separator.
    if (*version == '\0') return;
    if (!text.empty()) text += ", ";
    text += std::string(name) + " " + version;
  };
  add("ncursesw", CLIENTES_NCURSES_VERSION);
  add("SQLite", CLIENTES_SQLITE_VERSION);
  add("mdbtools", CLIENTES_MDBTOOLS_VERSION);
  return text.empty() ? "none known" : text;
}

std::string InProgramText(std::string_view system_text) { return Utf8ToProgramText(system_text); }

void ShowRequestedInformation() {
  std::vector<std::string> lines;
  if (SwitchOn("INFO")) {
    lines.push_back(VersionText());
    lines.push_back("Operating system: " + OperatingSystemText());
    lines.push_back("Available memory: " + std::to_string(AvailableMemoryKb()) + " KB");
  }
  if (SwitchOn("BUILD")) {
    lines.push_back(VersionText());
    lines.push_back("Built on: " + BuildDateText());
    lines.push_back("Compiler: " + CompilerText());
    lines.push_back("Libraries: " + LibrariesText());
  }
  // The lines stay UTF-8 up to here: the console gets them converted to program text, the error
  // output as they are.
  for (const std::string& line : lines) {
    QOut(InProgramText(line));
    OutErr(line + "\n");
  }
}

}  // namespace clientes

// Facts about the machine and the program for the error log and the //INFO and //BUILD
// switches. Each reader asks the operating system when called; a fact that cannot be read
// gives an empty text or 0. Nothing here raises an error.
#ifndef CLIENTES_REPORT_SYSTEM_INFO_H_
#define CLIENTES_REPORT_SYSTEM_INFO_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace clientes {

// The computer's network name.
std::string HostName();
// Free physical memory in units of 1024 bytes: MemAvailable of /proc/meminfo, else the
// free memory sysinfo reports.
uint64_t AvailableMemoryKb();
// The working directory without its leading and trailing "/" ("" at the root).
std::string CurrentDirectoryText();
// Bytes free for an unprivileged user on the working directory's file system.
uint64_t FreeDiskBytes();
// The system's name, release and machine, then its distribution's PRETTY_NAME in
// parentheses when /etc/os-release has one: "Linux 6.1.0-18-amd64 x86_64 (Debian GNU/Linux 12
// (bookworm))".
std::string OperatingSystemText();

// The program's version text: "clientes 1.0.0".
std::string VersionText();
// When this library was built: month abbreviation, day, year and time separated by single
// blanks ("Dec 2 2026 11:30:00").
std::string BuildDateText();
// The compiler's name and version ("GNU C++ 12.2.0").
std::string CompilerText();
// The versions of the libraries the program was built against, as far as the build knew
// them ("ncursesw 6.4, SQLite 3.40.1, mdbtools 1.0.0").
std::string LibrariesText();

// The system's text (UTF-8: paths, names) as program text (core/program_text.h): in code
// page 850 a character the code page lacks, or a byte that is not UTF-8, becomes "?".
std::string InProgramText(std::string_view system_text);

// Prints on the console (QOut) the version, the system and its memory when the switch
// "INFO" is on, and the build information when "BUILD" is on; then returns. The same lines
// go to the error output, which keeps them readable after the program has cleared the
// screen (while the terminal is taken over, that output shows once it is given back). The
// application calls it once at start, after taking over the console.
void ShowRequestedInformation();

}  // namespace clientes

#endif  // CLIENTES_REPORT_SYSTEM_INFO_H_

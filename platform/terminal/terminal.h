// The console on the real terminal: the controlling terminal (standard input and output),
// described by the terminfo entry that TERM names.
//
// OpenTerminal takes the terminal over for the console (see terminal_session.h for what
// that changes and how it is always given back) and returns the backend to install with
// InstallConsole; the screen keeps the terminal's size at start, unless the program asks it
// to follow the terminal's size (TerminalUse). A terminal type whose entry is not installed
// is drawn with the entry of its family (terminal_caps.h: FamilyEntry), and 'notice' gets one
// line saying which. It refuses, touching nothing, when standard input or output is not a
// terminal, when the terminal is smaller than the program needs (80 columns by 25 rows unless
// it says otherwise) or when its type is unknown and of no known family: the result is then
// null and 'error_message' holds one line for the caller to print on standard error before
// it exits with code 1.
#ifndef CLIENTES_PLATFORM_TERMINAL_TERMINAL_H_
#define CLIENTES_PLATFORM_TERMINAL_TERMINAL_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "console/console.h"

namespace clientes {

// Where the program draws: on the terminal's own screen, where what it leaves stays after
// the end (clientes), or on the alternate screen where the terminal has one (terminfo smcup
// and rmcup), so that the screen the user had comes back untouched on the end, on a stop and
// before anything the program wrote to the error output is shown (tabla).
enum class ScreenUse : uint8_t { kMainScreen, kAlternateScreen };

// What a program asks of the terminal; the defaults are the console contract's.
struct TerminalUse {
  // The smallest terminal the program works in.
  int min_rows = 25;
  int min_cols = 80;
  // The screen takes the terminal's size whenever that changes, as far as the minimum allows
  // (a smaller terminal shows what fits of it), and Inkey then gives keys::kResize.
  bool follows_size = false;
  // Keys read with the wider codes (key_parser.h): Ctrl+C, Ctrl+Z, Ctrl+L, ... apart from
  // the keys that share their codes, and the wheel.
  bool wide_key_codes = false;
  ScreenUse screen = ScreenUse::kMainScreen;
};

std::unique_ptr<ConsoleBackend> OpenTerminal(std::string* error_message,
                                             std::string* notice = nullptr,
                                             const TerminalUse& use = {});

// Bytes sent to the terminal since the program started (for benchmarks).
uint64_t TerminalBytesWritten() noexcept;

// True from the first termination signal (SIGTERM, SIGHUP, SIGINT, SIGQUIT) on, also one
// that came after the terminal was given back: the run then ends with exit code 1.
bool TerminationRequested() noexcept;

// A program's run on the terminal: takes it as `use` says (a refusal is one line
// "PROGRAM: ..." on the error output and exit code 1; a notice is such a line too, shown after
// the end), runs `run` on the backend and returns its exit code, or 1 when a termination was
// asked for meanwhile (also one that came during the shutdown).
int RunOnTerminal(std::string_view program,
                  const std::function<int(std::unique_ptr<ConsoleBackend>)>& run,
                  const TerminalUse& use = {});

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_TERMINAL_TERMINAL_H_

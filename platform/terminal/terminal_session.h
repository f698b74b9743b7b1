// The process-wide hold on the controlling terminal (standard input and output): raw modes,
// standard error held aside, and signal handlers that give the terminal back on every way
// out. One session exists at a time.
//
// Giving back writes the restore sequence, puts the saved modes back and writes out what
// was written to standard error meanwhile (control bytes but line feeds as "?"). It is
// async-signal-safe and happens once, on whichever comes first: End, the end of the process
// (exit, a sanitizer's report), or a signal that ends the process. The handlers only do what
// is safe in a handler; the rest is left to the program's own way out:
//   - SIGTERM, SIGHUP, SIGINT and SIGQUIT ask the program to cancel (CancelRequested, and
//     WakeFd wakes). When the program has not given the terminal back within two seconds,
//     the handler of a timer of its own does, and the process exits with code 1.
//   - Every other signal whose default ends the process (SIGSEGV, SIGABRT, SIGUSR1,
//     SIGPIPE, SIGALRM, ... and the real-time ones) gives the terminal back, then takes the
//     course it had before the session, so the process ends by that signal (or a sanitizer
//     reports it).
//   - SIGTSTP gives the terminal back and stops the process; when it is continued, the
//     terminal is taken again and Continued tells the program to draw the whole screen
//     again. A SIGCONT after a stop by anyone else does the same.
//   - SIGWINCH is reported by Resized.
// A signal the process was started with ignored stays ignored. The handlers stay installed
// after End, so that a termination during the program's shutdown is still a cancel: once the
// terminal is given back it ends the process at once with exit code 1. A process forked
// from the program drops them (and never touches the terminal).
//
// Thread safety: call the functions below from the program's thread. Signal safety: the
// handlers share with them only lock-free atomics and sig_atomic_t flags (Resized and
// Continued read and clear theirs, CancelRequested reads its own), and giving back (End, a
// handler or the end of the process) is async-signal-safe and happens once.
#ifndef CLIENTES_PLATFORM_TERMINAL_TERMINAL_SESSION_H_
#define CLIENTES_PLATFORM_TERMINAL_TERMINAL_SESSION_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace clientes::terminal_session {

struct Sequences {
  std::string_view enter;    // written now and each time the terminal is taken after a stop
  std::string_view restore;  // written to give the terminal back
  // Written after 'restore' when the program did not come to its own end (a signal, a
  // crash): the cursor goes below the screen, so what follows does not write over it.
  std::string_view abandon;
};

// Takes the terminal over (the sequences at most 1 KiB each, 'abandon' 64 bytes). False with
// 'error' set when standard input is not a terminal or a session is already open.
bool Begin(const Sequences& sequences, std::string* error);
// Gives the terminal back. Safe when no session is open.
void End() noexcept;

// Writes to the terminal (standard output), counting the bytes.
void Write(std::string_view bytes) noexcept;
// Bytes written with Write since the program started.
uint64_t BytesWritten() noexcept;

// A descriptor that becomes readable when a signal needs the program's attention.
int WakeFd() noexcept;
// Empties WakeFd.
void DrainWake() noexcept;
// True once after the terminal changed its size.
bool Resized() noexcept;
// True once after the process was stopped and continued: what the terminal shows is not
// known any more.
bool Continued() noexcept;
// True from the first SIGTERM, SIGHUP, SIGINT or SIGQUIT on.
bool CancelRequested() noexcept;

}  // namespace clientes::terminal_session

#endif  // CLIENTES_PLATFORM_TERMINAL_TERMINAL_SESSION_H_

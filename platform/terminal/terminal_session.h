// The process-wide hold on the controlling terminal (standard input and output): raw modes,
// standard error held aside, and signal handlers that give the terminal back on every way
// out. One session exists at a time.
//
// Giving back writes the restore sequence, puts the saved modes back and writes out what
// was written to standard error meanwhile. It is async-signal-safe and happens once, on
// whichever comes first: End, a crash or interrupt signal (SIGSEGV, SIGABRT, SIGBUS,
// SIGFPE, SIGINT, SIGQUIT: given back, then the signal takes its earlier course), or a
// termination (SIGTERM, SIGHUP) that the program did not answer within two seconds (given
// back, then exit code 1). A termination is first offered to the program as a cancel
// request (CancelRequested), and a resize as Resized; both wake WakeFd.
#ifndef CLIENTES_PLATFORM_TERMINAL_TERMINAL_SESSION_H_
#define CLIENTES_PLATFORM_TERMINAL_TERMINAL_SESSION_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace clientes::terminal_session {

// Takes the terminal over. 'restore' is written to give it back (at most 1 KiB). False with
// 'error' set when standard input is not a terminal or a session is already open.
bool Begin(std::string_view restore, std::string* error);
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
// True from the first SIGTERM or SIGHUP on.
bool CancelRequested() noexcept;

}  // namespace clientes::terminal_session

#endif  // CLIENTES_PLATFORM_TERMINAL_TERMINAL_SESSION_H_

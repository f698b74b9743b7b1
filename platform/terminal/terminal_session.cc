#include "platform/terminal/terminal_session.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace clientes::terminal_session {

namespace {

constexpr int kInput = STDIN_FILENO;
constexpr int kOutput = STDOUT_FILENO;
constexpr unsigned kUnansweredCancelSeconds = 2;

// Everything the signal handlers touch is plain data set up before they are installed.
std::atomic<bool> taken_over{false};
termios saved_modes;
char restore_bytes[1024];
size_t restore_length = 0;
int saved_stderr = -1;  // the real standard error while it is held
int held_stderr = -1;   // where standard error writes meanwhile
int wake_pipe[2] = {-1, -1};
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t cancel_requested = 0;
std::atomic<uint64_t> bytes_written{0};

constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGINT, SIGQUIT};
constexpr int kCancelSignals[] = {SIGTERM, SIGHUP};
constexpr int kOtherSignals[] = {SIGWINCH, SIGALRM};
struct sigaction previous_actions[NSIG];

void WriteAll(int fd, const char* data, size_t length) noexcept {
  while (length > 0) {
    const ssize_t n = write(fd, data, length);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return;
    }
    data += n;
    length -= static_cast<size_t>(n);
  }
}

// Puts standard error back and writes out what it received while held.
void GiveBackStderr() noexcept {
  if (held_stderr < 0) return;
  dup2(saved_stderr, STDERR_FILENO);
  char buffer[4096];
  if (lseek(held_stderr, 0, SEEK_SET) == 0) {
    for (ssize_t n; (n = read(held_stderr, buffer, sizeof buffer)) > 0;) {
      WriteAll(STDERR_FILENO, buffer, static_cast<size_t>(n));
    }
  }
  close(held_stderr);
  close(saved_stderr);
  held_stderr = saved_stderr = -1;
}

// Async-signal-safe; does its work once.
void GiveBack() noexcept {
  if (!taken_over.exchange(false)) return;
  WriteAll(kOutput, restore_bytes, restore_length);
  tcsetattr(kInput, TCSADRAIN, &saved_modes);
  GiveBackStderr();
}

void Wake() noexcept {
  const int saved_errno = errno;
  const char byte = 1;
  [[maybe_unused]] ssize_t n = write(wake_pipe[1], &byte, 1);
  errno = saved_errno;
}

void OnFatalSignal(int signal_number) {
  GiveBack();
  // The signal then takes the course it had before the session (a default action, or
  // a sanitizer's report); it is delivered again once this handler returns.
  sigaction(signal_number, &previous_actions[signal_number], nullptr);
  raise(signal_number);
}

void OnCancelSignal(int) {
  cancel_requested = 1;
  Wake();
  alarm(kUnansweredCancelSeconds);
}

void OnAlarm(int) {
  if (!cancel_requested) return;
  GiveBack();
  _exit(1);
}

void OnResize(int) {
  resized = 1;
  Wake();
}

void Install(int signal_number, void (*handler)(int)) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal_number, &action, &previous_actions[signal_number]);
}

void InstallHandlers() {
  for (int s : kFatalSignals) Install(s, OnFatalSignal);
  for (int s : kCancelSignals) Install(s, OnCancelSignal);
  Install(SIGWINCH, OnResize);
  Install(SIGALRM, OnAlarm);
}

void RemoveHandlers() {
  alarm(0);
  for (int s : kFatalSignals) sigaction(s, &previous_actions[s], nullptr);
  for (int s : kCancelSignals) sigaction(s, &previous_actions[s], nullptr);
  for (int s : kOtherSignals) sigaction(s, &previous_actions[s], nullptr);
}

#if defined(__SANITIZE_ADDRESS__)
// A sanitizer report ends the process without a signal; give the terminal back first so
// the report shows.
void OnSanitizerDeath() { GiveBack(); }
#endif

bool HoldStderr() {
  std::fflush(stderr);
  held_stderr = memfd_create("clientes-stderr", MFD_CLOEXEC);
  if (held_stderr < 0) return false;
  saved_stderr = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  if (saved_stderr < 0 || dup2(held_stderr, STDERR_FILENO) < 0) {
    if (saved_stderr >= 0) close(saved_stderr);
    close(held_stderr);
    held_stderr = saved_stderr = -1;
    return false;
  }
  return true;
}

}  // namespace

bool Begin(std::string_view restore, std::string* error) {
  auto fail = [&](const char* text) {
    if (error) *error = text;
    return false;
  };
  if (taken_over.load()) return fail("the terminal is already in use by this program");
  if (restore.size() > sizeof restore_bytes) return fail("the terminal's restore sequence is too long");
  if (tcgetattr(kInput, &saved_modes) != 0) return fail("standard input is not a terminal");
  if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    return fail("cannot create a pipe for signals");
  }
  std::memcpy(restore_bytes, restore.data(), restore.size());
  restore_length = restore.size();

  // Raw input: keys arrive one by one, unechoed, and the signal keys (Ctrl+C, Ctrl+\,
  // Ctrl+Z) and flow control read as keys.
  termios raw = saved_modes;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  resized = 0;
  cancel_requested = 0;
  InstallHandlers();
#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_set_death_callback(OnSanitizerDeath);
#endif
  taken_over.store(true);
  if (tcsetattr(kInput, TCSADRAIN, &raw) != 0) {
    End();
    return fail("cannot put the terminal into raw mode");
  }
  HoldStderr();  // without it, library messages may show on the screen, nothing worse
  return true;
}

void End() noexcept {
  GiveBack();
  if (wake_pipe[0] >= 0) {
    RemoveHandlers();
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_death_callback(nullptr);
#endif
    close(wake_pipe[0]);
    close(wake_pipe[1]);
    wake_pipe[0] = wake_pipe[1] = -1;
  }
}

void Write(std::string_view bytes) noexcept {
  WriteAll(kOutput, bytes.data(), bytes.size());
  bytes_written.fetch_add(bytes.size(), std::memory_order_relaxed);
}

uint64_t BytesWritten() noexcept { return bytes_written.load(std::memory_order_relaxed); }

int WakeFd() noexcept { return wake_pipe[0]; }

void DrainWake() noexcept {
  char buffer[64];
  while (wake_pipe[0] >= 0 && read(wake_pipe[0], buffer, sizeof buffer) > 0) {
  }
}

bool Resized() noexcept {
  if (!resized) return false;
  resized = 0;
  return true;
}

bool CancelRequested() noexcept { return cancel_requested != 0; }

}  // namespace clientes::terminal_session

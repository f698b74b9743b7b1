#include "platform/terminal/terminal_session.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

#include "core/control_bytes.h"

// Present when a sanitizer's run-time is linked in: its report ends the process without a
// signal, after calling this callback.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace clientes::terminal_session {

namespace {

constexpr int kInput = STDIN_FILENO;
constexpr int kOutput = STDOUT_FILENO;
constexpr time_t kUnansweredCancelSeconds = 2;

// Everything the signal handlers touch is plain data set up before they are installed.
// Whether the program holds the terminal. kGivingBack lasts from the start of giving it back
// until the modes and the error output are back, so that a signal in between neither ends the
// process before that is done nor takes the terminal again.
enum Hold : int { kFree, kTaken, kGivingBack };
std::atomic<int> hold{kFree};
std::atomic<pid_t> owner{0};  // the process holding the terminal; a forked child is not it
termios saved_modes;
termios raw_modes;
char enter_bytes[1024];
size_t enter_length = 0;
char restore_bytes[1024];
size_t restore_length = 0;
char abandon_bytes[64];
size_t abandon_length = 0;
std::atomic<int> saved_stderr{-1};  // the real standard error while it is held
std::atomic<int> held_stderr{-1};   // where standard error writes meanwhile
int wake_pipe[2] = {-1, -1};
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t continued = 0;
volatile sig_atomic_t cancel_requested = 0;
volatile sig_atomic_t stopped_by_us = 0;  // given back for SIGTSTP, taken again on waking
std::atomic<uint64_t> bytes_written{0};

bool handlers_installed = false;
timer_t cancel_timer;
bool cancel_timer_made = false;
int timer_signal = 0;  // a real-time signal the cancel timer sends
struct sigaction previous_actions[NSIG];
bool handled[NSIG];

constexpr int kCancelSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
// Signals whose default action ends the process; the real-time ones are added.
constexpr int kDeadlySignals[] = {SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,    SIGABRT,   SIGTRAP,
                                  SIGSYS,  SIGUSR1, SIGUSR2, SIGALRM,   SIGVTALRM, SIGPROF,
                                  SIGXCPU, SIGXFSZ, SIGPIPE, SIGSTKFLT, SIGIO,     SIGPWR};

bool InOwner() noexcept { return getpid() == owner.load(); }

// Keeps errno as the interrupted code had it.
class SavedErrno {
 public:
  SavedErrno() noexcept : errno_(errno) {}
  ~SavedErrno() { errno = errno_; }
  SavedErrno(const SavedErrno&) = delete;
  SavedErrno& operator=(const SavedErrno&) = delete;

 private:
  int errno_;
};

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
  const int held = held_stderr.exchange(-1);
  if (held < 0) return;
  const int saved = saved_stderr.exchange(-1);
  dup2(saved, STDERR_FILENO);
  char buffer[4096];
  if (lseek(held, 0, SEEK_SET) == 0) {
    for (ssize_t n; (n = read(held, buffer, sizeof buffer)) > 0;) {
      MaskControlBytes(std::span<char>(buffer, static_cast<size_t>(n)), LineFeeds::kKept);
      WriteAll(STDERR_FILENO, buffer, static_cast<size_t>(n));
    }
  }
  close(held);
  close(saved);
}

// Async-signal-safe; does its work once, and only in the process holding the terminal.
// 'abandoned': the program did not come to its own end (a signal, a crash).
// A process that ends while the program is giving the terminal back (a crash or the cancel
// timer in the middle of it) puts the modes back itself, as that may not finish.
void GiveBack(bool abandoned) noexcept {
  if (!InOwner()) return;
  int was = kTaken;
  if (!hold.compare_exchange_strong(was, kGivingBack)) {
    if (was == kGivingBack && abandoned) tcsetattr(kInput, TCSANOW, &saved_modes);
    return;
  }
  WriteAll(kOutput, restore_bytes, restore_length);
  if (abandoned) WriteAll(kOutput, abandon_bytes, abandon_length);
  tcsetattr(kInput, TCSADRAIN, &saved_modes);
  GiveBackStderr();
  hold.store(kFree);
}

void GiveBackAtDeath() { GiveBack(true); }

void Wake() noexcept {
  const char byte = 1;
  [[maybe_unused]] ssize_t n = write(wake_pipe[1], &byte, 1);
}

// Takes the terminal again after a stop: the program's modes and its start sequence.
void TakeAgain() noexcept {
  tcsetattr(kInput, TCSADRAIN, &raw_modes);
  WriteAll(kOutput, enter_bytes, enter_length);
  continued = 1;
  Wake();
}

// The signal takes the course it had before the session (a default action, or a
// sanitizer's report): it is delivered again once the running handler returns.
void TakeEarlierCourse(int signal_number) noexcept {
  sigaction(signal_number, &previous_actions[signal_number], nullptr);
  raise(signal_number);
}

// A fault the processor raised (a bad address, a division by zero) comes back by itself
// when the handler returns and the faulting instruction runs again, now with its cause
// intact for a sanitizer's report or a core dump; any other signal is sent again.
void OnDeadlySignal(int signal_number, siginfo_t* info, void*) {
  GiveBack(true);
  const bool fault = info != nullptr && info->si_code > 0 &&
                     (signal_number == SIGSEGV || signal_number == SIGBUS ||
                      signal_number == SIGFPE || signal_number == SIGILL);
  if (fault) {
    sigaction(signal_number, &previous_actions[signal_number], nullptr);
  } else {
    TakeEarlierCourse(signal_number);
  }
}

void ArmCancelTimer() noexcept {
  if (!cancel_timer_made) return;
  itimerspec when{};
  when.it_value.tv_sec = kUnansweredCancelSeconds;
  timer_settime(cancel_timer, 0, &when, nullptr);
}

void DisarmCancelTimer() noexcept {
  if (!cancel_timer_made) return;
  const itimerspec never{};
  timer_settime(cancel_timer, 0, &never, nullptr);
}

void OnCancelSignal(int signal_number) {
  if (!InOwner()) return TakeEarlierCourse(signal_number);
  // The terminal is back: nothing is left to give back or to draw, and a wait that may
  // follow (the unrecoverable error's box) must not outlast the request. While it is being
  // given back the request is only noted: the program is ending and ends with 1.
  if (hold.load() == kFree) _exit(1);
  const SavedErrno keep;
  cancel_requested = 1;
  Wake();
  ArmCancelTimer();
}

// Only the timer's own expiry counts; the same signal from anyone else ends the process.
void OnTimer(int signal_number, siginfo_t* info, void*) {
  if (info == nullptr || info->si_code != SI_TIMER || !InOwner()) {
    return OnDeadlySignal(signal_number, info, nullptr);
  }
  if (!cancel_requested) return;
  GiveBack(true);
  _exit(1);
}

void Install(int signal_number, void (*handler)(int));

// Stops the process as SIGTSTP's default action would; returns once it is continued.
void StopHere() noexcept {
  struct sigaction stop_default {};
  stop_default.sa_handler = SIG_DFL;
  sigemptyset(&stop_default.sa_mask);
  sigaction(SIGTSTP, &stop_default, nullptr);
  sigset_t stop_signal;
  sigemptyset(&stop_signal);
  sigaddset(&stop_signal, SIGTSTP);
  raise(SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop_signal, nullptr);  // delivered here: the process stops
  sigprocmask(SIG_BLOCK, &stop_signal, nullptr);
}

void OnStop(int signal_number) {
  if (!InOwner()) return TakeEarlierCourse(signal_number);
  const SavedErrno keep;
  const bool give_back = hold.load() == kTaken && !stopped_by_us;
  if (give_back) {
    stopped_by_us = 1;
    WriteAll(kOutput, restore_bytes, restore_length);
    tcsetattr(kInput, TCSADRAIN, &saved_modes);
  }
  StopHere();
  Install(SIGTSTP, OnStop);
  if (give_back) {
    // The shell may have set the modes it wants while the program was stopped; they are
    // what the end gives back.
    tcgetattr(kInput, &saved_modes);
    stopped_by_us = 0;
    TakeAgain();
  }
}

// A stop by someone else (SIGSTOP) left the terminal to whoever took it meanwhile.
void OnContinue(int) {
  if (!InOwner() || hold.load() != kTaken || stopped_by_us) return;
  const SavedErrno keep;
  TakeAgain();
}

void OnResize(int) {
  const SavedErrno keep;
  resized = 1;
  Wake();
}

// A child forked from the program (the data reader) must not act on the parent's terminal.
void DropHandlersInChild() {
  for (int s = 1; s < NSIG; ++s) {
    if (handled[s]) sigaction(s, &previous_actions[s], nullptr);
  }
}

bool StartedIgnored(int signal_number) {
  struct sigaction current {};
  return sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

void InstallAction(int signal_number, const struct sigaction& action) {
  if (!handled[signal_number]) {
    if (sigaction(signal_number, &action, &previous_actions[signal_number]) == 0) {
      handled[signal_number] = true;
    }
  } else {
    sigaction(signal_number, &action, nullptr);
  }
}

void Install(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  InstallAction(signal_number, action);
}

void Install(int signal_number, void (*handler)(int, siginfo_t*, void*)) {
  struct sigaction action {};
  action.sa_sigaction = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART | SA_SIGINFO;
  InstallAction(signal_number, action);
}

void MakeCancelTimer() {
  timer_signal = SIGRTMIN + 2;
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = timer_signal;
  cancel_timer_made = timer_create(CLOCK_MONOTONIC, &event, &cancel_timer) == 0;
  Install(timer_signal, OnTimer);
}

void InstallHandlersOnce() {
  if (handlers_installed) return;
  handlers_installed = true;
  MakeCancelTimer();
  auto install = [](int s, auto handler) {
    if (!StartedIgnored(s)) Install(s, handler);
  };
  for (int s : kCancelSignals) install(s, OnCancelSignal);
  for (int s : kDeadlySignals) install(s, OnDeadlySignal);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) {
    if (s != timer_signal) install(s, OnDeadlySignal);
  }
  install(SIGTSTP, OnStop);
  install(SIGCONT, OnContinue);
  install(SIGWINCH, OnResize);
  pthread_atfork(nullptr, nullptr, DropHandlersInChild);
  std::atexit(GiveBackAtDeath);
  if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(GiveBackAtDeath);
}

void HoldStderr() {
  std::fflush(stderr);
  const int held = memfd_create("clientes-stderr", MFD_CLOEXEC);
  if (held < 0) return;
  const int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  if (saved < 0 || dup2(held, STDERR_FILENO) < 0) {
    if (saved >= 0) close(saved);
    close(held);
    return;
  }
  saved_stderr.store(saved);
  held_stderr.store(held);
}

}  // namespace

bool Begin(const Sequences& sequences, std::string* error) {
  const std::string_view enter = sequences.enter, restore = sequences.restore;
  auto fail = [&](const char* text) {
    if (error) *error = text;
    return false;
  };
  if (hold.load() != kFree) return fail("the terminal is already in use by this program");
  if (enter.size() > sizeof enter_bytes || restore.size() > sizeof restore_bytes ||
      sequences.abandon.size() > sizeof abandon_bytes) {
    return fail("the terminal's start or restore sequence is too long");
  }
  if (tcgetattr(kInput, &saved_modes) != 0) return fail("standard input is not a terminal");
  if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    return fail("cannot create a pipe for signals");
  }
  std::memcpy(enter_bytes, enter.data(), enter.size());
  enter_length = enter.size();
  std::memcpy(restore_bytes, restore.data(), restore.size());
  restore_length = restore.size();
  std::memcpy(abandon_bytes, sequences.abandon.data(), sequences.abandon.size());
  abandon_length = sequences.abandon.size();

  // Raw input: keys arrive one by one, unechoed, and the signal keys (Ctrl+C, Ctrl+\,
  // Ctrl+Z) and flow control read as keys.
  raw_modes = saved_modes;
  raw_modes.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw_modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw_modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw_modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw_modes.c_cflag |= CS8;
  raw_modes.c_cc[VMIN] = 1;
  raw_modes.c_cc[VTIME] = 0;
  resized = 0;
  continued = 0;
  cancel_requested = 0;
  stopped_by_us = 0;
  owner.store(getpid());
  InstallHandlersOnce();
  hold.store(kTaken);
  if (tcsetattr(kInput, TCSADRAIN, &raw_modes) != 0) {
    End();
    return fail("cannot put the terminal into raw mode");
  }
  HoldStderr();  // without it, library messages may show on the screen, nothing worse
  Write(enter);
  return true;
}

void End() noexcept {
  DisarmCancelTimer();
  GiveBack(false);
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

bool Continued() noexcept {
  if (!continued) return false;
  continued = 0;
  return true;
}

bool CancelRequested() noexcept { return cancel_requested != 0; }

}  // namespace clientes::terminal_session

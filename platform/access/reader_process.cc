#include "platform/access/reader_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "platform/data/data_error.h"
#include "platform/data/wait_watch.h"

namespace clientes {
namespace {

// Keeps the reader from growing more than `growth` bytes beyond its size at the start: past
// that its allocations fail.
void LimitMemory(size_t growth) {
  long pages = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  const auto size = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
  const rlimit limit{size + growth, size + growth};
  setrlimit(RLIMIT_AS, &limit);
}

// A crash of the reader is the kernel's to report, by the signal the program then reads: the
// program's own handlers (and a sanitizer's) are not the reader's, and it leaves no core
// file behind in the user's folder. A stop of the program's job from the terminal leaves the
// reader waiting for requests, never stopped while the program goes on.
void TakeSignalsForTheReader() {
  for (int crash : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP}) signal(crash, SIG_DFL);
  signal(SIGPIPE, SIG_DFL);
  for (int stop : {SIGTSTP, SIGTTIN, SIGTTOU}) signal(stop, SIG_IGN);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
}

// Closes every descriptor above standard error but the two given.
void CloseAllBut(int a, int b) {
  const auto [low, high] = std::minmax(a, b);
  const auto close_from = [](int first, int last) {
    if (first <= last) close_range(static_cast<unsigned>(first), static_cast<unsigned>(last), 0);
  };
  close_from(3, low - 1);
  close_from(low + 1, high - 1);
  close_from(high + 1, INT32_MAX);
}

[[noreturn]] void RunChild(pid_t program, int requests, int answers, size_t memory_growth,
                           const std::function<void(int, int)>& serve) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != program) _exit(0);  // the program ended before the line above
  TakeSignalsForTheReader();
  if (const int null = open("/dev/null", O_RDWR); null >= 0) {
    for (int fd = 0; fd <= 2; ++fd) dup2(null, fd);
  }
  CloseAllBut(requests, answers);
  LimitMemory(memory_growth);
  try {
    serve(requests, answers);
  } catch (const std::bad_alloc&) {
    _exit(kReaderOutOfMemoryExit);
  } catch (...) {
    _exit(1);
  }
  // _exit: the program's atexit handlers and buffers are not the child's to run.
  _exit(0);
}

std::string SecondsText(std::chrono::milliseconds time) {
  const long long ms = time.count();
  std::string text = std::to_string(ms / 1000);
  if (ms % 1000 != 0) {
    std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
    while (fraction.back() == '0') fraction.pop_back();
    text += "." + fraction;
  }
  return text + (ms == 1000 ? " second" : " seconds");
}

// Writes the whole of a request; false when the reader has closed its end. The broken pipe's
// signal is taken here, never delivered to the program.
bool WriteRequest(int fd, const std::string& bytes) {
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
  sigset_t pending;
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  bool written = true;
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      written = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (!written && !was_pending) {
    const timespec now{};
    while (sigtimedwait(&pipe_signal, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return written;
}

// The pages one answer says its walk has reached: each must lie beyond the one before, in one
// direction, and within the file. So a reader can only keep the program waiting for as long
// as it goes on reading pages it had not read, which a file of so many pages bounds.
class WalkProgress {
 public:
  explicit WalkProgress(uint64_t pages_in_file) : pages_in_file_(pages_in_file) {}

  bool Advances(uint32_t page) {
    if (page >= pages_in_file_ || page == last_) return false;
    if (last_ >= 0) {
      const int direction = page > last_ ? 1 : -1;
      if (direction_ != 0 && direction != direction_) return false;
      direction_ = direction;
    }
    last_ = page;
    return true;
  }

 private:
  uint64_t pages_in_file_;
  int64_t last_ = -1;  // none yet
  int direction_ = 0;
};

// The smallest page of any Access file: no file holds more pages than its size in these.
constexpr uint64_t kSmallestPage = 2048;

// The signals a reader gets from its own fault (a crash inside libmdb on the file's bytes);
// any other came from outside.
bool IsCrash(int signal) {
  for (int crash : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) {
    if (signal == crash) return true;
  }
  return false;
}

}  // namespace

ReaderProcess::ReaderProcess(std::filesystem::path file, const ReaderLimits& limits,
                             const std::function<void(int, int)>& serve)
    : file_(std::move(file)), limits_(limits) {
  int requests[2];
  int answers[2];
  const auto cannot_start = [&](int error) {
    return DataError("Could not start reading the Access file " + Quoted(file_.string()) + " (" +
                     std::strerror(error) + ").");
  };
  if (pipe2(requests, O_CLOEXEC) != 0) throw cannot_start(errno);
  if (pipe2(answers, O_CLOEXEC) != 0) {
    const int error = errno;
    close(requests[0]);
    close(requests[1]);
    throw cannot_start(error);
  }
  const pid_t program = getpid();
  child_ = fork();
  if (child_ == 0) RunChild(program, requests[0], answers[1], limits_.memory_growth, serve);
  const int error = errno;
  close(requests[0]);
  close(answers[1]);
  requests_ = requests[1];
  answers_ = answers[0];
  if (child_ < 0) {
    Stop();
    throw cannot_start(error);
  }
}

ReaderProcess::~ReaderProcess() { Stop(); }

void ReaderProcess::Stop() {
  for (int* fd : {&requests_, &answers_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  if (child_ <= 0) return;
  kill(child_, SIGKILL);
  while (waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
  }
  child_ = -1;
}

template <class Step>
auto ReaderProcess::RunAnswerStep(const Step& step) -> decltype(step()) {
  try {
    return step();
  } catch (const DataError& error) {
    Fail(error.what());
  } catch (...) {
    // Whatever else went wrong, the answer was not taken in whole: the stream is lost.
    failure_ = "Reading the Access file " + Quoted(file_.string()) + " was broken off.";
    Stop();
    throw;
  }
}

void ReaderProcess::Fail(const std::string& description) {
  if (ending_ == Ending::kRunning) ending_ = Ending::kByTheFile;
  failure_ = description;
  Stop();
  throw DataError(description);
}

std::string ReaderProcess::EndedEarly(std::chrono::steady_clock::time_point deadline) {
  int status = 0;
  bool reaped = false;
  // The child closed its end: it has ended, or is about to; how it ended tells why.
  while (!reaped && std::chrono::steady_clock::now() < deadline) {
    const pid_t done = waitpid(child_, &status, WNOHANG);
    reaped = done == child_ || (done < 0 && errno != EINTR);
    if (!reaped) usleep(1000);
  }
  if (reaped) child_ = -1;
  const std::string damaged = "The Access file " + Quoted(file_.string()) + " is damaged: ";
  if (reaped && WIFEXITED(status) && WEXITSTATUS(status) == kReaderOutOfMemoryExit) {
    return damaged + "reading it needed more than the " +
           std::to_string(limits_.memory_growth / (1024 * 1024)) +
           " MB of memory its reader may use.";
  }
  if (reaped && WIFSIGNALED(status)) {
    const std::string signal =
        "signal " + std::to_string(WTERMSIG(status)) + ", " + strsignal(WTERMSIG(status));
    if (!IsCrash(WTERMSIG(status))) {
      ending_ = Ending::kFromOutside;
      signal_ = WTERMSIG(status);
    }
    return damaged + "its reader crashed on it (" + signal + ").";
  }
  return damaged + "its reader stopped before the end.";
}

void ReaderProcess::Ask(const std::string& request,
                        const std::function<void(const Frame&)>& on_frame, Stoppable stoppable) {
  if (failure_) throw DataError(*failure_);
  auto deadline = std::chrono::steady_clock::now() + limits_.time;
  std::error_code no_size;
  WalkProgress progress(std::filesystem::file_size(file_, no_size) / kSmallestPage);
  // A child that closed its end is ending: how long to wait for it to be reaped.
  const auto reaped_by = [&] {
    return InstalledWaitWatch() != nullptr ? std::chrono::steady_clock::now() + limits_.time
                                           : deadline;
  };
  const WaitWatch* watch = InstalledWaitWatch();
  // An answer the user may stop, and has asked to stop before it is asked for, is not asked
  // for: otherwise a quick one would come before the reader read the stop.
  if (stoppable == Stoppable::kYes && watch != nullptr &&
      !(*watch)(WaitReason::kWorking, std::chrono::milliseconds(0))) {
    throw DataStopped("Reading the Access file " + Quoted(file_.string()) + " was stopped.");
  }
  if (!WriteRequest(requests_, request)) Fail(EndedEarly(reaped_by()));
  FrameSplitter splitter;
  size_t delivered = 0;
  bool stop_sent = false;
  char buffer[65536];
  const auto asked = std::chrono::steady_clock::now();
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    if (watch != nullptr) {
      // No limit but the watch's, asked every so often.
      const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - asked);
      if (!(*watch)(WaitReason::kWorking, waited)) {
        if (stoppable == Stoppable::kNo || stop_sent) {
          ending_ = Ending::kStopped;
          Fail("Reading the Access file " + Quoted(file_.string()) + " was stopped.");
        }
        stop_sent = true;
        if (!WriteRequest(requests_, AskStopFrame())) Fail(EndedEarly(reaped_by()));
      }
      left = kWaitWatchInterval;
    } else if (left.count() <= 0) {
      Fail("Reading the Access file " + Quoted(file_.string()) + " took longer than " +
           SecondsText(limits_.time) + "; the file is damaged or too large.");
    }
    pollfd waiting{answers_, POLLIN, 0};
    if (poll(&waiting, 1, static_cast<int>(left.count())) <= 0) continue;
    const ssize_t n = read(answers_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail(EndedEarly(reaped_by()));
    delivered += static_cast<size_t>(n);
    if (delivered > limits_.bytes) {
      Fail("The Access file " + Quoted(file_.string()) +
           " holds more data than this program can hold.");
    }
    splitter.Append(std::string_view(buffer, static_cast<size_t>(n)));
    while (std::optional<Frame> frame =
               RunAnswerStep([&] { return splitter.Next(limits_.bytes); })) {
      if (frame->kind == FrameKind::kWorking) {
        // Only an answer the user may stop computes so long.
        if (stoppable == Stoppable::kNo)
          Fail("The Access reader sent data that could not be understood.");
        deadline = std::chrono::steady_clock::now() + limits_.time;
        continue;
      }
      if (frame->kind == FrameKind::kStopped) {
        if (stoppable == Stoppable::kNo || !stop_sent || !splitter.Empty()) {
          Fail("The Access reader sent data that could not be understood.");
        }
        throw DataStopped("Reading the Access file " + Quoted(file_.string()) + " was stopped.");
      }
      if (frame->kind == FrameKind::kProgress) {
        // A walk that goes on reading new pages has as long again for what follows.
        if (!progress.Advances(RunAnswerStep([&] { return DecodeProgress(frame->payload); }))) {
          Fail("The Access reader sent data that could not be understood.");
        }
        deadline = std::chrono::steady_clock::now() + limits_.time;
        continue;
      }
      if (frame->kind != FrameKind::kEnd && frame->kind != FrameKind::kError) {
        RunAnswerStep([&] { on_frame(*frame); });
        continue;
      }
      // Nothing may follow an answer's end before the next request.
      if (!splitter.Empty()) Fail("The Access reader sent data that could not be understood.");
      if (frame->kind == FrameKind::kEnd) return;
      throw DataError(RunAnswerStep([&] { return DecodeError(frame->payload); }));
    }
  }
}

}  // namespace clientes

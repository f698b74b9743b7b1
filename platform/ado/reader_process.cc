#include "platform/ado/reader_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "platform/ado/data_error.h"

namespace clientes {
namespace {

// Keeps the reader from growing more than kReaderMemoryGrowth beyond its size at the start:
// past that its allocations fail.
void LimitMemory() {
  long pages = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  const auto size = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
  const rlimit limit{size + kReaderMemoryGrowth, size + kReaderMemoryGrowth};
  setrlimit(RLIMIT_AS, &limit);
}

// A crash of the reader is the kernel's to report, by the signal the program then reads: the
// program's own handlers (and a sanitizer's) are not the reader's, and it leaves no core
// file behind in the user's folder.
void LeaveCrashesToTheKernel() {
  for (int crash : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP}) signal(crash, SIG_DFL);
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
}

[[noreturn]] void RunChild(int to_parent, const std::function<void(int)>& work) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  LeaveCrashesToTheKernel();
  LimitMemory();
  const int null = open("/dev/null", O_RDWR);
  for (int fd = 0; fd <= 2; ++fd) dup2(null, fd);
  signal(SIGPIPE, SIG_DFL);
  try {
    work(to_parent);
  } catch (const std::bad_alloc&) {
    _exit(kReaderOutOfMemoryExit);
  } catch (...) {
    _exit(1);
  }
  // _exit: the parent's atexit handlers and buffers are not the child's to run.
  _exit(0);
}

// The sentence for a reader that ended before its end frame, from how it ended.
std::string EndedEarly(const std::filesystem::path& file, int status) {
  const std::string damaged = "The Access file " + Quoted(file.string()) + " is damaged: ";
  if (WIFEXITED(status) && WEXITSTATUS(status) == kReaderOutOfMemoryExit) {
    return damaged + "reading it needed more than the " +
           std::to_string(kReaderMemoryGrowth / (1024 * 1024)) +
           " MB of memory its reader may use.";
  }
  if (WIFSIGNALED(status)) {
    return damaged + "its reader crashed on it (signal " + std::to_string(WTERMSIG(status)) + ", " +
           strsignal(WTERMSIG(status)) + ").";
  }
  return damaged + "its reader stopped before the end.";
}

}  // namespace

void RunInReaderProcess(const std::filesystem::path& file, const std::function<void(int)>& work,
                        const std::function<void(const Frame&)>& on_frame) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    throw DataError("Could not start reading the Access file " + Quoted(file.string()) + " (" +
                    std::strerror(errno) + ").");
  }
  const pid_t child = fork();
  if (child < 0) {
    const int error = errno;
    close(fds[0]);
    close(fds[1]);
    throw DataError("Could not start reading the Access file " + Quoted(file.string()) + " (" +
                    std::strerror(error) + ").");
  }
  if (child == 0) {
    close(fds[0]);
    RunChild(fds[1], work);
  }
  close(fds[1]);
  const int from_child = fds[0];
  bool reaped = false;
  int status = 0;
  const auto finish = [&] {
    close(from_child);
    if (reaped) return;
    kill(child, SIGKILL);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  };
  const auto deadline = std::chrono::steady_clock::now() + kReaderTimeLimit;
  FrameSplitter splitter;
  size_t delivered = 0;
  try {
    char buffer[65536];
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        throw DataError("Reading the Access file " + Quoted(file.string()) + " took longer than " +
                        std::to_string(kReaderTimeLimit.count() / 1000) +
                        " seconds; the file is damaged or too large.");
      }
      pollfd waiting{from_child, POLLIN, 0};
      if (poll(&waiting, 1, static_cast<int>(left.count())) <= 0) continue;
      const ssize_t n = read(from_child, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // The child closed its end: it has ended, or is about to; how it ended tells why.
        while (!reaped && std::chrono::steady_clock::now() < deadline) {
          const pid_t done = waitpid(child, &status, WNOHANG);
          reaped = done == child || (done < 0 && errno != EINTR);
          if (!reaped) usleep(1000);
        }
        throw DataError(EndedEarly(file, reaped ? status : 0));
      }
      delivered += static_cast<size_t>(n);
      if (delivered > kMaxReaderBytes) {
        throw DataError("The Access file " + Quoted(file.string()) +
                        " holds more data than this program can hold.");
      }
      splitter.Append(std::string_view(buffer, static_cast<size_t>(n)));
      while (std::optional<Frame> frame = splitter.Next(kMaxReaderBytes)) {
        if (frame->kind == FrameKind::kEnd) {
          finish();
          return;
        }
        if (frame->kind == FrameKind::kError) throw DataError(DecodeError(frame->payload));
        on_frame(*frame);
      }
    }
  } catch (...) {
    finish();
    throw;
  }
}

}  // namespace clientes

#include "core/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace clientes {
namespace {

bool WrittenInPlace(const struct stat& st) { return S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode); }

// Whether `st` is the file the program's standard output or error output is.
bool OwnOutput(const struct stat& st) {
  for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat own {};
    if (fstat(fd, &own) == 0 && own.st_dev == st.st_dev && own.st_ino == st.st_ino) return true;
  }
  return false;
}

// What a file of this kind is, after "it is " or "a symbolic link to ".
std::string KindOf(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return "a directory";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  if (S_ISBLK(st.st_mode)) return "a block device";
  if (S_ISREG(st.st_mode)) return "a file";
  return "neither a file nor a device";
}

}  // namespace

OutputName ExamineOutputName(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) {
    // Missing: a new file takes the name. Any other failure (a folder that cannot be
    // searched, say) the writing meets and tells.
    return {.way = OutputWay::kReplace, .refusal = {}};
  }
  if (S_ISREG(st.st_mode)) {
    if (st.st_nlink == 1) return {.way = OutputWay::kReplace, .refusal = {}};
    return {.way = OutputWay::kRefused, .refusal = "it is a file with other hard links"};
  }
  if (WrittenInPlace(st)) return {.way = OutputWay::kInPlace, .refusal = {}};
  if (!S_ISLNK(st.st_mode)) return {.way = OutputWay::kRefused, .refusal = "it is " + KindOf(st)};
  struct stat target {};
  if (stat(path.c_str(), &target) != 0) {
    return {.way = OutputWay::kRefused, .refusal = "it is a symbolic link that leads nowhere"};
  }
  if (WrittenInPlace(target) || OwnOutput(target)) {
    return {.way = OutputWay::kInPlace, .refusal = {}};
  }
  return {.way = OutputWay::kRefused, .refusal = "it is a symbolic link to " + KindOf(target)};
}

int OpenInPlace(const std::string& path) noexcept {
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  // What was opened must still be what may be written in place, and never a standard
  // descriptor the program's own output may be on.
  if (fd <= STDERR_FILENO || fstat(fd, &st) != 0 || !(WrittenInPlace(st) || OwnOutput(st))) {
    close(fd);
    errno = fd <= STDERR_FILENO ? EBADF : EPERM;
    return -1;
  }
  // Not waiting was for the opening only: a FIFO nobody reads is refused there.
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

}  // namespace clientes

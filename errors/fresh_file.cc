#include "errors/fresh_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace clientes {

namespace {

constexpr int kTemporaryNameTries = 100;

int CreateExclusive(const std::string& path) noexcept {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd >= 0 && fd <= STDERR_FILENO) {
    close(fd);
    unlink(path.c_str());
    errno = EBADF;  // not EEXIST: another name would land on the same descriptor
    return -1;
  }
  return fd;
}

}  // namespace

int CreateAfresh(const std::string& path) noexcept {
  unlink(path.c_str());  // a link goes, not what it points to; a missing name is fine
  return CreateExclusive(path);
}

ReplacingFile::ReplacingFile(std::string path) noexcept : path_(std::move(path)) {
  try {
    // Beside the name, so that the rename stays within one directory and file system.
    const std::string stem = path_ + ".tmp-" + std::to_string(getpid()) + "-";
    for (int attempt = 0; attempt < kTemporaryNameTries && fd_ < 0; ++attempt) {
      temporary_ = stem + std::to_string(attempt);
      fd_ = CreateExclusive(temporary_);
      if (fd_ < 0 && errno != EEXIST) break;
    }
  } catch (...) {  // no memory for the names: no file
    fd_ = -1;
  }
}

ReplacingFile::~ReplacingFile() { Discard(); }

bool ReplacingFile::Commit() noexcept {
  if (fd_ < 0) return false;
  const bool closed = close(fd_) == 0;
  fd_ = -1;
  if (closed && std::rename(temporary_.c_str(), path_.c_str()) == 0) {
    temporary_.clear();
    return true;
  }
  unlink(temporary_.c_str());
  temporary_.clear();
  return false;
}

void ReplacingFile::Discard() noexcept {
  if (fd_ < 0) return;
  close(fd_);
  fd_ = -1;
  unlink(temporary_.c_str());
}

}  // namespace clientes

/*
 * Opens output files by the verdict of ExamineOutputName on the name: replace, write in place or
 * refuse. ReplacingFile rests on two members: fd_ is open until Commit or Discard, and an empty
 * temporary_ means there is nothing to rename or remove. A caller writes to fd() and then calls
 * Commit; otherwise the destructor discards the file.
 */
#include "errors/fresh_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/control_bytes.h"
#include "core/output_file.h"

namespace clientes {

namespace {

constexpr int kTemporaryNameTries = 100;

int CreateExclusive(const std::string& path) noexcept {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  // open gives the lowest free descriptor, so this happens when a standard stream is closed; the
  // file just made is removed again.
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
  try {
    switch (ExamineOutputName(path).way) {
      case OutputWay::kReplace:
        unlink(path.c_str());  // a missing name is fine
        // If the name reappears after the unlink, O_EXCL makes this fail instead of opening what
        // is there.
        return CreateExclusive(path);
      case OutputWay::kInPlace:
        return OpenInPlace(path);
      case OutputWay::kRefused:
        errno = EPERM;
        return -1;
    }
  } catch (...) {  // no memory for the reason: no file
    errno = ENOMEM;
  }
  return -1;
}

ReplacingFile::ReplacingFile(std::string path) noexcept : path_(std::move(path)) {
  try {
    const OutputName name = ExamineOutputName(path_);
    if (name.way == OutputWay::kRefused) {
      failure_ = name.refusal;
      refused_ = true;
      return;
    }
    if (name.way == OutputWay::kInPlace) {
      fd_ = OpenInPlace(path_);
    } else {
      // Beside the name, so that the rename stays within one directory and file system.
      const std::string stem = path_ + ".tmp-" + std::to_string(getpid()) + "-";
      for (int attempt = 0; attempt < kTemporaryNameTries && fd_ < 0; ++attempt) {
        temporary_ = stem + std::to_string(attempt);
        fd_ = CreateExclusive(temporary_);
        // Only a taken name is worth another number; a missing directory, say, would fail all 100
        // times.
        if (fd_ < 0 && errno != EEXIST) break;
      }
    }
    if (fd_ < 0) {
      const int why = errno;
      temporary_.clear();
      failure_ = std::string("it cannot be written (") + std::strerror(why) + ")";
    }
  } catch (...) {  // no memory for the names: no file
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
}

ReplacingFile::~ReplacingFile() { Discard(); }

bool ReplacingFile::Commit() noexcept {
  if (fd_ < 0) return false;
  const bool closed = close(fd_) == 0;
  fd_ = -1;
  // The rename waits for a successful close, so an error that close reports leaves the old file
  // under the name.
  if (closed && (temporary_.empty() || std::rename(temporary_.c_str(), path_.c_str()) == 0)) {
    temporary_.clear();
    return true;
  }
  // Saved at once, because unlink may change errno.
  const int why = errno;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
  try {
    failure_ = std::string("it cannot be written (") + std::strerror(why) + ")";
  } catch (...) {  // no memory for the reason: none is given
    failure_.clear();
  }
  return false;
}

void ReplacingFile::Discard() noexcept {
  // After Commit fd_ is -1, so the destructor leaves the renamed file alone.
  if (fd_ < 0) return;
  close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) unlink(temporary_.c_str());
}

std::string ReportNotWritten(std::string_view name, std::string_view why) {
  return "The report of the error was not written to \"" + WithoutControlBytes(name) +
         "\": " + std::string(why) + ".\n";
}

}  // namespace clientes

// The files the program writes into the working directory (error.log, trace.log), which
// others may be able to write to as well. Only a regular file is ever replaced
// (core/output_file.h): a missing name, or a regular file of one link, gets a file of the
// program's own, made exclusively (O_CREAT | O_EXCL | O_NOFOLLOW, mode 0644 before the
// umask), so nothing that stood there is ever written through; a character device or a FIFO
// (also through links) is written to as it stands; anything else is refused, nothing written.
//
// A descriptor 0, 1 or 2 counts as failure, so that a report never lands on the terminal.
// Nothing here raises an error or writes a message.
#ifndef CLIENTES_ERRORS_FRESH_FILE_H_
#define CLIENTES_ERRORS_FRESH_FILE_H_

#include <string>
#include <string_view>

namespace clientes {

// Removes 'path' (a regular file of one link) and creates an empty file there exclusively,
// or opens a device or FIFO under it as it stands. Returns the descriptor, open for writing,
// or -1 (also for a name that is refused).
int CreateAfresh(const std::string& path) noexcept;

// A file that appears under its name whole or not at all: it is written under a temporary
// name beside 'path' and renamed over 'path' by Commit. Dropped without Commit (a report
// cut short), the temporary file is removed and 'path' keeps what it held. A device or a
// FIFO under the name is written to as it stands instead, and a name that is refused gets
// nothing.
class ReplacingFile {
 public:
  explicit ReplacingFile(std::string path) noexcept;
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // The descriptor to write to; -1 when the file could not be made or the name is refused.
  int fd() const noexcept { return fd_; }
  // Why there is no file, as the end of a sentence ("it is a directory", "it cannot be
  // written (Permission denied)"); "" while there is one.
  const std::string& failure() const noexcept { return failure_; }
  // Whether the name is one that is never written (rather than one that could not be).
  bool refused() const noexcept { return refused_; }
  // Closes the file and gives it the name. False, with the temporary file removed and
  // failure() saying why, when that fails.
  bool Commit() noexcept;

 private:
  void Discard() noexcept;

  std::string path_;
  std::string temporary_;  // "" when the file is written in place
  std::string failure_;
  bool refused_ = false;
  int fd_ = -1;
};

// The line the error output gets when the report of an error was not written under `name`:
// the name (its control bytes as "?") and why.
std::string ReportNotWritten(std::string_view name, std::string_view why);

}  // namespace clientes

#endif  // CLIENTES_ERRORS_FRESH_FILE_H_

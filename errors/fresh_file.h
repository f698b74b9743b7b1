// The files the program writes into the working directory (error.log, trace.log), which
// others may be able to write to as well. Whatever stands under the name (a symbolic link,
// a dangling one, a hard link to someone's file) is never opened: the name is replaced by
// a file of the program's own, made exclusively (O_CREAT | O_EXCL | O_NOFOLLOW, mode 0644
// before the umask).
//
// A descriptor 0, 1 or 2 counts as failure, so that a report never lands on the terminal.
// Nothing here raises an error or writes a message.
#ifndef CLIENTES_ERRORS_FRESH_FILE_H_
#define CLIENTES_ERRORS_FRESH_FILE_H_

#include <string>

namespace clientes {

// Removes 'path' (whatever it is, but a directory) and creates an empty file there
// exclusively. Returns the descriptor, open for writing, or -1.
int CreateAfresh(const std::string& path) noexcept;

// A file that appears under its name whole or not at all: it is written under a temporary
// name beside 'path' and renamed over 'path' by Commit. Dropped without Commit (a report
// cut short), the temporary file is removed and 'path' keeps what it held.
class ReplacingFile {
 public:
  explicit ReplacingFile(std::string path) noexcept;
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // The descriptor to write to; -1 when the file could not be made.
  int fd() const noexcept { return fd_; }
  // Closes the file and gives it the name. False, with the temporary file removed, when
  // that fails.
  bool Commit() noexcept;

 private:
  void Discard() noexcept;

  std::string path_;
  std::string temporary_;
  int fd_ = -1;
};

}  // namespace clientes

#endif  // CLIENTES_ERRORS_FRESH_FILE_H_

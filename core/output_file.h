// Where a file the programs write (a report of an error, the trace, a database they make)
// may go. Only a regular file is ever replaced: a name that is missing, or a regular file of
// one link, is written as a new file that takes the name (a temporary file renamed over it,
// or one made afresh); a character device or a FIFO, also one reached through symbolic
// links, is written to as it stands (that is what /dev/null or a pipe means), and so is the
// program's own standard output or error output named through a link (/dev/stderr); anything
// else (a directory, a socket, a block device, a symbolic link to a file or to nothing, a
// file with other hard links) is refused, and nothing is written.
//
// Nothing here writes a message or raises an error; the callers say what was refused and why.
#ifndef CLIENTES_CORE_OUTPUT_FILE_H_
#define CLIENTES_CORE_OUTPUT_FILE_H_

#include <string>

namespace clientes {

enum class OutputWay {
  kReplace,  // missing, or a regular file of one link: a new file takes the name
  kInPlace,  // a character device, a FIFO or the program's own output: written as it stands
  kRefused,  // anything else: nothing is written
};

struct OutputName {
  OutputWay way = OutputWay::kRefused;
  // Why a name is refused, as the end of a sentence ("it is a directory").
  std::string refusal;
};

// What may be done with `path` now (it is looked at, never opened).
OutputName ExamineOutputName(const std::string& path);

// Opens a name ExamineOutputName gave kInPlace for writing as it stands: nothing is created
// or cut, what is written goes after what the file holds, and a FIFO that nobody reads is an
// error rather than a wait. The descriptor, or -1 with errno set (EPERM when what was opened
// is no longer what may be written in place).
int OpenInPlace(const std::string& path) noexcept;

}  // namespace clientes

#endif  // CLIENTES_CORE_OUTPUT_FILE_H_

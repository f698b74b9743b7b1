// Runs a reader in a child process of its own that answers the program's requests for as
// long as the ReaderProcess lives, so that a reader that crashes, loops or floods cannot harm
// the program.
//
// The child reads request frames from one pipe and writes the frames of each answer to
// another (reader_frames.h). Its standard input, output and error go to /dev/null and it
// keeps no other descriptor of the program's; it takes none of the program's signal handlers
// (a crash is the kernel's to report) and no stop from the terminal; it dies with the program
// and ends when its request pipe closes; it may grow by at most limits.memory_growth. Each
// answer must come within limits.time and hold at most limits.bytes. When it does not, or the
// child stops or sends what cannot be understood, the child is killed and reaped and a
// DataError names the file as damaged and says how the reader ended (crashed by a signal, out
// of its memory, stopped, too slow, too much); every later request fails with that error. An
// error frame ends one answer with a DataError of its text, and the reader goes on serving.
// A long answer that reports its progress (reader_frames.h) gets limits.time again from each
// page it reports reaching, so a count over a large table is not taken for a damaged file.
// Where the program has installed a wait watch (wait_watch.h) an answer has no time limit:
// it is waited for until the watch says to stop, and then the child is ended as by a
// failure (Ending tells which it was, so that the reader can be started again). An answer
// asked as Stoppable::kYes is not ended so: the stop is sent to the reader (kAskStop), whose
// answer then ends with kStopped (DataStopped here, the reader goes on serving), unless the
// watch says to stop once more while it comes; such an answer also gets limits.time again
// from each kWorking, for as the reader computes it may still be stopped.
#ifndef CLIENTES_PLATFORM_ACCESS_READER_PROCESS_H_
#define CLIENTES_PLATFORM_ACCESS_READER_PROCESS_H_

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/access/reader_frames.h"
#include "platform/data/stop_check.h"

namespace clientes {

// Whether the reader itself ends an answer the wait watch stops, keeping what it holds.
enum class Stoppable { kNo, kYes };

// What one reader may take. The defaults are the program's; tests pass smaller ones.
struct ReaderLimits {
  // For each answer, or since its last report of progress. An Access table's first screen takes
  // three requests (the file's table list, the table, its first records), so that a damaged file
  // ends in a clear error within 5 seconds in all.
  std::chrono::milliseconds time{1500};
  // For each answer.
  size_t bytes = 512u * 1024 * 1024;
  // How much the reader may grow beyond its size at the start (its address space is
  // limited): ample for the pages and records it keeps, and a bound for a damaged file that
  // makes libmdb allocate without end.
  size_t memory_growth = 256u * 1024 * 1024;
};

// The exit code of a reader that ran out of memory (past its limit). An uncaught
// std::bad_alloc ends it so; a reader that allocates in other ways exits so itself.
inline constexpr int kReaderOutOfMemoryExit = 3;

class ReaderProcess {
 public:
  // How the child ended, once it has.
  enum class Ending : uint8_t {
    kRunning,
    kStopped,      // the wait watch stopped an answer
    kFromOutside,  // a signal that is no crash: another process's (or the kernel's
                   // out-of-memory killer's); the sentence is still the damaged file's
    kByTheFile,    // a crash inside libmdb, its memory limit, an answer it could not give
  };

  // Forks; the child runs serve(requests, answers) on its two descriptors and ends when it
  // returns. `file` names the file in messages. Throws DataError when no child can be made.
  ReaderProcess(std::filesystem::path file, const ReaderLimits& limits,
                const std::function<void(int requests, int answers)>& serve);
  // Kills and reaps the child.
  ~ReaderProcess();
  ReaderProcess(const ReaderProcess&) = delete;
  ReaderProcess& operator=(const ReaderProcess&) = delete;

  // Sends one request frame and hands each frame of its answer other than the end and error
  // frames to on_frame, in order. on_frame may throw DataError to give up, which ends the
  // child as a failure does. Throws DataError as the header says, and DataStopped when the
  // reader stopped a Stoppable::kYes answer.
  void Ask(const std::string& request, const std::function<void(const Frame&)>& on_frame,
           Stoppable stoppable = Stoppable::kNo);

  // The child's process id while it runs (for tests that end it from outside).
  pid_t child() const { return child_; }
  Ending ending() const { return ending_; }
  // The signal that ended the child from outside (with kFromOutside).
  int signal() const { return signal_; }

 private:
  // Ends the child, keeps `description` for every later request and throws it; the
  // ending is kByTheFile unless it was found out otherwise.
  [[noreturn]] void Fail(const std::string& description);
  // How the child ended, once it has closed its pipes, waiting for it until `deadline`.
  std::string EndedEarly(std::chrono::steady_clock::time_point deadline);
  // Runs one step of taking an answer in; a DataError it throws fails the reader.
  template <class Step>
  auto RunAnswerStep(const Step& step) -> decltype(step());
  void Stop();

  std::filesystem::path file_;
  ReaderLimits limits_;
  pid_t child_ = -1;
  int requests_ = -1;
  int answers_ = -1;
  std::optional<std::string> failure_;
  Ending ending_ = Ending::kRunning;
  int signal_ = 0;
};

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_ACCESS_READER_PROCESS_H_

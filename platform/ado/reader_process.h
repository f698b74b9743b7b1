// Runs a reader in a child process of its own and collects the frames it writes
// (reader_frames.h), so that a reader that crashes, loops or floods cannot harm the program.
//
// The child's standard input, output and error go to /dev/null, it dies with the program,
// and it may grow by at most kReaderMemoryGrowth. The program waits at most kReaderTimeLimit
// in all and accepts at most kMaxReaderBytes; then, or when the child stops without its end
// frame, the child is killed and reaped and a DataError names the file as damaged and says
// how the reader ended (crashed by a signal, out of its memory, or stopped).
#ifndef CLIENTES_PLATFORM_ADO_READER_PROCESS_H_
#define CLIENTES_PLATFORM_ADO_READER_PROCESS_H_

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>

#include "platform/ado/reader_frames.h"

namespace clientes {

// Opening an Access file takes two reader runs (the catalogue, then the rows), so that a
// damaged file ends in a clear error within 5 seconds in all.
inline constexpr std::chrono::milliseconds kReaderTimeLimit{2000};
inline constexpr size_t kMaxReaderBytes = 512u * 1024 * 1024;
// How much the reader may grow beyond its size at the start (its address space is limited):
// ample for the records it sends, which are capped, and a bound for a damaged file that
// makes libmdb allocate without end.
inline constexpr size_t kReaderMemoryGrowth = 256u * 1024 * 1024;
// The exit code of a reader that ran out of memory (past its limit). An uncaught
// std::bad_alloc ends it so; a reader that allocates in other ways exits so itself.
inline constexpr int kReaderOutOfMemoryExit = 3;

// Forks; the child runs work(descriptor) and writes its frames there. Each frame other than
// the end and error frames goes to on_frame in order (which may throw DataError to give up).
// An error frame is thrown as a DataError with its text. `file` names the file in messages.
void RunInReaderProcess(const std::filesystem::path& file, const std::function<void(int)>& work,
                        const std::function<void(const Frame&)>& on_frame);

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_ADO_READER_PROCESS_H_

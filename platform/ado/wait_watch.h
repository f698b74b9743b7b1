// Long waits of the engines, and the user who may end them.
//
// An engine that waits for a lock another program holds on the file, or that works long at
// one request (a count, a search, passing over many records of a view that sorts), asks the
// program's watch every so often whether to go on. A program that lets its user end such
// waits installs a watch (tabla): the engines then keep no time limit of their own, and a
// wait the watch ends fails with a DataError that says it was stopped. Without a watch the
// engines keep their limits (a lock is waited for about a second, one operation for a few
// seconds, one answer of the Access reader for 1.5 seconds), as clientes has them.
//
// The watch is called on the program's thread from inside the engine, which may be inside
// SQLite's own code: it must not throw. It is called about every kWaitWatchInterval while a
// wait lasts, and cheap calls more often are fine.
#ifndef CLIENTES_PLATFORM_ADO_WAIT_WATCH_H_
#define CLIENTES_PLATFORM_ADO_WAIT_WATCH_H_

#include <chrono>
#include <functional>

namespace clientes {

enum class WaitReason { kLocked, kWorking };

// `waited`: since this wait began. Answers whether to go on waiting.
using WaitWatch = std::function<bool(WaitReason reason, std::chrono::milliseconds waited)>;

inline constexpr std::chrono::milliseconds kWaitWatchInterval{50};

// Installs `watch` (an empty one: none) for every engine.
void InstallWaitWatch(WaitWatch watch);
// The watch installed, or nullptr.
const WaitWatch* InstalledWaitWatch() noexcept;

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_ADO_WAIT_WATCH_H_

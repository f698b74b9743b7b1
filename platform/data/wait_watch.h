// Long waits of the engines, and the user who may end them.
//
// An engine that waits for a lock another program holds on the file, for the answer of a
// database server, or that works long at one request (a count, a search, passing over many
// records of a view that sorts), asks the program's watch every so often whether to go on.
// A program that lets its user end such waits installs a watch (tabla) for as long as it
// runs: a wait the watch ends fails with a DataError that says it was stopped (a server's
// statement is cancelled on the server first). Where the engine reads a file itself (SQLite,
// Access) it then keeps no time limit of its own; without a watch it keeps its limits (a lock
// is waited for about a second, one operation for a few seconds, one answer of the Access
// reader for 1.5 seconds), as clientes has them, and nothing is stopped. A server keeps the
// limits it sets on its statements either way (postgres_session.h): a statement waiting there
// holds up other sessions.
//
// The watch is called on the program's thread from inside the engine, which may be inside
// SQLite's own code: it must not throw. It is called about every kWaitWatchInterval while a
// wait lasts, and cheap calls more often are fine.
#ifndef CLIENTES_PLATFORM_DATA_WAIT_WATCH_H_
#define CLIENTES_PLATFORM_DATA_WAIT_WATCH_H_

#include <chrono>
#include <functional>

namespace clientes {

enum class WaitReason { kLocked, kWorking };

// `waited`: since this wait began. Answers whether to go on waiting.
using WaitWatch = std::function<bool(WaitReason reason, std::chrono::milliseconds waited)>;

inline constexpr std::chrono::milliseconds kWaitWatchInterval{50};

// Installs `watch` for every engine for its lifetime (an empty one: none), the watch it
// replaces back afterwards.
class WaitWatchScope {
 public:
  explicit WaitWatchScope(WaitWatch watch);
  ~WaitWatchScope();
  WaitWatchScope(const WaitWatchScope&) = delete;
  WaitWatchScope& operator=(const WaitWatchScope&) = delete;

 private:
  WaitWatch replaced_;
};

// The watch installed, or nullptr.
const WaitWatch* InstalledWaitWatch() noexcept;

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_DATA_WAIT_WATCH_H_

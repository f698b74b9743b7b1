/*
 * Keeps the process's one watch, which scopes swap in and put back, so nested scopes must end
 * innermost first.
 */
#include "platform/data/wait_watch.h"

#include <utility>

#include "core/process_state.h"

namespace clientes {
namespace {

// What the engines share for the process (core/process_state.h).
struct WaitState {
  WaitWatch watch;
};

WaitWatch& Installed() noexcept { return ProcessWide<WaitState>().watch; }

}  // namespace

WaitWatchScope::WaitWatchScope(WaitWatch watch)
    : replaced_(std::exchange(Installed(), std::move(watch))) {}

WaitWatchScope::~WaitWatchScope() { Installed() = std::move(replaced_); }

// The pointer is to the shared slot, so its target changes with the next scope.
const WaitWatch* InstalledWaitWatch() noexcept { return Installed() ? &Installed() : nullptr; }

}  // namespace clientes

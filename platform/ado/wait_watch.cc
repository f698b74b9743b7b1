/*
 * Keeps one program-wide watch in a function-local static, built on first use, and reports an
 * empty one as nullptr.
 */
#include "platform/ado/wait_watch.h"

#include <utility>

namespace clientes {
namespace {

WaitWatch& Installed() {
  static WaitWatch watch;
  return watch;
}

}  // namespace

void InstallWaitWatch(WaitWatch watch) { Installed() = std::move(watch); }

const WaitWatch* InstalledWaitWatch() noexcept { return Installed() ? &Installed() : nullptr; }

}  // namespace clientes

/*
 * Passes each raised error to the process-wide launcher after recording the caller's line. While
 * the pointer a raise needs is null, as before installation, the process prints a message and
 * exits with code 1.
 */
#include "core/raise.h"

#include <cstdio>
#include <cstdlib>

#include "core/process_state.h"
#include "core/trace.h"

namespace clientes {

namespace {
struct InstalledLauncher {
  ErrorLauncher launcher{nullptr, nullptr};
};
ErrorLauncher& Launcher() noexcept { return ProcessWide<InstalledLauncher>().launcher; }

[[noreturn]] void NoLauncher() {
  std::fputs("\nUnrecoverable error 9002: No ERRORBLOCK() for error\n", stderr);
  std::exit(1);
}
}  // namespace

void InstallErrorLauncher(const ErrorLauncher& launcher) noexcept { Launcher() = launcher; }

Value RaiseSubstitutable(RuntimeError error, std::source_location at) {
  TraceHere(at);
  const ErrorLauncher& launcher = Launcher();
  if (!launcher.launch_substitute) NoLauncher();
  // Added to this function's own copy, so callers need not set it and their other permissions
  // stay.
  error.permissions |= kCanSubstitute;
  return launcher.launch_substitute(error);
}

LaunchAnswer RaiseError(const RuntimeError& error, std::source_location at) {
  TraceHere(at);
  const ErrorLauncher& launcher = Launcher();
  if (!launcher.launch) NoLauncher();
  return launcher.launch(error);
}

}  // namespace clientes

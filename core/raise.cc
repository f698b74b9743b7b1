/*
 * Hands each raised error to one process-wide launcher, after recording the place of the raise for
 * the trace. With no launcher installed, the process prints a message and exits with status 1.
 */
#include "core/raise.h"

#include <cstdio>
#include <cstdlib>

#include "core/trace.h"

namespace clientes {

namespace {
ErrorLauncher g_launcher{nullptr, nullptr};

[[noreturn]] void NoLauncher() {
  std::fputs("\nUnrecoverable error 9002: No ERRORBLOCK() for error\n", stderr);
  std::exit(1);
}
}  // namespace

void InstallErrorLauncher(const ErrorLauncher& launcher) noexcept { g_launcher = launcher; }

Value RaiseSubstitutable(RuntimeError error, std::source_location at) {
  TraceHere(at);
  if (!g_launcher.launch_substitute) NoLauncher();
  // Added here, so callers need not set it; other bits they set stay.
  error.permissions |= kCanSubstitute;
  return g_launcher.launch_substitute(error);
}

LaunchAnswer RaiseError(const RuntimeError& error, std::source_location at) {
  TraceHere(at);
  if (!g_launcher.launch) NoLauncher();
  return g_launcher.launch(error);
}

}  // namespace clientes

// Raising run-time errors from anywhere in the program.
//
// A failing operation never returns an error code: it describes the failure in a
// RuntimeError and raises it. The error subsystem (errors/) installs the launcher that turns
// the description into an ERROR object and hands it to the current handler; until then a
// raise ends the program as having no handler.
//
// Unwinding: the program ends, and guarded regions recover, by C++ exceptions thrown from
// the launch protocols (ProgramEnd, SequenceBreak). Nothing else catches them, so
// destructors run on the way out and the terminal is restored.
#ifndef CLIENTES_CORE_RAISE_H_
#define CLIENTES_CORE_RAISE_H_

#include <optional>
#include <source_location>
#include <string>

#include "core/value.h"

namespace clientes {

// Permission bits as the run-time side passes them.
enum Permission : unsigned { kCanRetry = 1, kCanSubstitute = 2, kCanDefault = 4 };

struct RuntimeError {
  std::string subsystem = "BASE";
  int gen_code = 0;
  int sub_code = 0;
  std::string operation;
  std::optional<std::string> description;  // none: the generic code's text
  std::string file_name;
  int os_code = 0;
  unsigned permissions = 0;
  std::optional<Array> args;  // none: Args stays nil
};

enum class LaunchAnswer { kRetry, kDefault, kBreak };

// What the error subsystem installs.
struct ErrorLauncher {
  // Launches a substitutable error and returns the handler's substitute value.
  Value (*launch_substitute)(const RuntimeError&);
  // Launches a retry/default error and returns the answer.
  LaunchAnswer (*launch)(const RuntimeError&);
};
void InstallErrorLauncher(const ErrorLauncher& launcher) noexcept;

// Raises a substitutable error (CanSubstitute set): returns the substitute value.
Value RaiseSubstitutable(RuntimeError error,
                         std::source_location at = std::source_location::current());
// Raises a retry/default error: returns the handler's answer (retry or default; the
// operation is abandoned by the launch's own unwinding otherwise).
LaunchAnswer RaiseError(const RuntimeError& error,
                        std::source_location at = std::source_location::current());

// The program is ending (an end request was honoured): unwinds to the entry, which runs the
// ordinary shutdown and exits with ErrorLevel().
struct ProgramEnd {};

// A guarded region's recovery takes the error object (an ERROR object value).
struct SequenceBreak {
  Value error;
};

}  // namespace clientes

#endif  // CLIENTES_CORE_RAISE_H_

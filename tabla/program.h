// The tabla process from its arguments to its exit code.
//
// In order: a password in a server's name leaves the process's visible arguments; the
// program's text is UTF-8 (core/program_text.h), so every character of a table shows as
// itself; the arguments are read (--help and --version print and end with 0; a wrong command
// line, a FILE that is missing, unreadable or no database, a server that cannot be reached or
// refuses the user, and a TABLE the file or server lacks or does not let the user read print
// one line on the error output and end with 2, before the screen is taken); the terminal is taken
// (refused as in clientes: one line, exit code 1); the error system, the default handler, the
// COM-style layer and the data-access classes are set up as in clientes, with fields delivered no
// longer than a cell shows; then the list of tables, or the TABLE given, is browsed. Every failure
// after that is the error system's: the alert, the report and exit code 1; the report goes to the
// file TABLA_LOG names, and to no file when it is unset. Whatever way the run ends, the terminal is
// given back.
#ifndef CLIENTES_TABLA_PROGRAM_H_
#define CLIENTES_TABLA_PROGRAM_H_

#include <memory>
#include <optional>
#include <string>

#include "console/console.h"

namespace clientes::tabla {

int RunTabla(int argc, char** argv);

// Everything after the terminal is taken, on a console backend of the caller's choice (a
// headless one for tests and benchmarks), for a file or server that CheckFile accepted.
int RunTablaOn(std::unique_ptr<ConsoleBackend> console, const std::string& file,
               const std::optional<std::string>& table);

}  // namespace clientes::tabla

#endif  // CLIENTES_TABLA_PROGRAM_H_

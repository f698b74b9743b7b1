// tabla's own answer to errors: a failure in one operation on one table (opening it,
// counting, reading, finding, showing a value) is that operation's fault, shown to the user
// in their words, and the session goes on; only an error outside every such operation
// (nothing is left to browse) ends the program.
//
// tabla installs its own error handler (the error system allows any callback, errors/
// launch.h). For every error it reports, the report with the routine trace goes to the file
// TABLA_LOG names, when it names one, and to no other file: a log that cannot be written is
// one line on the error output after the end (the error log's, report/error_log.h), and no
// report is tried there again. Inside Attempt the handler then unwinds the
// operation back to Attempt, which answers the error's Fault. Outside it the error ends the
// program: a box in the user's words, one line on the error output after the end, and exit
// code 1. A zero divisor answers 0 as in clientes.
//
// What the user sees never holds argument lists, routine names or source paths: only the
// data source's own sentence (which names the file, table or field), or the program's.
#ifndef CLIENTES_TABLA_TABLE_FAULT_H_
#define CLIENTES_TABLA_TABLE_FAULT_H_

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace clientes::tabla {

// What went wrong in one operation, in the user's words.
struct Fault {
  std::string description;
};

// Installs tabla's handler; `log` is the file TABLA_LOG names, none when it names none.
void InstallTablaErrorHandler(std::optional<std::string> log);

// Runs `operation`. An error raised inside it, or a C++ exception from beneath the error
// road, unwinds it and is answered as its Fault; none when it ran to its end. The end of the
// program (ProgramEnd) passes through.
std::optional<Fault> Attempt(const std::function<void()>& operation);

// Shows a fault in a box over the screen until a key closes it: `title` says what failed,
// then the fault's sentence and `advice`, what the user can do now. The screen is as it was
// afterwards.
void ShowFault(const std::string& title, const Fault& fault, const std::string& advice);

// The lines of the box ShowFault draws, `width` characters wide.
std::vector<std::string> FaultLines(const Fault& fault, const std::string& advice, int width);

}  // namespace clientes::tabla

#endif  // CLIENTES_TABLA_TABLE_FAULT_H_

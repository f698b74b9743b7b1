// The one road of a program on the console, around its entry routine; clientes and tabla
// both take it.
//
// In order: the console is installed on the backend given; the error system and the default
// handler are installed and the switches asked for are shown; the COM-style layer is
// initialised; the entry routine runs. The program registers the classes it creates (the
// data-access objects, say) itself, before it takes this road. Whether the routine returns,
// the error handler ends the program or the cancel path is taken, the program leaves the
// same way: its own values are released (the automation objects with their interfaces), the
// COM-style layer is uninitialised last, and the console is released (the terminal given
// back once, with what the error output held written after it). The result is 1 after a
// cancel, else ErrorLevel().
//
// Inside the entry routine, RunReportingExceptions is the one place where a C++ exception
// from beneath the program's own error road becomes a run-time error.
#ifndef CLIENTES_ENTRY_ENTRY_ROUTINE_H_
#define CLIENTES_ENTRY_ENTRY_ROUTINE_H_

#include <functional>
#include <memory>
#include <source_location>

#include "console/console.h"

namespace clientes {

struct EntryRoutine {
  std::function<void()> run;  // MAIN, TABLA
  // Releases what the program keeps beyond the routine, before the COM-style layer stops.
  std::function<void()> release_values;
};

int RunEntryRoutine(std::unique_ptr<ConsoleBackend> console, const EntryRoutine& routine);

// Runs `body`, the work of an entry routine. A C++ exception that escapes it (the browse or
// the console out of memory, say) goes to the error handler as a run-time error (SubSystem
// "BASE") whose description is the exception's text, raised at `at`: the entry routine's
// own line. It permits no answer but the end, for the abandoned work cannot resume.
void RunReportingExceptions(const std::function<void()>& body,
                            std::source_location at = std::source_location::current());

}  // namespace clientes

#endif  // CLIENTES_ENTRY_ENTRY_ROUTINE_H_

// The one road of a program on the console, around its entry routine; clientes and tabla
// both take it.
//
// In order: the console is installed on the backend given; the error system and the default
// handler are installed and the switches asked for are shown; the COM-style layer is
// initialised and the data-access classes registered, to deliver no more of a field than
// `delivered_field_length` characters; the entry routine runs. Whether it returns, the error
// handler ends the program or the cancel path is taken, the program leaves the same way:
// its own values are released (the automation objects with their interfaces), the COM-style
// layer is uninitialised last, and the console is released (the terminal given back once,
// with what the error output held written after it). The result is 1 after a cancel, else
// ErrorLevel().
#ifndef CLIENTES_APP_ENTRY_ROUTINE_H_
#define CLIENTES_APP_ENTRY_ROUTINE_H_

#include <cstddef>
#include <functional>
#include <memory>

#include "console/console.h"

namespace clientes {

struct EntryRoutine {
  std::function<void()> run;  // MAIN, TABLA
  // Releases what the program keeps beyond the routine, before the COM-style layer stops.
  std::function<void()> release_values;
  size_t delivered_field_length = 0;
  // Whether the user asks to stop a long operation of the data-access objects
  // (platform/ado/register.h); none for a program whose operations are never stopped.
  std::function<bool()> stop_requested = {};
};

int RunEntryRoutine(std::unique_ptr<ConsoleBackend> console, const EntryRoutine& routine);

}  // namespace clientes

#endif  // CLIENTES_APP_ENTRY_ROUTINE_H_

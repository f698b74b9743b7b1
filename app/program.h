// The process around MAIN: what runs before the entry routine and after it.
//
// In order: the program's arguments are kept for the switches; the terminal is taken over
// (a terminal smaller than 80 by 25, or none, is refused with one line on the error output
// and exit code 1 before anything is drawn); the error system and the default handler are
// installed; the COM-style layer is initialised and the data-access classes registered,
// to deliver no more of a field than the browse window's width (all a cell can show);
// MAIN runs. Whether MAIN returns, the error handler ends the program or the cancel path
// is taken (Alt+C, Ctrl+\, a termination signal), the program leaves by one road: every
// program value is released (the automation objects with their interfaces), the COM-style
// layer is uninitialised last, and the terminal is given back once, with what the error
// output held (the cancel lines among it) written after it. The exit code is 1 after a
// cancel, also one asked for by a signal during the shutdown, else ErrorLevel(). A
// terminal type drawn with its family's entry is named in one line on the error output.
#ifndef CLIENTES_APP_PROGRAM_H_
#define CLIENTES_APP_PROGRAM_H_

#include <memory>

#include "console/console.h"

namespace clientes {

int RunProgram(int argc, char** argv);

// Everything after the terminal is taken over, on a console backend of the caller's choice
// (a headless one for benchmarks). REQUIRES: SetProgramArguments was called.
int RunProgramOn(std::unique_ptr<ConsoleBackend> console);

}  // namespace clientes

#endif  // CLIENTES_APP_PROGRAM_H_

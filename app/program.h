// The process around MAIN: what runs before the entry routine and after it.
//
// The program's arguments are kept for the switches; the terminal is taken over
// (RunOnTerminal: a terminal smaller than 80 by 25, or none, is refused with one line on the
// error output and exit code 1 before anything is drawn; a terminal type drawn with its
// family's entry is named in one line after the end); the data-access classes are
// registered, to deliver fields no longer than the browse window's width (all a cell can
// show); then MAIN runs on the road of entry/entry_routine.h, the program's values released
// at the end. The exit code is 1 after a cancel, also one asked for by a signal during the
// shutdown, else ErrorLevel().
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

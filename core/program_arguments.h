// The program's command line: the arguments a program hands over once at start, which the
// switches, the error log and the system information read.
//
// Until SetProgramArguments is called, the arguments are those the process was started with
// (as the kernel keeps them). Nothing here fails.
#ifndef CLIENTES_CORE_PROGRAM_ARGUMENTS_H_
#define CLIENTES_CORE_PROGRAM_ARGUMENTS_H_

#include <string>
#include <vector>

namespace clientes {

// Keeps a copy of the program's arguments; argv[0] is the program path as the process
// received it.
void SetProgramArguments(int argc, const char* const* argv);

// The program's arguments, the program path first.
const std::vector<std::string>& ProgramArguments();

// The program path as the process received it ("" when there is none).
std::string ProgramPath();

}  // namespace clientes

#endif  // CLIENTES_CORE_PROGRAM_ARGUMENTS_H_

// The program's internal switches ("NOALERT", "INFO", "BUILD"): given behind "//" on the
// command line, or as items of the environment variable TORNELT (or BRISVEL when TORNELT is
// unset or empty).
//
// The application hands its command line over once at start with SetProgramArguments;
// until it does, the arguments are those the process was started with. Nothing here fails.
#ifndef CLIENTES_ERRORS_SWITCHES_H_
#define CLIENTES_ERRORS_SWITCHES_H_

#include <string>
#include <string_view>
#include <vector>

namespace clientes {

// Keeps a copy of the program's arguments; argv[0] is the program path as the process
// received it.
void SetProgramArguments(int argc, const char* const* argv);

// The program's arguments, the program path first.
const std::vector<std::string>& ProgramArguments();

// The program path as the process received it ("" when there is none).
std::string ProgramPath();

// True when an argument starts with "//" and the switch name (compared without regard to
// case over the name's length). Failing that, the environment variable TORNELT (or BRISVEL
// when TORNELT is unset or empty) is split into items at blanks, semicolons, commas and
// tabs; an item's leading "//" is ignored and the switch is on when an item starts with the
// name in the same way.
bool SwitchOn(std::string_view name);

}  // namespace clientes

#endif  // CLIENTES_ERRORS_SWITCHES_H_

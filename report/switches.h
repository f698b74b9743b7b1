// The program's internal switches ("NOALERT", "INFO", "BUILD"): given behind "//" on the
// command line, or as items of the environment variable TORNELT (or BRISVEL when TORNELT is
// unset or empty). The command line is the program's arguments (core/program_arguments.h).
// Nothing here fails.
#ifndef CLIENTES_REPORT_SWITCHES_H_
#define CLIENTES_REPORT_SWITCHES_H_

#include <string_view>

namespace clientes {

// True when an argument starts with "//" and the switch name (compared without regard to
// case over the name's length). Failing that, the environment variable TORNELT (or BRISVEL
// when TORNELT is unset or empty) is split into items at blanks, semicolons, commas and
// tabs; an item's leading "//" is ignored and the switch is on when an item starts with the
// name in the same way.
bool SwitchOn(std::string_view name);

}  // namespace clientes

#endif  // CLIENTES_REPORT_SWITCHES_H_

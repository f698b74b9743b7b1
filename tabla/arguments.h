// The command line of tabla: "tabla FILE [TABLE]", "tabla --csv FILE TABLE", "tabla --list
// FILE", "tabla --help", "tabla --version".
//
// Switches behind "//" (//NOALERT, report/switches.h) may stand anywhere and are left to
// the error system. "--" ends the options, so a FILE may begin with "-". Pure text work.
#ifndef CLIENTES_TABLA_ARGUMENTS_H_
#define CLIENTES_TABLA_ARGUMENTS_H_

#include <optional>
#include <string>
#include <vector>

namespace clientes::tabla {

struct Arguments {
  enum class Action { kBrowse, kCsv, kList, kHelp, kVersion, kRefused };
  Action action = Action::kRefused;
  std::string file;
  std::optional<std::string> table;  // none: the chooser (always one for kCsv)
  std::string refusal;               // one line, for kRefused
};

// REQUIRES: args holds the arguments after the program's name.
Arguments ParseArguments(const std::vector<std::string>& args);

// What --help prints: the usage and the keys.
std::string UsageText();
// What --version prints.
std::string VersionText();

}  // namespace clientes::tabla

#endif  // CLIENTES_TABLA_ARGUMENTS_H_

#include "tabla/arguments.h"

#include <utility>

#include "tabla/help_screen.h"

namespace clientes::tabla {
namespace {

// The width --help's lines of keys take, beside their indent.
constexpr int kHelpWidth = 76;

}  // namespace

Arguments ParseArguments(const std::vector<std::string>& args) {
  Arguments parsed;
  std::vector<std::string> operands;
  bool options_ended = false;
  for (const std::string& arg : args) {
    if (!options_ended && arg.starts_with("//")) continue;  // a switch of the error system
    if (!options_ended && arg == "--") {
      options_ended = true;
      continue;
    }
    if (!options_ended && (arg == "--help" || arg == "-h")) {
      parsed.action = Arguments::Action::kHelp;
      return parsed;
    }
    if (!options_ended && arg == "--version") {
      parsed.action = Arguments::Action::kVersion;
      return parsed;
    }
    if (!options_ended && arg.size() > 1 && arg[0] == '-') {
      parsed.refusal = "unknown option " + arg + " (see tabla --help)";
      return parsed;
    }
    operands.push_back(arg);
  }
  if (operands.empty()) {
    parsed.refusal = "no file given: tabla FILE|SERVER [TABLE] (see tabla --help)";
    return parsed;
  }
  if (operands.size() > 2) {
    parsed.refusal = "too many arguments: tabla FILE|SERVER [TABLE] (see tabla --help)";
    return parsed;
  }
  if (operands[0].empty()) {
    parsed.refusal = "the file name is empty";
    return parsed;
  }
  parsed.action = Arguments::Action::kBrowse;
  parsed.file = operands[0];
  if (operands.size() == 2) parsed.table = operands[1];
  return parsed;
}

std::string UsageText() {
  std::string text =
      "Usage: tabla FILE [TABLE]\n"
      "       tabla SERVER [TABLE]\n"
      "       tabla --help | --version\n"
      "\n"
      "Browses the tables and views of FILE, an SQLite 3 database or an Access file\n"
      "(Jet 3, Jet 4 or ACE: .mdb or .accdb), told apart by their content, or of a\n"
      "database on a PostgreSQL SERVER, named as libpq names it:\n"
      "  postgresql://[user@]host[:port]/dbname[?param=value...]   (or postgres://)\n"
      "  \"host=/run/postgresql dbname=shop user=ana\"\n"
      "with the PG* environment variables, ~/.pgpass and the service file. The data is\n"
      "only read. Without TABLE a list of the tables comes first. Any terminal of at\n"
      "least 40 columns and 10 rows will do.\n";
  for (const auto& [screen, title] :
       {std::pair{Screen::kList, "The list of tables:"}, std::pair{Screen::kTable, "A table:"}}) {
    text += std::string("\n") + title + "\n";
    for (const std::string& line : HelpLines(screen, kHelpWidth)) text += "  " + line + "\n";
  }
  return text +
         "\n"
         "Exit codes: 0 at the end, 1 after a reported error, 2 for a wrong command line, a\n"
         "file that cannot be read or is no database, a server that cannot be reached or\n"
         "refuses the user, or a TABLE the file or server does not have or let you read.\n"
         "TABLA_LOG=PATH writes the report of an error to PATH.\n";
}

std::string VersionText() { return std::string("tabla ") + CLIENTES_VERSION + "\n"; }

}  // namespace clientes::tabla

#include "tabla/arguments.h"

#include <cstdio>

#include "tabla/key_help.h"

namespace clientes::tabla {
namespace {

// The keys of `keys`, one a line, as the usage lists keys.
std::string KeyLines(std::span<const KeyHelp> keys) {
  std::string lines;
  for (const KeyHelp& key : keys) {
    char line[256];
    std::snprintf(line, sizeof line, "  %-26s %s\n", key.keys, key.does);
    lines += line;
  }
  return lines;
}

}  // namespace

Arguments ParseArguments(const std::vector<std::string>& args) {
  Arguments parsed;
  std::vector<std::string> operands;
  bool options_ended = false;
  Arguments::Action action = Arguments::Action::kBrowse;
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
    if (!options_ended && (arg == "--csv" || arg == "--list")) {
      action = arg == "--csv" ? Arguments::Action::kCsv : Arguments::Action::kList;
      continue;
    }
    if (!options_ended && arg.size() > 1 && arg[0] == '-') {
      parsed.refusal = "unknown option " + arg + " (see tabla --help)";
      return parsed;
    }
    operands.push_back(arg);
  }
  const char* usage = action == Arguments::Action::kCsv    ? "tabla --csv FILE TABLE"
                      : action == Arguments::Action::kList ? "tabla --list FILE"
                                                           : "tabla FILE|SERVER [TABLE]";
  if (operands.empty()) {
    parsed.refusal = std::string("no file given: ") + usage + " (see tabla --help)";
    return parsed;
  }
  const size_t most = action == Arguments::Action::kList ? 1 : 2;
  if (operands.size() > most) {
    parsed.refusal = std::string("too many arguments: ") + usage + " (see tabla --help)";
    return parsed;
  }
  if (action == Arguments::Action::kCsv && operands.size() < 2) {
    parsed.refusal = std::string("no table given: ") + usage + " (see tabla --help)";
    return parsed;
  }
  if (operands[0].empty()) {
    parsed.refusal = "the file name is empty";
    return parsed;
  }
  parsed.action = action;
  parsed.file = operands[0];
  if (operands.size() == 2) parsed.table = operands[1];
  return parsed;
}

std::string UsageText() {
  return "Usage: tabla FILE [TABLE]\n"
         "       tabla SERVER [TABLE]\n"
         "       tabla --csv FILE TABLE\n"
         "       tabla --list FILE\n"
         "       tabla --help | --version\n"
         "\n"
         "Browses the tables and views of FILE, an SQLite 3 database or an Access file\n"
         "(Jet 3, Jet 4 or ACE: .mdb or .accdb), told apart by their content, or of a\n"
         "database on a PostgreSQL SERVER, named as libpq names it:\n"
         "  postgresql://[user@]host[:port]/dbname[?param=value...]   (or postgres://)\n"
         "  \"host=/run/postgresql dbname=shop user=ana\"\n"
         "with the PG* environment variables, ~/.pgpass and the service file. The data is\n"
         "only read. Without TABLE a list of the tables comes first.\n"
         "\n"
         "The list of tables:\n"
         "  Up, Down, PgUp, PgDn       move          Home, End    first / last table\n"
         "  Enter                      open the table\n"
         "  c                          count the table's records (Esc stops a long count)\n"
         "  Esc, q                     end\n"
         "\n"
         "A table:\n"
         "  Up, Down, PgUp, PgDn       records       Ctrl+Home, Ctrl+End   first / last record\n"
         "  Left, Right                fields        Home, End    first / last field\n"
         "  Ctrl+Left, Ctrl+Right      a screen of fields\n"
         "  / text Enter               find the next record whose field holds the text\n"
         "                             (Esc stops a long search)\n"
         "  n, N                       find the next / previous one again\n"
         "  Enter                      the whole value of the field\n"
         "  a click                    move to that field of that record\n"
         "  Esc                        back to the list (or end, when TABLE was given)\n"
         "  q                          end\n"
         "\n"
         "Sorting, filtering, counting and saving a table:\n" +
         KeyLines(TableShapeKeys()) +
         "\n"
         "The values of a field, counted (F):\n" +
         KeyLines(FrequencySheetKeys()) +
         "\n"
         "--csv writes every record of TABLE as CSV (RFC 4180, UTF-8, a header line; a null\n"
         "as an empty field, an empty text as \"\") to the standard output. --list writes the\n"
         "names of FILE's tables and views, one a line.\n"
         "\n"
         "Exit codes: 0 at the end, 1 after a reported error, 2 for a wrong command line, a\n"
         "file that cannot be read or is no database, a server that cannot be reached or\n"
         "refuses the user, or a TABLE the file or server does not have or let you read.\n"
         "TABLA_LOG=PATH writes the report of an error to PATH.\n";
}

std::string VersionText() { return std::string("tabla ") + CLIENTES_VERSION + "\n"; }

}  // namespace clientes::tabla

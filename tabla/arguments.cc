/*
 * Turns the words of the command line into one action with its operands, or into a one-line
 * refusal, and builds the texts for --help and --version. ParseArguments makes a single pass that
 * sorts options from operands, then checks the operands against the action chosen. Its result
 * starts as kRefused and receives the action only after the last check, so an early return with a
 * refusal needs to set just the text. UsageText takes its key lines from HelpLines instead of
 * listing the keys a second time.
 */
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
  // Held apart from parsed.action until the operands pass: after "--csv f.db" this is kCsv while
  // the result stays kRefused.
  Arguments::Action action = Arguments::Action::kBrowse;
  for (const std::string& arg : args) {
    if (!options_ended && arg.starts_with("//")) continue;  // a switch of the error system
    if (!options_ended && arg == "--") {
      options_ended = true;
      continue;
    }
    // Ends the scan at once, so later words are not looked at, but an unknown option before it is
    // refused first.
    if (!options_ended && (arg == "--help" || arg == "-h")) {
      parsed.action = Arguments::Action::kHelp;
      return parsed;
    }
    if (!options_ended && arg == "--version") {
      parsed.action = Arguments::Action::kVersion;
      return parsed;
    }
    // May stand anywhere among the operands; when both are given, the last one decides.
    if (!options_ended && (arg == "--csv" || arg == "--list")) {
      action = arg == "--csv" ? Arguments::Action::kCsv : Arguments::Action::kList;
      continue;
    }
    // A lone "-" is one character long and so passes as an operand.
    if (!options_ended && arg.size() > 1 && arg[0] == '-') {
      parsed.refusal = "unknown option " + arg + " (see tabla --help)";
      return parsed;
    }
    operands.push_back(arg);
  }
  // Chosen after the loop, because --csv or --list may follow the operands.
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
  // Only kCsv needs the second operand; for kBrowse a missing one leaves table unset.
  if (action == Arguments::Action::kCsv && operands.size() < 2) {
    parsed.refusal = std::string("no table given: ") + usage + " (see tabla --help)";
    return parsed;
  }
  // An empty word counts as an operand above, so it is refused here and not as "no file given".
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
  std::string text =
      "Usage: tabla FILE [TABLE]\n"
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
      "only read. Without TABLE a list of the tables comes first. Any terminal of at\n"
      "least 40 columns and 10 rows will do.\n";
  for (const auto& [screen, title] :
       {std::pair{Screen::kList, "The list of tables:"}, std::pair{Screen::kTable, "A table:"},
        std::pair{Screen::kFrequency, "The values of a field, counted (F):"}}) {
    text += std::string("\n") + title + "\n";
    // Two spaces of indent and lines asked for at 76 make 78 columns.
    for (const std::string& line : HelpLines(screen, kHelpWidth)) text += "  " + line + "\n";
  }
  return text +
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

/*
 * Feeds ParseArguments a table of command lines and compares action, operands and refusal, then
 * searches the usage text for the keys and options it must mention. Options stand before, between
 * and after the operands in the table, since they are recognized in any place before "--".
 */
#include "tabla/arguments.h"

#include <gtest/gtest.h>

namespace clientes::tabla {
namespace {

using Action = Arguments::Action;

TEST(TablaArguments, EachCommandLineGetsItsAction) {
  struct Case {
    std::vector<std::string> args;
    Action action;
    const char* file;
    const char* table;  // nullptr: none
    const char* refusal_part;
  };
  // The file and table come out the same whether --csv leads or stands between them, and "-odd.db"
  // is a file only because "--" precedes it.
  const Case cases[] = {
      {{"f.db"}, Action::kBrowse, "f.db", nullptr, ""},
      {{"f.db", "Clientes"}, Action::kBrowse, "f.db", "Clientes", ""},
      {{"//NOALERT", "f.db", "//info"}, Action::kBrowse, "f.db", nullptr, ""},
      {{"--", "-odd.db"}, Action::kBrowse, "-odd.db", nullptr, ""},
      {{"--help"}, Action::kHelp, "", nullptr, ""},
      {{"f.db", "-h"}, Action::kHelp, "", nullptr, ""},
      {{"--version", "f.db"}, Action::kVersion, "", nullptr, ""},
      {{}, Action::kRefused, "", nullptr, "no file given"},
      {{"-x"}, Action::kRefused, "", nullptr, "unknown option -x"},
      {{"a", "b", "c"}, Action::kRefused, "", nullptr, "too many arguments"},
      {{""}, Action::kRefused, "", nullptr, "empty"},
      {{"--csv", "f.db", "t"}, Action::kCsv, "f.db", "t", ""},
      {{"f.db", "--csv", "t"}, Action::kCsv, "f.db", "t", ""},
      {{"--csv", "f.db"}, Action::kRefused, "", nullptr, "no table given: tabla --csv"},
      {{"--list", "f.db"}, Action::kList, "f.db", nullptr, ""},
      {{"--list", "f.db", "t"}, Action::kRefused, "", nullptr, "too many arguments: tabla --list"},
      {{"--list"}, Action::kRefused, "", nullptr, "no file given: tabla --list"},
  };
  for (const Case& c : cases) {
    const Arguments parsed = ParseArguments(c.args);
    // Names a failing case by its first word; an empty list has none to index.
    const std::string name = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(parsed.action, c.action) << name;
    // Help, version and refusals return before file and table are filled, so these are compared
    // only for the actions that work on a file.
    if (c.action == Action::kBrowse || c.action == Action::kCsv || c.action == Action::kList) {
      EXPECT_EQ(parsed.file, c.file) << name;
      EXPECT_EQ(parsed.table.has_value(), c.table != nullptr) << name;
      if (c.table) {
        EXPECT_EQ(*parsed.table, c.table);
      }
    }
    if (c.action == Action::kRefused) {
      // An expected part such as "too many arguments: tabla --list" also proves that the usage of
      // the right action was quoted.
      EXPECT_NE(parsed.refusal.find(c.refusal_part), std::string::npos) << parsed.refusal;
      EXPECT_EQ(parsed.refusal.find('\n'), std::string::npos);
    }
  }
}

TEST(TablaArguments, TheUsageNamesEveryKey) {
  const std::string usage = UsageText();
  for (const char* key : {"Ctrl+Home", "Ctrl+End", "Home, End", "Ctrl+Left", "/ text Enter", "n, N",
                          "Enter", "Esc", "q", "c ", "--csv FILE TABLE", "--list FILE", "Ctrl+S",
                          "Backspace", "[, ]", "| text Enter", "w condition", "F"}) {
    EXPECT_NE(usage.find(key), std::string::npos) << key;
  }
  // rfind from position 0 matches only a prefix.
  EXPECT_EQ(VersionText().rfind("tabla ", 0), 0u);
}

}  // namespace
}  // namespace clientes::tabla

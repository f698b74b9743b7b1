/*
 * Decides whether an internal switch is on, looking first at the program's arguments and then at
 * one environment variable. The arguments sit in a process-wide list with a flag saying whether it
 * has been filled; SetProgramArguments fills it, or the first reader does so from the kernel's
 * copy. The environment is read afresh whenever the arguments do not settle the question.
 */
#include "errors/switches.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace clientes {

namespace {

std::vector<std::string>& StoredArguments() {
  static std::vector<std::string> arguments;
  return arguments;
}

// Kept apart from the list because an empty list is a valid result and must not cause another
// read.
bool& ArgumentsGiven() {
  static bool given = false;
  return given;
}

// The command line the kernel keeps for this process: NUL-separated arguments.
std::vector<std::string> ProcessCommandLine() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  size_t start = 0;
  // For "prog\0//INFO\0" the ends are found at 4 and 11, and start then reaches the size 12, so
  // the final NUL adds no empty argument.
  while (start < all.size()) {
    size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    arguments.emplace_back(all, start, end - start);
    start = end + 1;
  }
  return arguments;
}

// 'text' starts with 'name', without regard to case.
bool StartsWithName(std::string_view text, std::string_view name) {
  if (text.size() < name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    // The casts matter: std::toupper is undefined for negative char values.
    if (std::toupper(static_cast<unsigned char>(text[i])) !=
        std::toupper(static_cast<unsigned char>(name[i]))) {
      return false;
    }
  }
  return true;
}

std::string_view SwitchEnvironment() {
  for (const char* variable : {"TORNELT", "BRISVEL"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return value;
  }
  return {};
}

}  // namespace

void SetProgramArguments(int argc, const char* const* argv) {
  std::vector<std::string>& arguments = StoredArguments();
  arguments.clear();
  // A null entry ends the copy even when argc is larger.
  for (int i = 0; i < argc && argv[i]; ++i) arguments.emplace_back(argv[i]);
  ArgumentsGiven() = true;
}

const std::vector<std::string>& ProgramArguments() {
  if (!ArgumentsGiven()) {
    StoredArguments() = ProcessCommandLine();
    ArgumentsGiven() = true;
  }
  return StoredArguments();
}

std::string ProgramPath() {
  const std::vector<std::string>& arguments = ProgramArguments();
  return arguments.empty() ? std::string() : arguments.front();
}

bool SwitchOn(std::string_view name) {
  const std::vector<std::string>& arguments = ProgramArguments();
  // Starts at 1 because entry 0 is the program path.
  for (size_t i = 1; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    if (argument.starts_with("//") && StartsWithName(argument.substr(2), name)) return true;
  }
  const std::string_view items = SwitchEnvironment();
  constexpr std::string_view kSeparators = " ;,\t";
  size_t start = 0;
  while (start < items.size()) {
    size_t end = items.find_first_of(kSeparators, start);
    if (end == std::string_view::npos) end = items.size();
    std::string_view item = items.substr(start, end - start);
    if (item.starts_with("//")) item.remove_prefix(2);
    // Adjacent separators produce empty items, which are skipped. Only a leading "//" is removed,
    // so "a//noalert" does not match NOALERT.
    if (!item.empty() && StartsWithName(item, name)) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace clientes

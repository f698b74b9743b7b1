/*
 * Decides whether a named switch is on by looking first through the program's arguments and then
 * through one environment variable, with the same prefix comparison for both.
 */
#include "report/switches.h"

#include <cctype>
#include <cstdlib>

#include "core/program_arguments.h"

namespace clientes {

namespace {

// 'text' starts with 'name', without regard to case.
bool StartsWithName(std::string_view text, std::string_view name) {
  // Guards the loop below, which reads as many characters of the text as the name has.
  if (text.size() < name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(text[i])) !=
        std::toupper(static_cast<unsigned char>(name[i]))) {
      return false;
    }
  }
  return true;
}

// The view points into the environment itself, so it must not be kept across a change to the
// variable.
std::string_view SwitchEnvironment() {
  for (const char* variable : {"TORNELT", "BRISVEL"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return value;
  }
  return {};
}

}  // namespace

bool SwitchOn(std::string_view name) {
  const std::vector<std::string>& arguments = ProgramArguments();
  // Starts at 1 because argument 0 is the program's path.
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
    if (!item.empty() && StartsWithName(item, name)) return true;
    // Steps over the separator: "info,//NoAlert" has its comma at 4, so the next item starts at 5.
    start = end + 1;
  }
  return false;
}

}  // namespace clientes

/*
 * Keeps one process-wide list of arguments, filled by the caller or, when read before that, from
 * the kernel's copy. The flag marks the list as settled, so even an empty command line is not read
 * again until a state reset.
 */
#include "core/program_arguments.h"

#include <fstream>
#include <iterator>

#include "core/process_state.h"

namespace clientes {

namespace {

struct Arguments {
  std::vector<std::string> arguments;
  bool given = false;
};

// The command line the kernel keeps for this process: NUL-separated arguments.
std::vector<std::string> ProcessCommandLine() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\0', start);
    // A last argument without its NUL is kept whole; start then passes the size and ends the loop.
    if (end == std::string::npos) end = all.size();
    arguments.emplace_back(all, start, end - start);
    start = end + 1;
  }
  return arguments;
}

}  // namespace

void SetProgramArguments(int argc, const char* const* argv) {
  Arguments& stored = ProcessWide<Arguments>();
  stored.arguments.clear();
  for (int i = 0; i < argc && argv[i]; ++i) stored.arguments.emplace_back(argv[i]);
  stored.given = true;
}

// The reference is to the stored list itself, so a later SetProgramArguments or reset changes what
// it shows.
const std::vector<std::string>& ProgramArguments() {
  Arguments& stored = ProcessWide<Arguments>();
  if (!stored.given) {
    stored.arguments = ProcessCommandLine();
    stored.given = true;
  }
  return stored.arguments;
}

std::string ProgramPath() {
  const std::vector<std::string>& arguments = ProgramArguments();
  return arguments.empty() ? std::string() : arguments.front();
}

}  // namespace clientes

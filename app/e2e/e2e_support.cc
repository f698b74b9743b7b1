/*
 * Prepares a temporary directory with its database, points the session options at it, and reads
 * back and searches the files a run leaves.
 */
#include "app/e2e/e2e_support.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>

namespace clientes::e2e {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "clientes-e2e-XXXXXX").string();
  if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TempDir::~TempDir() {
  // With an error code, a failed removal is ignored rather than thrown out of the destructor.
  std::error_code ignored;
  if (!path_.empty()) fs::remove_all(path_, ignored);
}

TmuxOptions ClientesIn(const fs::path& directory) {
  TmuxOptions options;
  options.program = CLIENTES_BINARY;
  options.directory = directory;
  return options;
}

void WriteTaller(const fs::path& directory, const FixtureTable& table) {
  std::string error;
  ASSERT_TRUE(WriteClientes(directory / "taller.mdb", table, &error)) << error;
}

std::optional<std::string> ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  // A file that cannot be opened gives nullopt, an empty one an empty string.
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

int CountOf(const std::string& haystack, const std::string& text) {
  int count = 0;
  // Advancing by one character counts overlapping matches: "aa" is found twice in "aaa".
  for (size_t at = haystack.find(text); at != std::string::npos; at = haystack.find(text, at + 1)) {
    ++count;
  }
  return count;
}

}  // namespace clientes::e2e

// What tabla checks before it takes the screen: that FILE is a database it can read and,
// when a TABLE is given, that the file has it. The data-access engine is asked directly
// (platform/ado/open_database.h), so the answer is the one the browse would meet, in one line.
#ifndef CLIENTES_TABLA_FILE_CHECK_H_
#define CLIENTES_TABLA_FILE_CHECK_H_

#include <filesystem>
#include <optional>
#include <string>

namespace clientes::tabla {

struct CheckedFile {
  std::filesystem::path path;        // absolute
  std::optional<std::string> table;  // as the file names it (matched without regard to case)
  std::string refusal;               // empty when the file and the table are there
};

CheckedFile CheckFile(const std::string& file, const std::optional<std::string>& table);

}  // namespace clientes::tabla

#endif  // CLIENTES_TABLA_FILE_CHECK_H_

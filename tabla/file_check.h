// What tabla checks before it takes the screen: that FILE is a database it can read (or that
// SERVER, a PostgreSQL server's name, answers and lets the user in) and, when a TABLE is
// given, that it has it and lets the user read it. The data-access engine is asked directly
// (platform/ado/open_database.h), so the answer is the one the browse would meet, in one line.
#ifndef CLIENTES_TABLA_FILE_CHECK_H_
#define CLIENTES_TABLA_FILE_CHECK_H_

#include <optional>
#include <string>

namespace clientes::tabla {

struct CheckedFile {
  std::string source;                // the file's absolute path, or the server's name
  std::optional<std::string> table;  // as the file names it (matched without regard to case)
  std::string refusal;               // empty when the file and the table are there
};

CheckedFile CheckFile(const std::string& file, const std::optional<std::string>& table);

// The connection string tabla opens a checked source with: a file's path, or a server's name
// (platform/postgres/server_name.h), quoted so that any character may stand in it.
std::string ConnectionStringFor(const std::string& source);

}  // namespace clientes::tabla

#endif  // CLIENTES_TABLA_FILE_CHECK_H_

/*
 * Chooses the engine for a database by the first bytes of the file, whatever its name or
 * extension. OpenDatabase passes the path through ReadHeader and FormatOf, and an engine gets it
 * only once its format is known, so a missing or foreign file is refused before that. A server
 * database skips these steps and goes straight to PostgreSQL with the parameters of its connection
 * string.
 */
#include "platform/ado/open_database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/access/access_engine.h"
#include "platform/data/connection_string.h"
#include "platform/data/data_error.h"
#include "platform/postgres/postgres_engine.h"
#include "platform/postgres/server_name.h"
#include "platform/sqlite/sqlite_engine.h"

namespace clientes {
namespace {

enum class FileFormat { kSqlite, kAccess, kUnknown };

// Enough of the start of a file to tell the formats apart.
constexpr size_t kHeaderBytes = 32;

// The signatures contain NUL bytes, so their lengths are given; a plain literal would end at the
// first NUL. A header too short for a signature is kUnknown.
FileFormat FormatOf(std::string_view header) {
  if (header.starts_with(std::string_view("SQLite format 3\0", 16))) return FileFormat::kSqlite;
  // An Access file's first page starts with 00 01 00 00 and the engine's signature.
  if (header.size() >= 20 && header.substr(0, 4) == std::string_view("\0\1\0\0", 4) &&
      (header.substr(4, 16) == std::string_view("Standard Jet DB\0", 16) ||
       header.substr(4, 16) == std::string_view("Standard ACE DB\0", 16))) {
    return FileFormat::kAccess;
  }
  return FileFormat::kUnknown;
}

// Reads the start of the file; throws DataError when it is missing or unreadable.
std::string ReadHeader(const std::filesystem::path& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    // ENOTDIR means that a part of the path is a file, so nothing can exist below it either.
    if (errno == ENOENT || errno == ENOTDIR) {
      throw DataError("The database file " + Quoted(path.string()) + " does not exist.");
    }
    throw DataError("The database file " + Quoted(path.string()) + " cannot be reached (" +
                    std::strerror(errno) + ").");
  }
  // Checked before opening, because opening a named pipe for reading would wait for a writer. stat
  // follows links, so a link to a regular file passes.
  if (!S_ISREG(info.st_mode)) {
    throw DataError("The database file " + Quoted(path.string()) + " is not a file.");
  }
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    throw DataError("The database file " + Quoted(path.string()) + " cannot be read (" +
                    std::strerror(errno) + ").");
  }
  std::array<char, kHeaderBytes> header;
  const ssize_t n = pread(fd, header.data(), header.size(), 0);
  // Kept before close, which may overwrite errno.
  const int read_errno = errno;
  close(fd);
  if (n < 0) {
    throw DataError("The database file " + Quoted(path.string()) + " cannot be read (" +
                    std::strerror(read_errno) + ").");
  }
  if (n == 0)
    throw DataError("The file " + Quoted(path.string()) + " is empty; it is not a database.");
  // Built with its length, since the header holds NUL bytes; a file under 32 bytes gives a shorter
  // string.
  return std::string(header.data(), static_cast<size_t>(n));
}

}  // namespace

std::unique_ptr<Database> OpenDatabase(const std::filesystem::path& path) {
  switch (FormatOf(ReadHeader(path))) {
    case FileFormat::kSqlite:
      return OpenSqliteDatabase(path);
    case FileFormat::kAccess:
      return OpenAccessDatabase(path);
    case FileFormat::kUnknown:
      break;
  }
  throw DataError("The file " + Quoted(path.string()) + " is not a database of a known format.");
}

std::unique_ptr<Database> OpenServerDatabase(const ConnectionString& connection) {
  return OpenPostgresDatabase(ParametersOf(connection));
}

}  // namespace clientes

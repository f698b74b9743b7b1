// Opens a database file with the engine its content calls for: SQLite 3 (sqlite_engine.h),
// or Access Jet 3, Jet 4 or ACE (access_engine.h); anything else is refused. A database on a
// server is opened by the connection string that names it: PostgreSQL
// (platform/postgres/postgres_engine.h). What the engines give is the interface of database.h.
#ifndef CLIENTES_PLATFORM_ADO_OPEN_DATABASE_H_
#define CLIENTES_PLATFORM_ADO_OPEN_DATABASE_H_

#include <filesystem>
#include <memory>

#include "platform/data/database.h"

namespace clientes {

// Opens the database file at path (absolute). Throws DataError when the file does not exist
// (it is never created), is not a database of a known format, is locked or damaged.
std::unique_ptr<Database> OpenDatabase(const std::filesystem::path& path);

class ConnectionString;

// Opens the database on a server that a connection string of a server's provider names
// (IsPostgresProvider). Throws DataError when the server cannot be reached, refuses the
// sign-in, or has no such database.
std::unique_ptr<Database> OpenServerDatabase(const ConnectionString& connection);

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_ADO_OPEN_DATABASE_H_

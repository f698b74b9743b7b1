// Opens a database file with the engine its content calls for: SQLite 3 (sqlite_engine.h),
// or Access Jet 3, Jet 4 or ACE (access_engine.h); anything else is refused. A database on a
// server is opened by the connection string that names it: PostgreSQL
// (platform/postgres/postgres_engine.h). What the engines give is the interface of database.h.
#ifndef CLIENTES_PLATFORM_ADO_OPEN_DATABASE_H_
#define CLIENTES_PLATFORM_ADO_OPEN_DATABASE_H_

#include <filesystem>
#include <memory>

#include "platform/data/database.h"
#include "platform/data/server_engine.h"

namespace clientes {

// Opens the database file at path (absolute). Throws DataError when the file does not exist
// (it is never created), is not a database of a known format, is locked or damaged.
std::unique_ptr<Database> OpenDatabase(const std::filesystem::path& path);

// The engine that opens databases on a server from now on (RegisterDataAccessClasses hands
// it over, with the classes it registers, for the whole process).
void UseServerEngine(ServerEngine engine);

// Opens the database on a server that a connection string of a server's provider names
// (IsPostgresProvider), through the engine in use. Throws DataError when there is none, or
// the server cannot be reached, refuses the sign-in, or has no such database.
std::unique_ptr<Database> OpenServerDatabase(const ConnectionString& connection);

// The connection string of a server as an open connection shows it: without its password.
std::string ShownServerConnectionString(const ConnectionString& connection);

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_ADO_OPEN_DATABASE_H_

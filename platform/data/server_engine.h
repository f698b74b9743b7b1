// The engine of databases on a server, as a program that reaches servers hands it to the
// data-access objects (the PostgreSQL engine's, platform/postgres). A program whose databases
// are files (clientes) links none, and with it none of a server's client libraries.
#ifndef CLIENTES_PLATFORM_DATA_SERVER_ENGINE_H_
#define CLIENTES_PLATFORM_DATA_SERVER_ENGINE_H_

#include <functional>
#include <memory>
#include <string>

namespace clientes {

class ConnectionString;
class Database;

struct ServerEngine {
  // Opens the database a connection string of a server's provider names. Throws DataError
  // when the server cannot be reached, refuses the sign-in, or has no such database.
  std::function<std::unique_ptr<Database>(const ConnectionString&)> open;
  // The connection string as an open connection shows it: without its password.
  std::function<std::string(const ConnectionString&)> shown;
};

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_DATA_SERVER_ENGINE_H_

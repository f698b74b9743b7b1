// The PostgreSQL engine as the data-access objects take it (RegisterDataAccessClasses): a
// program that reaches servers hands it over; clientes, whose database is a file, does not.
#ifndef CLIENTES_PLATFORM_POSTGRES_POSTGRES_SERVER_ENGINE_H_
#define CLIENTES_PLATFORM_POSTGRES_POSTGRES_SERVER_ENGINE_H_

#include "platform/data/server_engine.h"

namespace clientes {

// A connection string of the PostgreSQL provider opened (postgres_engine.h), and shown
// without its password (server_name.h).
ServerEngine PostgresServerEngine();

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_POSTGRES_POSTGRES_SERVER_ENGINE_H_

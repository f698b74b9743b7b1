// The PostgreSQL engine: a database on a server (or anything that speaks its protocol: a
// read replica, a distributed engine built on it), reached through libpq and read only.
//
// "SELECT * FROM table" is read by the table's primary key, or by its rows' physical place
// when it has none; a view and any other query in its own order (postgres_results.h).
// Tables lists the tables, views and materialized views of every schema the user may read,
// the server's own schemas left out, each by its bare name where that is in the search path
// and unique, else with its schema ("sales.orders", quoted where SQL needs it), and with the
// planner's estimate of its rows. Nothing is counted or read to its end before it is asked
// for, and nothing is held on the server between reads (postgres_session.h).
#ifndef CLIENTES_PLATFORM_POSTGRES_POSTGRES_ENGINE_H_
#define CLIENTES_PLATFORM_POSTGRES_POSTGRES_ENGINE_H_

#include <memory>

#include "platform/data/database.h"
#include "platform/postgres/server_name.h"

namespace clientes {

// Connects to the server `parameters` name. Throws DataError when it cannot be reached,
// refuses the sign-in, or has no such database.
std::unique_ptr<Database> OpenPostgresDatabase(ServerParameters parameters);

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_POSTGRES_POSTGRES_ENGINE_H_

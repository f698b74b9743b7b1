// Opens a database file with the engine its content calls for: SQLite 3 (sqlite_engine.h),
// or Access Jet 3, Jet 4 or ACE (access_engine.h); anything else is refused. What the
// engines give is the interface of database.h.
#ifndef CLIENTES_PLATFORM_ADO_OPEN_DATABASE_H_
#define CLIENTES_PLATFORM_ADO_OPEN_DATABASE_H_

#include <filesystem>
#include <memory>

#include "platform/data/database.h"
#include "platform/data/stop_check.h"

namespace clientes {

// Opens the database file at path (absolute), whose long operations ask `stop`. Throws
// DataError when the file does not exist (it is never created), is not a database of a known
// format, is locked or damaged.
std::unique_ptr<Database> OpenDatabase(const std::filesystem::path& path, StopCheck stop = {});

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_ADO_OPEN_DATABASE_H_

// The Access engine: Jet 3, Jet 4 and ACE files (.mdb, .accdb), read-only through libmdb.
//
// libmdb is not safe on damaged files (it can crash or loop), so every read runs in a child
// process (fork) that sends its results over a pipe; the program waits at most a few seconds
// for it, kills it when the time is up, and throws away what it printed. Opening reads the
// catalogue of user tables; a query reads the whole table into memory, so any row then costs
// the same. The only query understood is "SELECT * FROM table" (or [table name]) naming a
// table of the catalogue: no query text ever reaches libmdb's SQL engine.
#ifndef CLIENTES_PLATFORM_ADO_ACCESS_ENGINE_H_
#define CLIENTES_PLATFORM_ADO_ACCESS_ENGINE_H_

#include <filesystem>
#include <memory>

#include "platform/ado/database.h"
#include "platform/ado/reader_process.h"

namespace clientes {

// Opens an Access file and reads its table list. Throws DataError when the file is damaged,
// the reader fails or the time limit passes.
std::unique_ptr<Database> OpenAccessDatabase(const std::filesystem::path& path,
                                             const ReaderLimits& limits = {});

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_ADO_ACCESS_ENGINE_H_

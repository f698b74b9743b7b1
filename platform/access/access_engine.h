// The Access engine: Jet 3, Jet 4 and ACE files (.mdb, .accdb), read-only through libmdb.
//
// libmdb is not safe on damaged files (it can crash or loop), so the file is read by a reader
// process of its own (access_reader.h), started when the file is opened and alive for as long
// as the database or any of its result sets is. Opening reads the catalogue of user tables;
// a query opens its table (its columns) and reads no record; the record set's reads are
// requests for the records next to a record's key (its data page and row number), a batch at
// a time, so nothing but a count reads the whole table. The only query understood is
// "SELECT * FROM table" (or [table name]) naming a table of the catalogue: no query text
// ever reaches libmdb's SQL engine.
#ifndef CLIENTES_PLATFORM_ACCESS_ACCESS_ENGINE_H_
#define CLIENTES_PLATFORM_ACCESS_ACCESS_ENGINE_H_

#include <filesystem>
#include <memory>

#include "platform/data/database.h"

namespace clientes {

// Opens an Access file and reads its table list. Throws DataError when the file is damaged,
// the reader fails or the time limit passes.
std::unique_ptr<Database> OpenAccessDatabase(const std::filesystem::path& path);

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_ACCESS_ACCESS_ENGINE_H_

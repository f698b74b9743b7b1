// The SQLite 3 engine: database files in SQLite's own format, opened for reading only and
// never changed (sqlite_file.h: journals, write-ahead logs, locks and time limits).
//
// Every result is read a window at a time, in the shape the query has:
//   - "SELECT * FROM table" on a table with row ids (with gaps or without) is read by row id,
//     on a WITHOUT ROWID table by its primary key, and on a plain view over one table by
//     that table's key as the view shows it (sqlite_keyed_result.h): any record costs the
//     same at any size;
//   - any other query is read in its own order by ordinal, running it again for each batch
//     (sqlite_streamed_result.h): the first records come at once, later ones cost what
//     passing over the records before them costs.
// Every result can be reshaped: filtered, sorted, grouped (sqlite_reshape.h).
// Nothing is counted or read to its end before it is asked for. Values are typed by each
// column's declared type, or by the stored value where none is declared (sqlite_values.h).
#ifndef CLIENTES_PLATFORM_SQLITE_SQLITE_ENGINE_H_
#define CLIENTES_PLATFORM_SQLITE_SQLITE_ENGINE_H_

#include <filesystem>
#include <memory>

#include "platform/data/database.h"

namespace clientes {

// Opens an existing SQLite file for reading and checks that its schema can be read. Throws
// DataError when it is locked, damaged, not an SQLite database or has an unfinished
// transaction, or when a copy it needs cannot be made.
std::unique_ptr<Database> OpenSqliteDatabase(const std::filesystem::path& path);

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_SQLITE_SQLITE_ENGINE_H_

// The SQLite 3 engine: database files in SQLite's own format, opened for reading only and
// never changed. A file with an unfinished transaction in its journal (left by a writer that
// crashed) is refused, since reading it would mean rolling that transaction back. A file
// kept with a write-ahead log is read through its log while another program has it open,
// and otherwise from a private copy of the file and its log, so the folder is left as it
// was found and the last committed data is shown.
//
// "SELECT * FROM table" on an ordinary table is answered as a keyset: the row ids are read
// once, in row-id order, and each row is fetched by its id when it is read, so any row costs
// the same and memory stays small however long the table is (when the ids are one unbroken
// run, not even they are held). Once a field turns out very large, fields are read one at a
// time, and a caller that wants only the start of long values gets only that start read. Any other
// query goes to SQLite as written and its rows are held in memory. Values are typed by each
// column's declared type, or by the stored value where none is declared. A file that another
// process holds locked fails after a wait of about one second; an operation that runs past a few
// seconds (a damaged or hostile file, an endless recursive view) is interrupted with an error, and
// the views and triggers of the file may not call functions with side effects.
#ifndef CLIENTES_PLATFORM_ADO_SQLITE_ENGINE_H_
#define CLIENTES_PLATFORM_ADO_SQLITE_ENGINE_H_

#include <filesystem>
#include <memory>

#include "platform/ado/database.h"

namespace clientes {

// Opens an existing SQLite file for reading and checks that its schema can be read. Throws
// DataError when it is locked, damaged, not an SQLite database or has an unfinished
// transaction, or when a copy it needs cannot be made.
std::unique_ptr<Database> OpenSqliteDatabase(const std::filesystem::path& path);

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_ADO_SQLITE_ENGINE_H_

// The SQLite results that have no key to read by: any query other than "SELECT *" on a table
// or a plain view (a view that joins, groups or sorts, any SELECT with a WHERE clause, a
// PRAGMA), read in the query's own order.
//
// A row's key is its ordinal. Rows are read by running the query again for each batch,
// wrapped as "SELECT * FROM (query) LIMIT n OFFSET k" (SQLite passes over the first k rows
// without computing their columns), or, for a statement that cannot be wrapped, by stepping
// over them; the first rows come at once, and nothing is held between reads. The count is
// "SELECT count(*) FROM (query)" (or a step through every row), and the last rows need it. A
// change by another program shows at the next read; a row that comes or goes before a place
// moves the rows after it by one.
#ifndef CLIENTES_PLATFORM_SQLITE_SQLITE_STREAMED_RESULT_H_
#define CLIENTES_PLATFORM_SQLITE_SQLITE_STREAMED_RESULT_H_

#include <memory>
#include <string_view>

#include "platform/data/database.h"
#include "platform/sqlite/sqlite_file.h"

namespace clientes {

// The result of `query`, one read-only statement that `statement` is prepared from. Throws
// DataError when the file cannot be read.
std::unique_ptr<ResultSet> OpenStreamedResult(std::shared_ptr<SqliteFile> file,
                                              std::string_view query, Statement statement);

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_SQLITE_SQLITE_STREAMED_RESULT_H_

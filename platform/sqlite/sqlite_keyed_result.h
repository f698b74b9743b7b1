// The SQLite results that are read by a key: "SELECT * FROM table" on a table with row ids
// (with gaps or without) by its row id, on a WITHOUT ROWID table by its primary key (all its
// columns, compared as one row value), and on a plain view over one table by that table's key
// as the view shows it.
//
// The rows after a key are "WHERE key > ? ORDER BY key LIMIT n", those before it the same
// the other way, the first and last rows "ORDER BY key [DESC] LIMIT n": every read finds its
// first row through the key's b-tree, so it costs the same at any place in any size of table,
// and nothing is counted or held. Keys are the key columns' stored values. A source is only
// read this way when SQLite's plan for each of these reads is a walk of the key's b-tree (no
// sort, no other table); otherwise OpenKeyedResult declines it.
//
// Once a field of a table with row ids turns out very large (kLongValueBytes), the rows read
// after it no longer bring that column's text or bytes with them: as much of each value as a
// row holds is read alone through SQLite's incremental I/O, so the start of a field of
// megabytes costs what a short field costs.
//
// A keyed result reshapes (sqlite_reshape.h) as any SQLite result does; one with a filter is
// itself reshaped, and is not reshaped again.
#ifndef CLIENTES_PLATFORM_SQLITE_SQLITE_KEYED_RESULT_H_
#define CLIENTES_PLATFORM_SQLITE_SQLITE_KEYED_RESULT_H_

#include <memory>
#include <string>
#include <vector>

#include "platform/data/database.h"
#include "platform/sqlite/sqlite_file.h"
#include "platform/sqlite/sqlite_shape_sql.h"

namespace clientes {

struct KeyedSource {
  std::string from;              // the table or view, as SQL names it
  std::vector<std::string> key;  // its key's columns in order, as SQL names them in `from`
  bool descending = false;       // the key's b-tree runs from the greatest key to the least
  // The columns of "SELECT *", as SQL names them in `from`; empty when they cannot be named
  // apart (a view whose column names repeat), and "*" is read.
  std::vector<std::string> columns;
  // A table with row ids whose fields may be read alone by incremental I/O, when the key is
  // its row id (empty: none), and, by column, the column's name in that table.
  std::string blob_table;
  std::vector<std::string> blob_columns;
  // Only the rows that meet these conditions (over `columns`), read by the key as the others
  // are (then a read need not walk the key's b-tree alone: it may search an index of the
  // conditions' columns).
  SqlConditions filter;
};

// The result of "SELECT *" on `source`, whose columns are `columns`; nullptr when SQLite
// would not read it by the key's b-tree (a source without a filter). Throws DataError when
// the file cannot be read.
std::unique_ptr<ResultSet> OpenKeyedResult(std::shared_ptr<SqliteFile> file, KeyedSource source,
                                           std::vector<ColumnInfo> columns);

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_SQLITE_SQLITE_KEYED_RESULT_H_

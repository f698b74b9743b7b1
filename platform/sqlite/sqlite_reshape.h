// Reshaping an SQLite result (ResultSet::Reshape): the filter, order or grouping of the rows
// of a table, a view or a query, read in the way that costs least.
//
//   - a filter alone, on a source with a key: the source read by its key, only the rows that
//     meet the conditions (the keyed result makes that itself: sqlite_keyed_result.h);
//   - a sort by one column that an index gives in order: read through the index
//     (sqlite_index_ordered_result.h);
//   - any other sort, a grouping, and a filter of a query without a key: computed once into
//     a temporary table (sqlite_computed_result.h).
//
// The user's text goes to SQLite as a parameter (a text to find, a value to equal); a
// condition in SQL is the user's own query, checked to be one condition without parameters
// and run as it stands, within the read-only connection.
#ifndef CLIENTES_PLATFORM_SQLITE_SQLITE_RESHAPE_H_
#define CLIENTES_PLATFORM_SQLITE_SQLITE_RESHAPE_H_

#include <memory>
#include <string>
#include <vector>

#include "platform/data/database.h"
#include "platform/sqlite/sqlite_file.h"

namespace clientes {

// The rows a reshape reads: a table or view with its key, or a query in parentheses with no
// key, each of its columns as SQL names it (empty when they cannot be named apart).
struct ReshapeSource {
  std::string from;
  std::vector<std::string> key;
  std::vector<std::string> columns;
};

// Throws DataError for a condition in SQL that is not one condition SQLite takes on `from`
// without parameters (with SQLite's reason), and when the file cannot be read.
void CheckConditions(const SqliteFile& file, const std::string& from,
                     const std::vector<RowCondition>& conditions);

// The rows of `source` as `shape` says; their columns are `columns`. Throws DataError when
// the source's columns cannot be named apart, for a condition SQLite does not take, and when
// the file cannot be read; DataStopped when the user stopped computing it.
std::unique_ptr<ResultSet> ReshapeSqliteResult(const std::shared_ptr<SqliteFile>& file,
                                               const ReshapeSource& source,
                                               const std::vector<ColumnInfo>& columns,
                                               const ResultShape& shape);

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_SQLITE_SQLITE_RESHAPE_H_

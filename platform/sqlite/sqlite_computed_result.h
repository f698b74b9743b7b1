// A reshaped SQLite result whose order SQLite must compute: a sort that no index gives, a
// grouping, a filter or a sort of a query that has no key.
//
// The order is computed once, into a temporary table of the rows' ordinals: its row id is
// the row's place, so from then on every read finds its first row through that table's
// b-tree and costs the same anywhere (the table holds a source row's key, a group, or, for a
// query without a key, the row itself). The table lives in a temporary database of a
// connection of this result's own (SqliteFile::OpenSibling), never in the file and never in
// the program's memory; it goes with the result.
//
// Where the order's terms tell every row apart (a source with a key, or a grouping), the
// rows are read at once on the file's own connection by their order's values
// (sqlite_shape_sql.h): each such read is one pass over the source with a bounded sort, as
// fast as "ORDER BY ... LIMIT n" itself. Once the first of them is read, the table is filled
// on another thread, and the reads switch to it when it is there. Otherwise (a query without a
// key) the table is filled before the result is made, and the user may stop that
// (DataStopped).
//
// A row's key is its ordinal followed by the values of its terms. The ordinals count from
// the first row in the order the table was filled. When another program changes the file, an
// order of a source with a key is computed again (the reads go by values meanwhile, which the
// keys held tell); a query's stays the one it was computed as.
#ifndef CLIENTES_PLATFORM_SQLITE_SQLITE_COMPUTED_RESULT_H_
#define CLIENTES_PLATFORM_SQLITE_SQLITE_COMPUTED_RESULT_H_

#include <memory>
#include <string>
#include <vector>

#include "platform/data/database.h"
#include "platform/sqlite/sqlite_file.h"
#include "platform/sqlite/sqlite_shape_sql.h"

namespace clientes {

// What a computed result reads. `relation` stands where the reads' FROM goes; the other
// expressions are in its terms. "{table}" in `table_relation` stands for the temporary
// table, whose columns are k1, k2, ... (one for each of `kept`).
struct ComputedPlan {
  std::string relation;
  std::string where;             // the filter's conditions over `relation` ("" for none)
  SqlConditions bound;           // the parameters of `relation` and `where`
  std::vector<OrderTerm> terms;  // tell every row apart; empty: rows are read by the table only
  std::vector<OrderTerm> build_order;     // how the table is filled (empty: in the source's order)
  std::vector<std::string> kept;          // what the table holds of a row
  std::vector<std::string> values;        // each column, over `relation`
  std::string table_relation;             // the table's rows (as "m") and what they name
  std::vector<std::string> table_terms;   // each term, over `table_relation`
  std::vector<std::string> table_values;  // each column, over `table_relation`
  std::vector<ColumnInfo> columns;
};

// Throws DataError when the source cannot be read, and DataStopped when the user stopped a
// table filled before the result is made.
std::unique_ptr<ResultSet> OpenComputedResult(std::shared_ptr<SqliteFile> file, ComputedPlan plan);

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_SQLITE_SQLITE_COMPUTED_RESULT_H_

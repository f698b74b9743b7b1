// A reshaped SQLite result sorted by one column whose order an index of its source gives
// (or the source's own key): read as fast as the source itself, at any place.
//
// The rows go by the column, then by the source's key in the column's direction, which is
// how the index holds them. A read next to a row finds its first row through the index by
// the row's value and key, in up to three parts that each begin with a search of the index:
// the rest of the rows of the same value (by the key), then the values beyond it, then,
// going down, the nulls, which come last that way (and first going up, where they are the
// first part of a read from the start). So a read costs the same at the start, the middle
// and the end, and passing over rows costs what it costs in the source. A row's key is the
// column's value and the source's key.
#ifndef CLIENTES_PLATFORM_SQLITE_SQLITE_INDEX_ORDERED_RESULT_H_
#define CLIENTES_PLATFORM_SQLITE_SQLITE_INDEX_ORDERED_RESULT_H_

#include <memory>
#include <string>
#include <vector>

#include "platform/data/database.h"
#include "platform/sqlite/sqlite_file.h"
#include "platform/sqlite/sqlite_shape_sql.h"

namespace clientes {

struct IndexOrderPlan {
  std::string relation;             // what the reads' FROM names
  std::string where;                // the filter's conditions over it ("" for none)
  SqlConditions bound;              // their parameters
  OrderTerm column;                 // the column sorted by
  std::vector<std::string> key;     // the source's key, over `relation`
  std::vector<std::string> values;  // each column, over `relation`
  std::vector<ColumnInfo> columns;
};

// The result, or nullptr when SQLite would not read it through an index in that order.
// Throws DataError when the file cannot be read.
std::unique_ptr<ResultSet> OpenIndexOrderedResult(std::shared_ptr<SqliteFile> file,
                                                  IndexOrderPlan plan);

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_SQLITE_SQLITE_INDEX_ORDERED_RESULT_H_

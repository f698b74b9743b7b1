// A result whose few rows the data source makes itself rather than reads from the file (the
// schema rowsets of a connection's OpenSchema): held whole, read by ordinal, never changed.
#ifndef CLIENTES_PLATFORM_DATA_LISTED_RESULT_H_
#define CLIENTES_PLATFORM_DATA_LISTED_RESULT_H_

#include <memory>
#include <vector>

#include "platform/data/database.h"

namespace clientes {

// REQUIRES: each row holds one value per column.
std::unique_ptr<ResultSet> MakeListedResult(std::vector<ColumnInfo> columns,
                                            std::vector<std::vector<FieldValue>> rows);

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_DATA_LISTED_RESULT_H_

// What a table shows, saved as CSV (platform/data/csv_export.h) to a file the user names
// (Ctrl+S).
#ifndef CLIENTES_TABLA_CSV_SAVE_H_
#define CLIENTES_TABLA_CSV_SAVE_H_

#include <string>
#include <vector>

#include "core/value.h"

namespace clientes::tabla {

// Asks on the status line for the name of a file, and, when one of that name exists,
// whether to replace it; then writes the records of `recordset` (its filter, in its order)
// with the fields `shown` (0-based, in the order shown: the hidden ones left out) through its
// SaveCsv, as an operation the user may stop. Answers the sentence for the status line
// (empty when the user gave no name).
std::string SaveShownAsCsv(const Value& recordset, const std::vector<int>& shown);

}  // namespace clientes::tabla

#endif  // CLIENTES_TABLA_CSV_SAVE_H_

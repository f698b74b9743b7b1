// The frequency sheet of a field (F on a table): each distinct value of the field among the
// records of the table's filter, with the number of records that hold it, its share of them
// and a bar of block characters as long as that number is against the greatest, the greatest
// number first and equal numbers by value. The engine counts (the record set's
// Frequencies) and the sheet reads its rows a window at a time, as a table is read.
//
// It is laid out as a table is: the headings at the top, the status line at the bottom (the
// table and field counted, "value n", "of N" once the last one has been seen, the records
// counted). Up, Down, PgUp, PgDn, Home and End (Ctrl+Home, Ctrl+End) move through the values;
// Enter goes back to the table to keep the records of the current value, Esc goes back, q
// ends.
#ifndef CLIENTES_TABLA_FREQUENCY_SHEET_H_
#define CLIENTES_TABLA_FREQUENCY_SHEET_H_

#include <cstdint>
#include <string>

#include "core/value.h"

namespace clientes::tabla {

enum class SheetLeave { kBack, kKeepValue, kEnd };

// Browses `groups` (a record set of two fields: a value of the field `name` of ADO type
// `type`, declared `defined_size` long, and its count) of `total` records in all, under the
// title of `table`. With kKeepValue the groups' current record is on the value chosen.
SheetLeave BrowseFrequencies(const Value& groups, const std::string& table, const std::string& name,
                             int type, int64_t defined_size, int64_t total);

// The bar of `count` against `largest` in `width` cells, of whole and partial blocks; at
// least a sliver for any count above 0.
std::string FrequencyBar(int64_t count, int64_t largest, int width);

}  // namespace clientes::tabla

#endif  // CLIENTES_TABLA_FREQUENCY_SHEET_H_

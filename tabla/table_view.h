// The browse of one table or view: every field a column headed by its name (as wide as
// column_widths.h says), the first one frozen, a heading separator and column separators,
// and a status line at the bottom (the table's name, "record n" and "of N" once the number
// is known, the current field's name and type). The browse fills the screen whatever its
// size, and follows it when it changes, the current record and field staying current and on
// screen. The keys are those of a table in key_table.h: they move, find the next record
// whose current field shows a text, show the whole value of the current field, change the
// width of a column, hide and show columns, freeze and unfreeze them; Esc leaves and q
// ends.
//
// The table is read through the automation objects on `connection`, a window at a time;
// the search is the record set's Find, answered by the engine. Esc or Ctrl+C stops a long
// move, count or search, on a file or on a server (waiting.h). Failures are the table's faults
// (table_fault.h).
#ifndef CLIENTES_TABLA_TABLE_VIEW_H_
#define CLIENTES_TABLA_TABLE_VIEW_H_

#include <optional>
#include <string>

#include "core/value.h"

namespace clientes::tabla {

enum class Leave { kBack, kEnd, kNotOpened };

// Browses `table` until Esc (kBack) or q (kEnd). `known_count`, when given, is the table's
// number of records, as the list of tables counted it. A table that cannot be opened or
// shown is a fault in a box, and kNotOpened; a fault while it is browsed is a box too, and
// the table stays at the record the user was on (kBack when it cannot be shown any more).
Leave BrowseTable(const Value& connection, const std::string& table,
                  std::optional<int64_t> known_count);

// "SELECT * FROM" the table, its name quoted for every engine.
std::string WholeTableQueryOf(const std::string& table);

// A record set opened read-only on `query` over `connection`.
Value ReadOnlyRecordset(const Value& connection, const std::string& query);

}  // namespace clientes::tabla

#endif  // CLIENTES_TABLA_TABLE_VIEW_H_

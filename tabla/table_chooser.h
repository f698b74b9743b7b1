// The list of a file's tables and views: a browse of the connection's schema (OpenSchema,
// adSchemaTables), with each one's name, kind, number of fields and number of records where
// the file states it (Access does; an SQLite table is counted when the user presses c, so a
// file of any size opens at once; a server's table shows the server's estimate, "~1.2M",
// until it is counted). The keys are those of the list in key_table.h: they move, Enter opens
// the table (table_view.h), c counts its records (Esc or Ctrl+C stops a long count,
// waiting.h), Esc or q ends. A name longer than its column is shown cut with a mark, and opened
// and counted whole; a view that cannot be run shows "cannot run" for its count, and the bottom
// line says why while it is current. A table that cannot be opened or counted is a fault in a
// box (table_fault.h), and the list stays as it was; a count or an opening whose wait the user
// stopped says so on the bottom line.
#ifndef CLIENTES_TABLA_TABLE_CHOOSER_H_
#define CLIENTES_TABLA_TABLE_CHOOSER_H_

#include <cstdint>
#include <optional>
#include <string>

#include "core/value.h"

namespace clientes::tabla {

// Shows the list of `connection`'s tables (titled with `file`) until the user ends.
void ChooseTables(const Value& connection, const std::string& file);

// The number of records the file states for `table` (Access files do), read from the list
// of tables; none where it states none.
std::optional<int64_t> StatedRecords(const Value& connection, const std::string& table);

}  // namespace clientes::tabla

#endif  // CLIENTES_TABLA_TABLE_CHOOSER_H_

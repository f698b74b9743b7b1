// The browse of one table or view: every field a column headed by its name, the first one
// frozen, a heading separator and column separators, and a status line at the bottom (the
// table's name, "record n" and "of N" once the number is known, the current field's name and
// type). The keys are those of clientes plus Home/End (first / last field), Ctrl+Left and
// Ctrl+Right (a screen of fields), "/" to find the next record whose current field shows a
// text, "n" and "N" to find it again forward or backward, Enter for the whole value of the
// current field, a click to move to a cell, Esc to leave and q to end.
//
// The table is read through the automation objects on `connection`, a window at a time;
// the search is the record set's Find, answered by the engine. Esc stops a search, and the
// count Ctrl+End makes first, while the engine waits on a server (stop_on_esc.h). Failures go
// to the error handler as in clientes.
#ifndef CLIENTES_TABLA_TABLE_VIEW_H_
#define CLIENTES_TABLA_TABLE_VIEW_H_

#include <optional>
#include <string>

#include "core/value.h"

namespace clientes::tabla {

enum class Leave { kBack, kEnd };

// Browses `table` until Esc (kBack) or q (kEnd). `known_count`, when given, is the table's
// number of records, as the list of tables counted it.
Leave BrowseTable(const Value& connection, const std::string& table,
                  std::optional<int64_t> known_count);

// "SELECT * FROM" the table, its name quoted for every engine.
std::string WholeTableQueryOf(const std::string& table);

// A record set opened read-only on `query` over `connection`.
Value ReadOnlyRecordset(const Value& connection, const std::string& query);

}  // namespace clientes::tabla

#endif  // CLIENTES_TABLA_TABLE_VIEW_H_

// The list of a file's tables and views: a browse of the connection's schema (OpenSchema,
// adSchemaTables), with each one's name, kind, number of fields and number of records where
// the file states it (Access does; an SQLite table is counted when the user presses c, so a
// file of any size opens at once; a server's table shows the server's estimate, "~1.2M",
// until it is counted). Up, Down, PgUp, PgDn, Home and End move, Enter opens the table
// (table_view.h), c counts its records (Esc stops a long count), Esc or q ends.
#ifndef CLIENTES_TABLA_TABLE_CHOOSER_H_
#define CLIENTES_TABLA_TABLE_CHOOSER_H_

#include <string>

#include "core/value.h"

namespace clientes::tabla {

// Shows the list of `connection`'s tables (titled with `file`) until the user ends.
void ChooseTables(const Value& connection, const std::string& file);

}  // namespace clientes::tabla

#endif  // CLIENTES_TABLA_TABLE_CHOOSER_H_

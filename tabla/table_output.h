// What tabla writes on the standard output without taking the terminal: a whole table as
// CSV (tabla --csv, platform/data/csv_export.h) and the names of a file's tables (tabla
// --list), of a file or of a server (file_check.h: the source it checked). The engine is
// asked directly (platform/ado/open_database.h), as the file check asks it.
#ifndef CLIENTES_TABLA_TABLE_OUTPUT_H_
#define CLIENTES_TABLA_TABLE_OUTPUT_H_

#include <string>

namespace clientes::tabla {

// tabla --csv SOURCE TABLE: every record of TABLE, a batch at a time, to the standard output.
// Answers the exit code: 0, or 1 after writing the failure's sentence to the error output.
int WriteTableAsCsv(const std::string& source, const std::string& table);

// tabla --list SOURCE: the names of the source's tables and views, one a line, in its order
// (a control character in a name as "?"). Answers the exit code as WriteTableAsCsv does.
int ListTables(const std::string& source);

}  // namespace clientes::tabla

#endif  // CLIENTES_TABLA_TABLE_OUTPUT_H_

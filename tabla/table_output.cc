/*
 * Opens a server or file source, then writes one table as CSV or the list of table names to
 * standard output, answering the exit code. Each entry point opens its own database through the
 * same helper. A DataError on the way becomes one line on the error output and code 1, while other
 * exceptions pass to the caller.
 */
#include "tabla/table_output.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "core/control_bytes.h"
#include "platform/ado/open_database.h"
#include "platform/data/connection_string.h"
#include "platform/data/csv_export.h"
#include "platform/data/data_error.h"
#include "platform/postgres/server_name.h"
#include "tabla/file_check.h"
#include "tabla/table_view.h"

namespace clientes::tabla {
namespace {

std::unique_ptr<Database> OpenSource(const std::string& source) {
  if (IsServerName(source)) {
    return OpenServerDatabase(ConnectionString::Parse(ConnectionStringFor(source)));
  }
  return OpenDatabase(source);
}

int Refuse(const DataError& failure) {
  const std::string line = "tabla: " + WithoutControlBytes(failure.what()) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  return 1;
}

}  // namespace

int WriteTableAsCsv(const std::string& source, const std::string& table) {
  try {
    const std::unique_ptr<Database> database = OpenSource(source);
    const std::unique_ptr<ResultSet> result = database->Query(WholeTableQueryOf(table));
    std::vector<size_t> columns;
    for (size_t i = 0; i < result->Columns().size(); ++i) columns.push_back(i);
    WriteCsv(*result, columns, STDOUT_FILENO);
    return 0;
  } catch (const DataError& failure) {
    return Refuse(failure);
  }
}

int ListTables(const std::string& source) {
  try {
    // The names are gathered before anything is written, so a DataError while listing leaves no
    // partial list.
    std::string names;
    for (const TableEntry& entry : OpenSource(source)->Tables()) {
      names += WithoutControlBytes(entry.name) + "\n";
    }
    if (std::fwrite(names.data(), 1, names.size(), stdout) != names.size()) return 1;
    // Buffered output may fail only when flushed, so the flush decides the code too.
    return std::fflush(stdout) == 0 ? 0 : 1;
  } catch (const DataError& failure) {
    return Refuse(failure);
  }
}

}  // namespace clientes::tabla

/*
 * Finds out whether a database, and optionally one table of it, can be used, and gives the reason
 * as text when it cannot. CheckFile hands a server's name to CheckServer, which runs a query on
 * the table; a file's path is made absolute, opened and its list of tables searched. On both ways
 * a DataError ends the check and its text becomes the refusal.
 */
#include "tabla/file_check.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/ado/open_database.h"
#include "platform/data/connection_string.h"
#include "platform/data/data_error.h"
#include "platform/postgres/server_name.h"
#include "tabla/table_view.h"

namespace clientes::tabla {
namespace {

bool SameName(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// A server, and a table on it, as the browse will meet them: the engine looks the table up by
// its own rules and tells whether the user may read it.
CheckedFile CheckServer(const std::string& server, const std::optional<std::string>& table) {
  CheckedFile checked{.source = server, .table = table, .refusal = ""};
  try {
    const std::unique_ptr<Database> database =
        OpenServerDatabase(ConnectionString::Parse(ConnectionStringFor(server)));
    // The result is dropped: what counts is whether the query throws.
    if (table) database->Query(WholeTableQueryOf(*table));
  } catch (const DataError& refused) {
    checked.refusal = refused.what();
  }
  return checked;
}

}  // namespace

std::string ConnectionStringFor(const std::string& source) {
  std::string quoted = "\"";
  // A quote inside the name is doubled and the return adds the closing one, so a"b ends up as
  // "a""b".
  for (char c : source) quoted += c == '"' ? "\"\"" : std::string(1, c);
  if (IsServerName(source)) return "Provider=PostgreSQL;Data Source=" + quoted + "\"";
  return "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=" + quoted + "\";Mode=Read";
}

CheckedFile CheckFile(const std::string& file, const std::optional<std::string>& table) {
  if (IsServerName(file)) return CheckServer(file, table);
  CheckedFile checked;
  std::error_code error;
  const std::filesystem::path path = std::filesystem::absolute(file, error).lexically_normal();
  if (error) {
    checked.refusal = "cannot find " + file + ": " + error.message();
    return checked;
  }
  checked.source = path.string();
  try {
    const std::unique_ptr<Database> database = OpenDatabase(path);
    // Without a table, opening the file was the whole check.
    if (!table) return checked;
    const std::vector<TableEntry> tables = database->Tables();
    // Points into `tables`, so the name must be copied out before that vector goes.
    const std::string* found = nullptr;
    for (const TableEntry& entry : tables) {
      if (entry.name == *table) found = &entry.name;
    }
    // An exact match wins over one that differs in case: with both "Orders" and "orders" in the
    // file, each can still be reached.
    for (const TableEntry& entry : tables) {
      if (found == nullptr && SameName(entry.name, *table)) found = &entry.name;
    }
    if (found == nullptr) {
      checked.refusal = "the file " + checked.source + " has no table or view named " + *table +
                        " (tabla FILE lists them)";
      return checked;
    }
    checked.table = *found;
  } catch (const DataError& refused) {
    checked.refusal = refused.what();
  }
  return checked;
}

}  // namespace clientes::tabla

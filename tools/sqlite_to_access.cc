#include "tools/sqlite_to_access.h"

#include <sqlite3.h>

#include <memory>
#include <system_error>
#include <vector>

#include "platform/data/data_error.h"
#include "platform/jet/access_writer.h"
#include "platform/sqlite/sqlite_values.h"

namespace clientes {
namespace {

constexpr int64_t kLongestText = 255;

struct DatabaseCloser {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

// The table's name as an SQL identifier.
std::string Identifier(const std::string& name) {
  std::string quoted = "\"";
  for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

JetColumn JetColumnFor(const ColumnInfo& column, const char* declared_type) {
  switch (column.kind) {
    case FieldKind::kBoolean:
      return {column.name, JetType::kBoolean};
    case FieldKind::kByte:
      return {column.name, JetType::kByte};
    case FieldKind::kInt16:
      return {column.name, JetType::kInteger};
    case FieldKind::kInt32:
      return {column.name, JetType::kLong};
    case FieldKind::kCurrency:
      return {column.name, JetType::kCurrency};
    case FieldKind::kDouble:
      return {column.name, JetType::kDouble};
    case FieldKind::kDate:
      return {column.name, JetType::kDateTime};
    case FieldKind::kText:
      if (column.defined_size <= kLongestText) {
        return {column.name, JetType::kText, static_cast<int>(column.defined_size)};
      }
      return {column.name, JetType::kMemo};
    case FieldKind::kMemo:
      return {column.name, JetType::kMemo};
    default:
      throw AccessWriteError(
          "The field " + Quoted(column.name) + " cannot be written to an Access file: " +
          (declared_type ? "its type " + Quoted(declared_type) + " has no Access field here"
                         : std::string("it has no declared type")) +
          ".");
  }
}

}  // namespace

void CopySqliteTableToAccess(const std::filesystem::path& source, const std::string& table,
                             const std::filesystem::path& target) {
  std::error_code ignored;
  if (std::filesystem::equivalent(source, target, ignored)) {
    throw AccessWriteError("The Access file cannot replace the SQLite database " +
                           Quoted(source.string()) + " it is copied from.");
  }
  sqlite3* opened = nullptr;
  const int status = sqlite3_open_v2(source.c_str(), &opened, SQLITE_OPEN_READONLY, nullptr);
  const std::unique_ptr<sqlite3, DatabaseCloser> db(opened);
  if (status != SQLITE_OK) {
    throw AccessWriteError("The SQLite database " + Quoted(source.string()) +
                           " cannot be opened: " + sqlite3_errstr(status) + ".");
  }
  const auto failure = [&] {
    return AccessWriteError("The table " + Quoted(table) + " of " + Quoted(source.string()) +
                            " cannot be read: " + sqlite3_errmsg(db.get()) + ".");
  };
  sqlite3_stmt* prepared = nullptr;
  const std::string query = "SELECT * FROM " + Identifier(table);
  if (sqlite3_prepare_v2(db.get(), query.c_str(), -1, &prepared, nullptr) != SQLITE_OK) {
    throw failure();
  }
  const std::unique_ptr<sqlite3_stmt, StatementFinalizer> statement(prepared);

  const int count = sqlite3_column_count(prepared);
  std::vector<ColumnInfo> columns;
  std::vector<JetColumn> jet_columns;
  for (int i = 0; i < count; ++i) {
    columns.push_back(DescribeSqliteColumn(prepared, i));
    jet_columns.push_back(JetColumnFor(columns.back(), sqlite3_column_decltype(prepared, i)));
  }

  try {
    AccessFileWriter writer(target, table, std::move(jet_columns));
    std::vector<FieldValue> values(columns.size());
    int step;
    while ((step = sqlite3_step(prepared)) == SQLITE_ROW) {
      for (int i = 0; i < count; ++i) values[i] = ReadSqliteValue(prepared, i, columns[i].kind);
      writer.Append(values);
    }
    if (step != SQLITE_DONE) throw failure();
    writer.Finish();
  } catch (const AccessWriteError&) {
    std::filesystem::remove(target, ignored);
    throw;
  }
}

}  // namespace clientes

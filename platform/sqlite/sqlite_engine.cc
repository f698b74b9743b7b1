#include "platform/sqlite/sqlite_engine.h"

#include <sqlite3.h>

#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/data/data_error.h"
#include "platform/data/query_text.h"
#include "platform/sqlite/sqlite_file.h"
#include "platform/sqlite/sqlite_keyed_result.h"
#include "platform/sqlite/sqlite_streamed_result.h"
#include "platform/sqlite/sqlite_values.h"

namespace clientes {
namespace {

std::string ColumnText(sqlite3_stmt* statement, int i) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
  return text ? text : "";
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         sqlite3_strnicmp(a.data(), b.data(), static_cast<int>(a.size())) == 0;
}

bool IsRowIdAlias(std::string_view name) {
  return SameName(name, "rowid") || SameName(name, "_rowid_") || SameName(name, "oid");
}

// Whether `text` holds `word` as a word of its own, in any case.
bool HasWord(std::string_view text, std::string_view word) {
  const auto part_of_word = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
  };
  for (size_t at = 0; at + word.size() <= text.size(); ++at) {
    if (SameName(text.substr(at, word.size()), word) && (at == 0 || !part_of_word(text[at - 1])) &&
        (at + word.size() == text.size() || !part_of_word(text[at + word.size()]))) {
      return true;
    }
  }
  return false;
}

// What the file's catalogue says of a table or view.
struct SchemaEntry {
  std::string name;  // as stored
  std::string type;  // "table", "view", "virtual", "shadow"
  bool without_rowid = false;
  std::string sql;
};

// A table's key: its row id, or its primary key's columns when it has no row ids.
struct TableKey {
  bool row_id = false;
  // Unquoted. For a row id, the names that stand for it: those of "rowid", "_rowid_" and
  // "oid" that no column takes, then its INTEGER PRIMARY KEY column.
  std::vector<std::string> columns;
  bool descending = false;
};

class SqliteDatabase : public Database {
 public:
  explicit SqliteDatabase(std::shared_ptr<SqliteFile> file) : file_(std::move(file)) {}

  std::unique_ptr<ResultSet> Query(std::string_view query) override {
    file_->StartClock();
    file_->Reopen();
    if (const std::optional<std::string> name = WholeTableQuery(query)) {
      if (std::optional<SchemaEntry> entry = FindEntry(*name)) {
        if (std::unique_ptr<ResultSet> keyed = OpenKeyed(*entry)) return keyed;
      }
    }
    return OpenStreamedResult(file_, query, PrepareQuery(query));
  }

  // The schema's tables and views in the order it holds them, SQLite's own tables and the
  // shadow tables of virtual tables (an FTS5 table's docs_data, docs_idx, ..., as SQLite's
  // table list marks them) left out.
  std::vector<TableEntry> Tables() override {
    file_->StartClock();
    file_->Reopen();
    Statement list = file_->Prepare(
        "SELECT s.name, s.type FROM sqlite_schema AS s WHERE s.type IN ('table', 'view') "
        "AND s.name NOT LIKE 'sqlite\\_%' ESCAPE '\\' AND NOT EXISTS (SELECT 1 FROM "
        "pragma_table_list AS l WHERE l.schema = 'main' AND l.name = s.name AND "
        "l.type = 'shadow') ORDER BY s.rowid");
    std::vector<TableEntry> tables;
    int code;
    while ((code = sqlite3_step(list.get())) == SQLITE_ROW) {
      tables.push_back({.name = ColumnText(list.get(), 0),
                        .view = ColumnText(list.get(), 1) == "view",
                        .field_count = 0,
                        .stated_rows = std::nullopt,
                        .fault = {}});
    }
    if (code != SQLITE_DONE) file_->Fail(code, "read");
    list.reset();
    // The fields "SELECT *" shows, generated ones included (hidden 2 and 3) and a virtual
    // table's hidden ones not (1); a view that cannot be run shows none, and why.
    Statement fields =
        file_->Prepare("SELECT count(*) FROM pragma_table_xinfo(?1) WHERE hidden IN (0, 2, 3)");
    for (TableEntry& table : tables) {
      StatementRun run(fields.get());
      sqlite3_bind_text(fields.get(), 1, table.name.data(), static_cast<int>(table.name.size()),
                        SQLITE_TRANSIENT);
      if (sqlite3_step(fields.get()) == SQLITE_ROW) {
        table.field_count = static_cast<size_t>(sqlite3_column_int64(fields.get(), 0));
      }
      if (table.view && table.field_count == 0) table.fault = ViewFault(table.name);
    }
    return tables;
  }

 private:
  // What SQLite says when the view `name` is prepared; empty when it can be.
  std::string ViewFault(const std::string& name) const {
    const std::string sql = "SELECT * FROM " + QuotedIdentifier(name);
    sqlite3_stmt* statement = nullptr;
    const int code = sqlite3_prepare_v2(file_->handle(), sql.c_str(), static_cast<int>(sql.size()),
                                        &statement, nullptr);
    const Statement owned(statement);
    return code == SQLITE_OK ? "" : sqlite3_errmsg(file_->handle());
  }

  // The table or view named `name` (without regard to case).
  std::optional<SchemaEntry> FindEntry(const std::string& name) const {
    Statement statement = file_->Prepare(
        "SELECT l.name, l.type, l.wr, s.sql FROM pragma_table_list AS l "
        "JOIN sqlite_schema AS s ON s.name = l.name "
        "WHERE l.schema = 'main' AND l.name = ?1 COLLATE NOCASE");
    sqlite3_bind_text(statement.get(), 1, name.data(), static_cast<int>(name.size()),
                      SQLITE_TRANSIENT);
    if (!file_->StepRow(statement.get(), "read")) return std::nullopt;
    return SchemaEntry{ColumnText(statement.get(), 0), ColumnText(statement.get(), 1),
                       sqlite3_column_int(statement.get(), 2) != 0, ColumnText(statement.get(), 3)};
  }

  std::optional<TableKey> KeyOf(const SchemaEntry& table) const {
    TableKey key;
    if (!table.without_rowid) {
      key.row_id = true;
      Statement columns =
          file_->Prepare("SELECT name, type, pk FROM pragma_table_info(?1) ORDER BY pk DESC");
      sqlite3_bind_text(columns.get(), 1, table.name.c_str(), -1, SQLITE_TRANSIENT);
      std::vector<std::string> names;
      int primary = 0;
      std::string integer_key;
      int code;
      while ((code = sqlite3_step(columns.get())) == SQLITE_ROW) {
        names.push_back(ColumnText(columns.get(), 0));
        if (sqlite3_column_int(columns.get(), 2) > 0) {
          ++primary;
          if (SameName(ColumnText(columns.get(), 1), "INTEGER")) integer_key = names.back();
        }
      }
      if (code != SQLITE_DONE) file_->Fail(code, "read");
      for (const char* alias : {"rowid", "_rowid_", "oid"}) {
        bool taken = false;
        for (const std::string& name : names) taken = taken || SameName(name, alias);
        if (!taken) key.columns.push_back(alias);
      }
      if (primary == 1 && !integer_key.empty()) key.columns.push_back(integer_key);
      if (key.columns.empty()) return std::nullopt;
      return key;
    }
    Statement columns = file_->Prepare(
        "SELECT x.name, x.desc FROM pragma_index_list(?1) AS i, pragma_index_xinfo(i.name) AS x "
        "WHERE i.origin = 'pk' AND x.key ORDER BY x.seqno");
    sqlite3_bind_text(columns.get(), 1, table.name.c_str(), -1, SQLITE_TRANSIENT);
    int code;
    int descending = 0;
    while ((code = sqlite3_step(columns.get())) == SQLITE_ROW) {
      key.columns.push_back(ColumnText(columns.get(), 0));
      descending += sqlite3_column_int(columns.get(), 1) != 0;
    }
    if (code != SQLITE_DONE) file_->Fail(code, "read");
    // A key that runs one way in some columns and the other in others is no row value.
    if (key.columns.empty() ||
        (descending != 0 && descending != static_cast<int>(key.columns.size()))) {
      return std::nullopt;
    }
    key.descending = descending != 0;
    return key;
  }

  // "SELECT *" on a table with a key, or on a plain view over one, read by that key; nullptr
  // for anything else.
  std::unique_ptr<ResultSet> OpenKeyed(const SchemaEntry& entry) const {
    if (entry.type != "table" && entry.type != "view") return nullptr;
    Statement all = file_->TryPrepare("SELECT * FROM " + QuotedIdentifier(entry.name));
    if (!all) return nullptr;
    std::vector<ColumnInfo> infos;
    std::vector<std::string> origins;  // by column: its name in the table it comes from
    KeyedSource source;
    source.from = QuotedIdentifier(entry.name);
    std::string table = entry.name;
    for (int i = 0; i < sqlite3_column_count(all.get()); ++i) {
      infos.push_back(DescribeSqliteColumn(all.get(), i));
      source.columns.push_back(QuotedIdentifier(infos.back().name));
      origins.push_back(infos.back().name);
    }
    if (entry.type == "view" && !ShowsOneTable(entry, all.get(), &table, &origins)) {
      return nullptr;
    }
    const std::optional<SchemaEntry> base = entry.type == "view" ? FindEntry(table) : entry;
    if (!base || base->type != "table") return nullptr;
    const std::optional<TableKey> key = KeyOf(*base);
    if (!key) return nullptr;
    // The column of `from` that shows a column of the table (for a table, the column itself;
    // a row id is a name no column takes), when the names of `from` tell it apart.
    const auto shown = [&](const std::string& name) -> std::optional<std::string> {
      if (entry.type == "table") {
        return key->row_id && IsRowIdAlias(name) ? name : QuotedIdentifier(name);
      }
      for (size_t i = 0; i < origins.size(); ++i) {
        if (!SameName(origins[i], name)) continue;
        for (size_t j = 0; j < infos.size(); ++j) {
          if (j != i && SameName(infos[j].name, infos[i].name)) return std::nullopt;
        }
        return source.columns[i];
      }
      return std::nullopt;
    };
    if (key->row_id) {
      // Any of the names that stand for the row id.
      for (const std::string& name : key->columns) {
        if (std::optional<std::string> column = shown(name)) {
          source.key = {*column};
          break;
        }
      }
      if (source.key.empty()) return nullptr;
      source.blob_table = table;
      source.blob_columns = origins;
    } else {
      for (const std::string& name : key->columns) {
        std::optional<std::string> column = shown(name);
        if (!column) return nullptr;
        source.key.push_back(*column);
      }
      source.descending = key->descending;
    }
    // Columns whose names repeat cannot be named apart: such a view is read whole.
    for (size_t i = 0; i < infos.size(); ++i) {
      for (size_t j = i + 1; j < infos.size(); ++j) {
        if (SameName(infos[i].name, infos[j].name)) {
          source.columns.clear();
          source.blob_table.clear();
        }
      }
    }
    return OpenKeyedResult(file_, std::move(source), std::move(infos));
  }

  // Whether a view shows one table of the file as it is: every column comes from that
  // table and the view does not sort (whether a read through it is a walk of that table's
  // key, OpenKeyedResult checks). Gives the table and each column's name in it.
  bool ShowsOneTable(const SchemaEntry& view, sqlite3_stmt* all, std::string* table,
                     std::vector<std::string>* origins) const {
    if (HasWord(view.sql, "ORDER")) return false;
    for (int i = 0; i < sqlite3_column_count(all); ++i) {
      const char* database = sqlite3_column_database_name(all, i);
      const char* from = sqlite3_column_table_name(all, i);
      const char* origin = sqlite3_column_origin_name(all, i);
      if (database == nullptr || from == nullptr || origin == nullptr ||
          std::string_view(database) != "main" || (i > 0 && *table != from)) {
        return false;
      }
      *table = from;
      (*origins)[static_cast<size_t>(i)] = origin;
    }
    return true;
  }

  // The query prepared as written: one statement that only reads.
  Statement PrepareQuery(std::string_view query) const {
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int code = sqlite3_prepare_v2(file_->handle(), query.data(),
                                        static_cast<int>(query.size()), &raw, &tail);
    Statement statement(raw);
    if (code != SQLITE_OK) throw DataError(QueryFailure(query, code));
    if (statement == nullptr) {
      throw DataError("The query " + Quoted(query) + " is empty.");
    }
    for (const char* rest = tail; rest < query.data() + query.size(); ++rest) {
      if (*rest != ' ' && *rest != '\t' && *rest != '\r' && *rest != '\n' && *rest != ';') {
        throw DataError("The query " + Quoted(query) + " holds more than one statement.");
      }
    }
    if (!sqlite3_stmt_readonly(statement.get())) {
      throw DataError("The query " + Quoted(query) +
                      " would change the database; this program only reads.");
    }
    return statement;
  }

  std::string QueryFailure(std::string_view query, int code) const {
    const std::string message = sqlite3_errmsg(file_->handle());
    const std::string_view missing = "no such table: ";
    if (message.starts_with(missing)) {
      return "The table or query " + Quoted(message.substr(missing.size())) +
             " is not found in the database file " + Quoted(file_->path().string()) + ".";
    }
    const int primary = code & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_CORRUPT ||
        primary == SQLITE_NOTADB || primary == SQLITE_INTERRUPT) {
      return file_->Message(code);
    }
    return "The query " + Quoted(query) + " failed on the database file " +
           Quoted(file_->path().string()) + ": " + message + ".";
  }

  std::shared_ptr<SqliteFile> file_;
};

}  // namespace

std::unique_ptr<Database> OpenSqliteDatabase(const std::filesystem::path& path) {
  return std::make_unique<SqliteDatabase>(std::make_shared<SqliteFile>(path));
}

}  // namespace clientes

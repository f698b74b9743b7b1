#include "platform/ado/sqlite_engine.h"

#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ado/data_error.h"
#include "platform/ado/query_text.h"
#include "platform/ado/sqlite_values.h"

namespace clientes {
namespace {

// How long a read waits for another process's lock before it gives up.
constexpr int kBusyTimeoutMs = 1000;
// How long one operation (opening, running a query, fetching a record) may take: a damaged
// or hostile file (an endless recursive view, say) is interrupted rather than left to hang.
constexpr std::chrono::milliseconds kOperationTimeLimit{4000};
// Most bytes a query whose rows are held in memory may bring.
constexpr size_t kMaxHeldBytes = 256u * 1024 * 1024;

struct StatementDeleter {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// An SQL identifier in double quotes, inner quotes doubled.
std::string QuotedIdentifier(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

// A copy of a database file (and its write-ahead log, when it has one) in a private
// directory of its own, removed with everything in it when the copy goes.
class PrivateCopy {
 public:
  explicit PrivateCopy(const std::filesystem::path& original) {
    std::error_code error;
    std::string pattern =
        (std::filesystem::temp_directory_path(error) / "clientes-XXXXXX").string();
    if (error || mkdtemp(pattern.data()) == nullptr) Refuse(original, std::strerror(errno));
    directory_ = pattern;
    file_ = directory_ / "database";
    std::filesystem::copy_file(original, file_, error);
    const std::filesystem::path log = original.string() + "-wal";
    if (!error && std::filesystem::exists(log)) {
      std::filesystem::copy_file(log, file_.string() + "-wal", error);
    }
    if (error) {
      Remove();
      Refuse(original, error.message());
    }
  }
  ~PrivateCopy() { Remove(); }
  PrivateCopy(const PrivateCopy&) = delete;
  PrivateCopy& operator=(const PrivateCopy&) = delete;

  const std::filesystem::path& file() const { return file_; }

 private:
  [[noreturn]] static void Refuse(const std::filesystem::path& original, const std::string& why) {
    throw DataError("The database file " + Quoted(original.string()) +
                    " is kept with a write-ahead log and could not be copied to a private "
                    "place to be read without changing its folder (" +
                    why + ").");
  }
  void Remove() {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }

  std::filesystem::path directory_;
  std::filesystem::path file_;
};

// One open database file, shared by the Database and every ResultSet made from it.
//
// It is opened read-only, so SQLite never writes it and never rolls back a transaction a
// crashed writer left in its journal: such a file is refused. A database kept with a
// write-ahead log makes every reader create the log and its index (-wal, -shm) beside it when
// they are missing; while another connection has it open they are there, and the file is
// read through them. When the index is missing nobody has the database open, and a private
// copy of the file and its log is read instead, which shows the last committed data and
// leaves the folder as it was.
class SqliteFile {
 public:
  explicit SqliteFile(std::filesystem::path path) : path_(std::move(path)) {
    if (IsWalFile() && !HasOpenLog()) copy_ = std::make_unique<PrivateCopy>(path_);
    const int code = Open(copy_ ? copy_->file().string() : path_.string(), SQLITE_OPEN_READONLY);
    if (code != SQLITE_OK) {
      const std::string message = Message(code);
      Close();
      throw DataError(message);
    }
  }
  ~SqliteFile() { Close(); }
  SqliteFile(const SqliteFile&) = delete;
  SqliteFile& operator=(const SqliteFile&) = delete;

  const std::filesystem::path& path() const { return path_; }
  sqlite3* handle() const { return db_; }

  // The sentence for a failure code of this file; `doing` names the operation.
  std::string Message(int code, std::string_view doing = "open") const {
    const std::string file = Quoted(path_.string());
    const char* detail = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
    if (code == SQLITE_READONLY_ROLLBACK) {
      return "The database file " + file + " has an unfinished transaction, left in " +
             Quoted(path_.string() + "-journal") +
             " by a program that stopped while writing "
             "it. Open it once with the program that wrote it, or with sqlite3, to recover it; "
             "this program does not change the file.";
    }
    switch (code & 0xff) {
      case SQLITE_BUSY:
      case SQLITE_LOCKED:
        return "The database file " + file + " is locked by another process.";
      case SQLITE_NOTADB:
        return "The file " + file + " is not a database of a known format.";
      case SQLITE_INTERRUPT:
        return "Reading the database file " + file + " took longer than " +
               std::to_string(kOperationTimeLimit.count() / 1000) +
               " seconds; the file is damaged or the query too slow.";
      case SQLITE_CORRUPT:
        return "The database file " + file + " is damaged (" + detail + ").";
      default:
        return "Could not " + std::string(doing) + " the database file " + file + " (" + detail +
               ").";
    }
  }

  // Gives the next operation its time limit.
  void StartClock() { deadline_ = std::chrono::steady_clock::now() + kOperationTimeLimit; }

  [[noreturn]] void Fail(int code, std::string_view doing) const {
    throw DataError(Message(code, doing));
  }

  Statement Prepare(const std::string& sql) const {
    sqlite3_stmt* statement = nullptr;
    const int code =
        sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr);
    if (code != SQLITE_OK) Fail(code, "read");
    return Statement(statement);
  }

  // Runs a statement that yields one integer (or NULL, as none).
  std::optional<int64_t> ScalarInteger(const std::string& sql) const {
    Statement statement = Prepare(sql);
    const int code = sqlite3_step(statement.get());
    if (code != SQLITE_ROW) Fail(code, "read");
    if (sqlite3_column_type(statement.get(), 0) == SQLITE_NULL) return std::nullopt;
    return sqlite3_column_int64(statement.get(), 0);
  }

  void Execute(const char* sql) const {
    const int code = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) Fail(code, "read");
  }

 private:
  // Whether the header marks the file as one kept with a write-ahead log.
  bool IsWalFile() const {
    std::ifstream in(path_, std::ios::binary);
    char versions[2] = {0, 0};
    in.seekg(18);
    in.read(versions, 2);
    return in && versions[0] == 2 && versions[1] == 2;
  }

  // Whether another connection has the database's log open: its log and its index are
  // there (a log without its index, or the other way round, is what a crash leaves).
  bool HasOpenLog() const {
    std::error_code error;
    return std::filesystem::exists(path_.string() + "-wal", error) &&
           std::filesystem::exists(path_.string() + "-shm", error);
  }

  int Open(const std::string& name, int flags) {
    int code = sqlite3_open_v2(name.c_str(), &db_, flags, nullptr);
    if (code != SQLITE_OK) return code;
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // The file's views and triggers may not call functions with side effects.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_progress_handler(db_, kProgressSteps, &SqliteFile::PastDeadline, this);
    StartClock();
    // Reading the schema proves the file is a readable database, and meets a lock now.
    code = sqlite3_exec(db_, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
    // Room for the pages of a few records of very large fields: reading a field that follows
    // a large one walks that one's pages again. (Set once the schema is read, which the
    // pragma would otherwise wait for a second time.)
    if (code == SQLITE_OK) {
      sqlite3_exec(db_, "PRAGMA cache_size = -16384", nullptr, nullptr, nullptr);
    }
    return code;
  }

  void Close() {
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }

  // SQLite asks every kProgressSteps virtual-machine steps whether to interrupt.
  static constexpr int kProgressSteps = 10000;
  static int PastDeadline(void* file) {
    return std::chrono::steady_clock::now() > static_cast<SqliteFile*>(file)->deadline_;
  }

  std::filesystem::path path_;
  std::unique_ptr<PrivateCopy> copy_;  // what is read of a WAL database nobody has open
  sqlite3* db_ = nullptr;
  std::chrono::steady_clock::time_point deadline_;
};

std::vector<ColumnInfo> DescribeColumns(sqlite3_stmt* statement) {
  std::vector<ColumnInfo> columns;
  const int count = sqlite3_column_count(statement);
  for (int i = 0; i < count; ++i) columns.push_back(DescribeSqliteColumn(statement, i));
  return columns;
}

void ReadRow(sqlite3_stmt* statement, const std::vector<ColumnInfo>& columns,
             std::vector<FieldValue>& out) {
  out.clear();
  for (size_t i = 0; i < columns.size(); ++i) {
    out.push_back(ReadSqliteValue(statement, static_cast<int>(i), columns[i].kind));
  }
}

// The row ids of a table in order: an unbroken run first..first+count-1, or a list.
struct KeySet {
  int64_t first = 0;
  int64_t count = 0;
  std::vector<int64_t> ids;  // empty when the ids are the unbroken run
  int64_t IdAt(int64_t row) const { return ids.empty() ? first + row : ids[row]; }
};

// "SELECT * FROM table" on a table with row ids: rows are fetched by id when read. A record
// is read whole and kept while the fields that are read are its own, until a field turns out
// very large: from then on each field is read alone, and what is read is not kept (a
// record's other fields may be large, and unread). A column that has held a very large text
// or binary value is read through SQLite's incremental I/O when the caller wants only the
// start of a long value, so only that start is read.
class KeysetResult : public ResultSet {
 public:
  KeysetResult(std::shared_ptr<SqliteFile> file, std::string table, std::string rowid,
               Statement fetch_record, KeySet keys, bool utf8)
      : file_(std::move(file)),
        table_(std::move(table)),
        rowid_(std::move(rowid)),
        fetch_record_(std::move(fetch_record)),
        columns_(DescribeColumns(fetch_record_.get())),
        keys_(std::move(keys)),
        utf8_(utf8),
        fetch_(columns_.size()),
        type_of_(columns_.size()),
        long_(columns_.size(), false) {}

  const std::vector<ColumnInfo>& Columns() const override { return columns_; }
  int64_t RowCount() const override { return keys_.count; }

  FieldValue Read(int64_t row, size_t column, size_t longest) override {
    file_->StartClock();
    if (!any_long_) return ReadFromRecord(row, column);
    if (longest > 0 && long_[column]) {
      if (std::optional<FieldValue> start = ReadStart(row, column, longest)) return *start;
    }
    std::optional<FieldValue> value;
    Step(Prepared(fetch_, column, "SELECT " + ColumnName(column)), row, [&](sqlite3_stmt* read) {
      if (sqlite3_column_bytes(read, 0) > kLongValueBytes) long_[column] = true;
      value = ReadSqliteValue(read, 0, columns_[column].kind);
    });
    return std::move(*value);
  }

 private:
  // Values longer than this are read through incremental I/O when only their start is
  // wanted; shorter ones cost less read whole.
  static constexpr int kLongValueBytes = 64 * 1024;
  // A UTF-8 character takes at most this many bytes.
  static constexpr size_t kMaxUtf8Bytes = 4;

  std::string ColumnName(size_t column) const { return QuotedIdentifier(columns_[column].name); }

  // The statement `select` + " FROM table WHERE rowid = ?1" of a column, made when first
  // needed and kept in `statements`.
  sqlite3_stmt* Prepared(std::vector<Statement>& statements, size_t column,
                         const std::string& select) {
    if (!statements[column]) {
      statements[column] = file_->Prepare(select + " FROM " + QuotedIdentifier(table_) + " WHERE " +
                                          rowid_ + " = ?1");
    }
    return statements[column].get();
  }

  // Runs `statement` on the record of `row` and hands its result row to `use`. Throws
  // DataError when the record is gone or cannot be read.
  template <class Use>
  void Step(sqlite3_stmt* statement, int64_t row, const Use& use) {
    sqlite3_bind_int64(statement, 1, keys_.IdAt(row));
    const int code = sqlite3_step(statement);
    if (code == SQLITE_ROW) use(statement);
    // Resetting ends the read at once, so no lock is held between reads.
    sqlite3_reset(statement);
    if (code == SQLITE_DONE) {
      throw DataError("Record " + std::to_string(row + 1) + " of the table " + Quoted(table_) +
                      " is no longer in the database file " + Quoted(file_->path().string()) +
                      "; another program has deleted it.");
    }
    if (code != SQLITE_ROW) file_->Fail(code, "read a record of");
  }

  // A field of the record read whole, which is kept for the next field unless one of its
  // fields is very large.
  FieldValue ReadFromRecord(int64_t row, size_t column) {
    if (row != cached_row_) {
      cached_row_ = -1;
      Step(fetch_record_.get(), row, [&](sqlite3_stmt* read) {
        ReadRow(read, columns_, cached_values_);
        for (size_t i = 0; i < columns_.size(); ++i) {
          if (sqlite3_column_bytes(read, static_cast<int>(i)) > kLongValueBytes) {
            long_[i] = any_long_ = true;
          }
        }
      });
      cached_row_ = row;
    }
    FieldValue value = cached_values_[column];
    if (any_long_) {
      cached_row_ = -1;
      cached_values_.clear();
    }
    return value;
  }

  // The start of a text or binary field, `longest` characters or bytes at least, read alone;
  // none when the field holds something else now, or it cannot be read so (the field is then
  // read whole).
  std::optional<FieldValue> ReadStart(int64_t row, size_t column, size_t longest) {
    std::string type;
    Step(Prepared(type_of_, column, "SELECT typeof(" + ColumnName(column) + ")"), row,
         [&](sqlite3_stmt* read) {
           type = reinterpret_cast<const char*>(sqlite3_column_text(read, 0));
         });
    const bool text = type == "text";
    if ((!text || !utf8_) && type != "blob") return std::nullopt;
    sqlite3_blob* blob = nullptr;
    if (sqlite3_blob_open(file_->handle(), "main", table_.c_str(), columns_[column].name.c_str(),
                          keys_.IdAt(row), 0, &blob) != SQLITE_OK) {
      sqlite3_blob_close(blob);
      return std::nullopt;
    }
    const size_t wanted = text ? longest * kMaxUtf8Bytes : longest;
    std::string bytes(std::min(wanted, static_cast<size_t>(sqlite3_blob_bytes(blob))), '\0');
    const int code = sqlite3_blob_read(blob, bytes.data(), static_cast<int>(bytes.size()), 0);
    sqlite3_blob_close(blob);
    if (code != SQLITE_OK) return std::nullopt;
    if (text) return ReadSqliteText(bytes, columns_[column].kind);
    return FieldValue(Bytes(bytes.begin(), bytes.end()));
  }

  std::shared_ptr<SqliteFile> file_;
  std::string table_;
  std::string rowid_;
  Statement fetch_record_;  // SELECT * of one record
  std::vector<ColumnInfo> columns_;
  KeySet keys_;
  bool utf8_;                       // the file's text is UTF-8, as incremental I/O gives it
  std::vector<Statement> fetch_;    // by column: its value
  std::vector<Statement> type_of_;  // by column: the type of its value
  std::vector<bool> long_;          // by column: it has held a very large value
  bool any_long_ = false;           // some column has
  int64_t cached_row_ = -1;         // the record kept, while no field is very large
  std::vector<FieldValue> cached_values_;
};

class SqliteDatabase : public Database {
 public:
  explicit SqliteDatabase(std::shared_ptr<SqliteFile> file) : file_(std::move(file)) {}

  std::unique_ptr<ResultSet> Query(std::string_view query) override {
    file_->StartClock();
    if (const std::optional<std::string> table = WholeTableQuery(query)) {
      if (std::unique_ptr<ResultSet> keyset = OpenKeyset(*table)) return keyset;
    }
    return RunQuery(query);
  }

 private:
  // The stored name of an ordinary table matching `name` without regard to case.
  std::optional<std::string> FindTable(const std::string& name) const {
    Statement statement = file_->Prepare(
        "SELECT name FROM sqlite_schema WHERE type = 'table' AND name = ?1 COLLATE NOCASE");
    sqlite3_bind_text(statement.get(), 1, name.data(), static_cast<int>(name.size()),
                      SQLITE_TRANSIENT);
    const int code = sqlite3_step(statement.get());
    if (code == SQLITE_DONE) return std::nullopt;
    if (code != SQLITE_ROW) file_->Fail(code, "read");
    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0)));
  }

  // The keyset for "SELECT * FROM table", or nullptr when the table has no row ids to key on
  // (a view, a WITHOUT ROWID table, every row-id alias taken by a column).
  std::unique_ptr<ResultSet> OpenKeyset(const std::string& requested) {
    const std::optional<std::string> table = FindTable(requested);
    if (!table) return nullptr;
    const std::string from = " FROM " + QuotedIdentifier(*table);
    Statement all = file_->Prepare("SELECT *" + from);
    std::string rowid;
    for (const char* alias : {"rowid", "_rowid_", "oid"}) {
      bool taken = false;
      for (int i = 0; i < sqlite3_column_count(all.get()); ++i) {
        taken = taken || sqlite3_stricmp(sqlite3_column_name(all.get(), i), alias) == 0;
      }
      if (!taken) {
        rowid = alias;
        break;
      }
    }
    if (rowid.empty()) return nullptr;
    sqlite3_stmt* fetch = nullptr;
    const std::string fetch_sql = "SELECT *" + from + " WHERE " + rowid + " = ?1";
    if (sqlite3_prepare_v2(file_->handle(), fetch_sql.c_str(), -1, &fetch, nullptr) != SQLITE_OK) {
      sqlite3_finalize(fetch);
      return nullptr;  // WITHOUT ROWID
    }
    Statement fetch_statement(fetch);
    KeySet keys = ReadKeys(from, rowid);
    Statement encoding = file_->Prepare("PRAGMA encoding");
    const bool utf8 =
        sqlite3_step(encoding.get()) == SQLITE_ROW &&
        sqlite3_stricmp(reinterpret_cast<const char*>(sqlite3_column_text(encoding.get(), 0)),
                        "UTF-8") == 0;
    return std::make_unique<KeysetResult>(file_, *table, rowid, std::move(fetch_statement),
                                          std::move(keys), utf8);
  }

  // Reads the table's row ids in one read transaction, so count and ids agree.
  KeySet ReadKeys(const std::string& from, const std::string& rowid) const {
    file_->Execute("BEGIN");
    struct EndRead {
      const SqliteFile& file;
      ~EndRead() { sqlite3_exec(file.handle(), "COMMIT", nullptr, nullptr, nullptr); }
    } end_read{*file_};
    KeySet keys;
    keys.count = file_->ScalarInteger("SELECT count(*)" + from).value_or(0);
    if (keys.count == 0) return keys;
    const int64_t first = file_->ScalarInteger("SELECT min(" + rowid + ")" + from).value_or(0);
    const int64_t last = file_->ScalarInteger("SELECT max(" + rowid + ")" + from).value_or(0);
    keys.first = first;
    // Distinct ids between first and last: the run is unbroken exactly when there are as many
    // as the span holds. The span is counted in unsigned 64 bits, where it always fits.
    if (static_cast<uint64_t>(last) - static_cast<uint64_t>(first) ==
        static_cast<uint64_t>(keys.count - 1)) {
      return keys;
    }
    keys.ids.reserve(static_cast<size_t>(keys.count));
    Statement statement = file_->Prepare("SELECT " + rowid + from + " ORDER BY " + rowid);
    int code;
    while ((code = sqlite3_step(statement.get())) == SQLITE_ROW) {
      keys.ids.push_back(sqlite3_column_int64(statement.get(), 0));
    }
    if (code != SQLITE_DONE) file_->Fail(code, "read");
    keys.count = static_cast<int64_t>(keys.ids.size());
    return keys;
  }

  std::unique_ptr<ResultSet> RunQuery(std::string_view query) {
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
    std::vector<ColumnInfo> columns = DescribeColumns(statement.get());
    std::vector<std::vector<FieldValue>> rows;
    size_t held = 0;
    int step;
    while ((step = sqlite3_step(statement.get())) == SQLITE_ROW) {
      held += sizeof(std::vector<FieldValue>) + columns.size() * sizeof(FieldValue);
      for (size_t i = 0; i < columns.size(); ++i) {
        held += static_cast<size_t>(sqlite3_column_bytes(statement.get(), static_cast<int>(i)));
      }
      if (held > kMaxHeldBytes) {
        throw DataError("The query " + Quoted(query) +
                        " returns more data than this program "
                        "can hold; ask for fewer rows or fields.");
      }
      rows.emplace_back();
      ReadRow(statement.get(), columns, rows.back());
    }
    if (step != SQLITE_DONE) throw DataError(QueryFailure(query, step));
    return std::make_unique<HeldResultSet>(std::move(columns), std::move(rows));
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

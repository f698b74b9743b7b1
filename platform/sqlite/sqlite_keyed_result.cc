#include "platform/sqlite/sqlite_keyed_result.h"

#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/data/data_error.h"
#include "platform/data/find_text.h"
#include "platform/sqlite/sqlite_reshape.h"
#include "platform/sqlite/sqlite_text_search.h"
#include "platform/sqlite/sqlite_values.h"

namespace clientes {
namespace {

// The reads of a keyed result: from either end, or next to a key (without it or with it).
enum Shape : size_t { kFirst, kLast, kAfter, kFromOn, kBefore, kUpTo, kShapes };

bool Forward(Shape shape) { return shape == kFirst || shape == kAfter || shape == kFromOn; }
bool HasKey(Shape shape) { return shape != kFirst && shape != kLast; }

Shape ShapeOf(const RowRequest& request) {
  const bool forward = request.direction == Direction::kForward;
  if (request.from == nullptr) return forward ? kFirst : kLast;
  if (forward) return request.include_from ? kFromOn : kAfter;
  return request.include_from ? kUpTo : kBefore;
}

// The open incremental-I/O handles of one batch, one per column, closed when it goes (each
// holds a read of the file).
class BlobHandles {
 public:
  explicit BlobHandles(size_t columns) : handles_(columns, nullptr) {}
  ~BlobHandles() {
    for (sqlite3_blob* blob : handles_) sqlite3_blob_close(blob);
  }
  BlobHandles(const BlobHandles&) = delete;
  BlobHandles& operator=(const BlobHandles&) = delete;

  // The handle of `column` moved to the row `rowid`; nullptr when the value cannot be read
  // so (it is no text or binary value now, or the row is gone).
  sqlite3_blob* At(sqlite3* db, const std::string& table, const std::string& column_name,
                   size_t column, int64_t rowid) {
    sqlite3_blob*& blob = handles_[column];
    if (blob != nullptr && sqlite3_blob_reopen(blob, rowid) == SQLITE_OK) return blob;
    sqlite3_blob_close(blob);
    blob = nullptr;
    if (sqlite3_blob_open(db, "main", table.c_str(), column_name.c_str(), rowid, 0, &blob) !=
        SQLITE_OK) {
      sqlite3_blob_close(blob);
      blob = nullptr;
    }
    return blob;
  }

 private:
  std::vector<sqlite3_blob*> handles_;
};

class KeyedResult : public ResultSet {
 public:
  KeyedResult(std::shared_ptr<SqliteFile> file, KeyedSource source, std::vector<ColumnInfo> columns)
      : file_(std::move(file)),
        source_(std::move(source)),
        columns_(std::move(columns)),
        long_(columns_.size(), false),
        fetch_(columns_.size() + 1),
        type_of_(columns_.size()),
        generation_(file_->generation()),
        watch_(*file_) {}

  // Whether every read of this result walks the key's b-tree.
  bool ReadsByKey() const {
    for (size_t shape = 0; shape < kShapes; ++shape) {
      if (!WalksOneBtree(*file_, Sql(static_cast<Shape>(shape)))) return false;
    }
    return true;
  }

  const std::vector<ColumnInfo>& Columns() const override { return columns_; }

  RowBatch ReadRows(const RowRequest& request) override {
    StartOperation();
    Renew();
    const Shape shape = ShapeOf(request);
    std::vector<bool> found_long(columns_.size(), false);
    RowBatch batch = Run(shape, request, &found_long);
    if (found_long != std::vector<bool>(columns_.size(), false)) {
      for (size_t i = 0; i < columns_.size(); ++i) long_[i] = long_[i] || found_long[i];
      // Very large values from now on come alone, and only what a row holds of them.
      file_->MakeRoomForLargeRecords();
      for (Statement& statement : statements_) statement.reset();
    }
    return batch;
  }

  std::optional<FieldValue> ReadField(const RowKey& key, size_t column, size_t longest) override {
    file_->StartClock();
    Renew();
    if (longest > 0 && ReadsAlone(column)) {
      const std::optional<std::string> stored = StoredType(key, column);
      if (!stored) return std::nullopt;
      if (*stored == "text" || *stored == "blob") {
        BlobHandles blobs(columns_.size());
        if (sqlite3_blob* blob = blobs.At(file_->handle(), source_.blob_table,
                                          source_.blob_columns[column], column, RowId(key))) {
          bool partial = false;
          return Start(blob, column, *stored == "text", longest, &partial);
        }
      }
    }
    sqlite3_stmt* statement = Fetch(column);
    StatementRun run(statement);
    BindKey(statement, key, 0);
    if (!file_->StepRow(statement, "read a record of")) return std::nullopt;
    FieldValue value = ReadSqliteValue(
        statement, source_.columns.empty() ? static_cast<int>(column) : 0, columns_[column].kind);
    if (longest > 0) Shorten(value, longest);
    return value;
  }

  std::optional<FieldValue> StoredValue(const RowKey& key, size_t column) override {
    if (source_.columns.empty()) return ResultSet::StoredValue(key, column);
    file_->StartClock();
    sqlite3_stmt* statement = Fetch(column);
    StatementRun run(statement);
    BindKey(statement, key, 0);
    if (!file_->StepRow(statement, "read a record of")) return std::nullopt;
    return RawSqliteValue(statement, 0);
  }

  int64_t Count() override {
    StartOperation();
    Renew();
    if (!count_) {
      count_ = file_->Prepare("SELECT count(*) FROM " + source_.from +
                              WhereClause({source_.filter.sql}));
    }
    BindConditions(count_.get(), source_.filter);
    return file_->ScalarInteger(count_.get()).value_or(0);
  }

  std::optional<int64_t> CountBefore(const RowKey& key) override {
    file_->StartClock();
    Renew();
    if (!count_before_) {
      count_before_ = file_->Prepare(
          "SELECT count(*) FROM " + source_.from +
          WhereClause({source_.filter.sql, KeyCompare(source_.descending ? ">" : "<", 1)}));
    }
    BindConditions(count_before_.get(), source_.filter);
    BindKey(count_before_.get(), key, 0);
    return file_->ScalarInteger(count_before_.get()).value_or(0);
  }

  std::unique_ptr<ResultSet> Reshape(const ResultShape& shape) override {
    if (!source_.filter.sql.empty()) return ResultSet::Reshape(shape);
    if (!source_.columns.empty() && shape.order.empty() && !shape.group) {
      // A filter alone: read by the key as this result is, only the rows that meet it.
      file_->StartClock();
      CheckConditions(*file_, source_.from, shape.conditions);
      KeyedSource filtered = source_;
      filtered.filter = ConditionsSql(shape.conditions, source_.columns, columns_);
      return OpenKeyedResult(file_, std::move(filtered), columns_);
    }
    return ReshapeSqliteResult(file_, {source_.from, source_.key, source_.columns}, columns_,
                               shape);
  }

  bool Changed() override { return watch_.Changed(); }

  std::optional<FoundRow> FindRow(const FindRequest& request) override {
    if (source_.columns.empty()) return ResultSet::FindRow(request);
    StartOperation();
    Renew();
    const bool forward = request.direction == Direction::kForward;
    // Forward in the b-tree's order is towards greater keys, unless it runs from the greatest.
    const bool greater = forward != source_.descending;
    const int keys = static_cast<int>(source_.key.size());
    std::string where;
    if (request.from != nullptr) {
      where = KeyCompare(std::string(greater ? ">" : "<") + (request.include_from ? "=" : ""), 1) +
              " AND ";
    }
    const int text_parameter = request.from != nullptr ? keys + 1 : 1;
    if (!source_.filter.sql.empty()) where += source_.filter.sql + " AND ";
    Statement find =
        file_->Prepare("SELECT " + KeyList() + " FROM " + source_.from + " WHERE " + where +
                       HoldsTextCall(source_.columns[request.column], text_parameter,
                                     columns_[request.column].kind) +
                       " ORDER BY " + Order(forward) + " LIMIT 1");
    BindConditions(find.get(), source_.filter);
    if (request.from != nullptr) BindKey(find.get(), *request.from, 0);
    sqlite3_bind_text(find.get(), text_parameter, request.text.data(),
                      static_cast<int>(request.text.size()), SQLITE_TRANSIENT);
    FoundRow found;
    {
      StatementRun run(find.get());
      if (!file_->StepRow(find.get(), "search")) return std::nullopt;
      for (int i = 0; i < keys; ++i) found.key.parts.push_back(RawSqliteValue(find.get(), i));
    }
    // The rows passed on the way: those after `from` up to the row found (from an end, every
    // row up to it).
    std::string range = KeyCompare(greater ? "<=" : ">=", 1);
    if (request.from != nullptr) range += " AND " + KeyCompare(greater ? ">" : "<", keys + 1);
    Statement count = file_->Prepare("SELECT count(*) FROM " + source_.from +
                                     WhereClause({source_.filter.sql, range}));
    BindConditions(count.get(), source_.filter);
    BindKey(count.get(), found.key, 0);
    if (request.from != nullptr) BindKey(count.get(), *request.from, keys);
    found.steps = file_->ScalarInteger(count.get()).value_or(0);
    return found;
  }

 private:
  // Drops the statements made on a connection the file no longer reads through.
  // A filter's rows may take long to meet: the reads of a filtered table (never an endless
  // view) have no time limit; the user may stop them.
  void StartOperation() {
    if (source_.filter.sql.empty()) {
      file_->StartClock();
    } else {
      file_->StartLongOperation();
    }
  }

  void Renew() {
    if (generation_ == file_->generation()) return;
    generation_ = file_->generation();
    for (Statement& statement : statements_) statement.reset();
    for (Statement& statement : fetch_) statement.reset();
    for (Statement& statement : type_of_) statement.reset();
    count_.reset();
    count_before_.reset();
  }

  // The key's columns as a comparison with parameters first.. ("(a, b) >= (?1, ?2)").
  std::string KeyCompare(const std::string& op, int first) const {
    std::string tuple, parameters;
    for (size_t i = 0; i < source_.key.size(); ++i) {
      tuple += (i ? ", " : "") + source_.key[i];
      parameters += (i ? ", ?" : "?") + std::to_string(first + static_cast<int>(i));
    }
    return "(" + tuple + ") " + op + " (" + parameters + ")";
  }

  std::string KeyList() const {
    std::string list;
    for (const std::string& column : source_.key) list += (list.empty() ? "" : ", ") + column;
    return list;
  }

  // A UTF-8 character takes at most this many bytes.
  static constexpr size_t kMaxUtf8Bytes = 4;

  // Whether a column's values can be read alone through incremental I/O.
  bool ReadsAlone(size_t column) const {
    return !source_.blob_table.empty() && !source_.columns.empty() && file_->utf8() &&
           !source_.blob_columns[column].empty();
  }

  static int64_t RowId(const RowKey& key) {
    const auto* id = key.parts.size() == 1 ? std::get_if<int64_t>(&key.parts[0]) : nullptr;
    if (id == nullptr) throw DataError("A record was asked for by a key of another record set.");
    return *id;
  }

  // The key's columns in the order of `forward` reading, as ORDER BY gives them.
  std::string Order(bool forward) const {
    const bool ascending = forward != source_.descending;
    std::string order;
    for (const std::string& column : source_.key) {
      order += (order.empty() ? "" : ", ") + column + (ascending ? "" : " DESC");
    }
    return order;
  }

  std::string KeyTuple() const {
    std::string tuple, parameters;
    for (size_t i = 0; i < source_.key.size(); ++i) {
      tuple += (i ? ", " : "") + source_.key[i];
      parameters += (i ? ", ?" : "?") + std::to_string(i + 1);
    }
    return "(" + tuple + ") ? (" + parameters + ")";
  }

  // What a read selects: the key, then each column (for a column of very large values, the
  // type of its value and the value when it is neither text nor bytes).
  std::string SelectList() const {
    std::string list;
    for (const std::string& column : source_.key) list += column + ", ";
    if (source_.columns.empty()) return list + "*";
    for (size_t i = 0; i < source_.columns.size(); ++i) {
      const std::string& c = source_.columns[i];
      if (i > 0) list += ", ";
      list += long_[i] ? "typeof(" + c + "), CASE WHEN typeof(" + c +
                             ") IN ('text', 'blob') THEN NULL ELSE " + c + " END"
                       : c;
    }
    return list;
  }

  std::string Sql(Shape shape) const {
    std::string sql = "SELECT " + SelectList() + " FROM " + source_.from;
    std::string where;
    if (HasKey(shape)) {
      // Forward in the b-tree's order is towards greater keys, unless it runs from the
      // greatest.
      const bool greater = Forward(shape) != source_.descending;
      const bool with_key = shape == kFromOn || shape == kUpTo;
      where = KeyTuple();
      where.replace(where.find('?'), 1, std::string(greater ? ">" : "<") + (with_key ? "=" : ""));
    }
    sql += WhereClause({source_.filter.sql, where});
    const size_t first = HasKey(shape) ? source_.key.size() + 1 : 1;
    return sql + " ORDER BY " + Order(Forward(shape)) + " LIMIT ?" + std::to_string(first) +
           " OFFSET ?" + std::to_string(first + 1);
  }

  sqlite3_stmt* Prepared(Shape shape) {
    Statement& statement = statements_[shape];
    if (!statement) statement = file_->Prepare(Sql(shape));
    return statement.get();
  }

  // The type of a field's stored value ("text", "integer", ...); none when the row is gone.
  std::optional<std::string> StoredType(const RowKey& key, size_t column) {
    Statement& statement = type_of_[column];
    if (!statement) {
      std::string where = KeyTuple();
      where.replace(where.find('?'), 1, "=");
      statement = file_->Prepare("SELECT typeof(" + source_.columns[column] + ") FROM " +
                                 source_.from + " WHERE " + where);
    }
    StatementRun run(statement.get());
    BindKey(statement.get(), key, 0);
    if (!file_->StepRow(statement.get(), "read a record of")) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0)));
  }

  // "SELECT column FROM source WHERE key = ..." (or SELECT * when the columns have no names
  // of their own; slot columns_.size()).
  sqlite3_stmt* Fetch(size_t column) {
    const bool whole_row = source_.columns.empty();
    Statement& statement = fetch_[whole_row ? columns_.size() : column];
    if (!statement) {
      std::string where = KeyTuple();
      where.replace(where.find('?'), 1, "=");
      statement = file_->Prepare("SELECT " + (whole_row ? "*" : source_.columns[column]) +
                                 " FROM " + source_.from + " WHERE " + where);
    }
    return statement.get();
  }

  void BindKey(sqlite3_stmt* statement, const RowKey& key, int first) const {
    if (key.parts.size() != source_.key.size()) {
      throw DataError("A record was asked for by a key of another record set.");
    }
    for (size_t i = 0; i < key.parts.size(); ++i) {
      BindRawSqliteValue(statement, first + static_cast<int>(i) + 1, key.parts[i]);
    }
  }

  // The rows of one read; `found_long` marks the columns whose values turned out very large
  // (the statement reads them whole until it is made again).
  RowBatch Run(Shape shape, const RowRequest& request, std::vector<bool>* found_long) {
    sqlite3_stmt* statement = Prepared(shape);
    StatementRun run(statement);
    BindConditions(statement, source_.filter);
    int next = 1;
    if (HasKey(shape)) {
      BindKey(statement, *request.from, 0);
      next += static_cast<int>(source_.key.size());
    }
    sqlite3_bind_int64(statement, next, static_cast<int64_t>(request.count));
    sqlite3_bind_int64(statement, next + 1, request.skip);
    BlobHandles blobs(columns_.size());
    RowBatch batch;
    size_t bytes = 0;
    while (batch.rows.size() < request.count) {
      const int code = sqlite3_step(statement);
      if (code == SQLITE_DONE) {
        batch.reached_end = true;
        break;
      }
      if (code != SQLITE_ROW) file_->Fail(code, "read a record of");
      batch.rows.push_back(ReadRow(statement, request.held_length, blobs, &bytes, found_long));
      if (bytes > kBatchValueBytes) break;
    }
    return batch;
  }

  Row ReadRow(sqlite3_stmt* statement, size_t held_length, BlobHandles& blobs, size_t* bytes,
              std::vector<bool>* found_long) {
    Row row;
    const int keys = static_cast<int>(source_.key.size());
    for (int i = 0; i < keys; ++i) row.key.parts.push_back(RawSqliteValue(statement, i));
    row.values.reserve(columns_.size());
    int at = keys;
    for (size_t column = 0; column < columns_.size(); ++column) {
      bool partial = false;
      if (long_[column]) {
        const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(statement, at));
        const std::string_view stored = type ? type : "";
        sqlite3_blob* blob = nullptr;
        if (stored == "text" || stored == "blob") {
          blob = blobs.At(file_->handle(), source_.blob_table, source_.blob_columns[column], column,
                          RowId(row.key));
        }
        if (blob != nullptr) {
          row.values.push_back(Start(blob, column, stored == "text", held_length, &partial));
        } else if (stored == "text" || stored == "blob") {
          row.values.push_back(std::monostate{});  // gone meanwhile, or not to be read so
          partial = true;
        } else {
          row.values.push_back(ReadSqliteValue(statement, at + 1, columns_[column].kind));
        }
        at += 2;
      } else {
        size_t value_bytes = 0;
        row.values.push_back(HeldSqliteValue(statement, at, columns_[column].kind, held_length,
                                             &partial, &value_bytes));
        *bytes += value_bytes;
        if (value_bytes > kLongValueBytes && ReadsAlone(column)) (*found_long)[column] = true;
        ++at;
      }
      if (partial) {
        row.partial.resize(columns_.size(), false);
        row.partial[column] = true;
      }
    }
    return row;
  }

  // The start of a text (`text`) or binary value through its open handle: `longest`
  // characters or bytes (0: the whole, unless it is very large: then nothing).
  FieldValue Start(sqlite3_blob* blob, size_t column, bool text, size_t longest, bool* partial) {
    const auto size = static_cast<size_t>(sqlite3_blob_bytes(blob));
    size_t wanted = longest == 0 ? size : (text ? longest * kMaxUtf8Bytes : longest);
    if (longest == 0 && size > kLongValueBytes) wanted = 0;
    std::string bytes(std::min(wanted, size), '\0');
    if (!bytes.empty() &&
        sqlite3_blob_read(blob, bytes.data(), static_cast<int>(bytes.size()), 0) != SQLITE_OK) {
      *partial = true;
      return std::monostate{};
    }
    *partial = bytes.size() < size;
    if (longest == 0 && *partial) return std::monostate{};
    FieldValue value = text ? ReadSqliteText(bytes, columns_[column].kind)
                            : FieldValue(Bytes(bytes.begin(), bytes.end()));
    if (longest > 0) {
      const FieldValue whole = value;
      Shorten(value, longest);
      *partial = *partial || !(value == whole);
    }
    return value;
  }

  std::shared_ptr<SqliteFile> file_;
  KeyedSource source_;
  std::vector<ColumnInfo> columns_;
  std::vector<bool> long_;  // by column: its values have been very large
  std::array<Statement, kShapes> statements_;
  std::vector<Statement> fetch_;    // by column, then the whole row
  std::vector<Statement> type_of_;  // by column
  Statement count_;
  Statement count_before_;
  uint64_t generation_;  // of the connection the statements above were made on
  ChangeWatch watch_;
};

}  // namespace

std::unique_ptr<ResultSet> OpenKeyedResult(std::shared_ptr<SqliteFile> file, KeyedSource source,
                                           std::vector<ColumnInfo> columns) {
  const bool filtered = !source.filter.sql.empty();
  auto result =
      std::make_unique<KeyedResult>(std::move(file), std::move(source), std::move(columns));
  if (!filtered && !result->ReadsByKey()) return nullptr;
  return result;
}

}  // namespace clientes

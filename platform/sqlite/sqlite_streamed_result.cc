#include "platform/sqlite/sqlite_streamed_result.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/data/data_error.h"
#include "platform/data/find_text.h"
#include "platform/sqlite/sqlite_reshape.h"
#include "platform/sqlite/sqlite_text_search.h"
#include "platform/sqlite/sqlite_values.h"

namespace clientes {
namespace {

// The text of one statement without the semicolons and blanks that may end it.
std::string_view StatementText(std::string_view query) {
  while (!query.empty() && (query.back() == ';' || query.back() == ' ' || query.back() == '\t' ||
                            query.back() == '\r' || query.back() == '\n')) {
    query.remove_suffix(1);
  }
  return query;
}

class StreamedResult : public ResultSet {
 public:
  StreamedResult(std::shared_ptr<SqliteFile> file, std::string_view query, Statement statement)
      : file_(std::move(file)),
        text_(StatementText(query)),
        statement_(std::move(statement)),
        generation_(file_->generation()),
        watch_(*file_) {
    const int count = sqlite3_column_count(statement_.get());
    for (int i = 0; i < count; ++i) columns_.push_back(DescribeSqliteColumn(statement_.get(), i));
    PrepareAround();
    // Reshaped, the query is read as a table whose columns are named by their names, which
    // must tell them apart.
    if (wrapped_) {
      reshaped_.from = "(\n" + text_ + "\n)";
      for (const ColumnInfo& column : columns_) {
        for (const std::string& named : reshaped_.columns) {
          if (sqlite3_stricmp(named.c_str(), QuotedIdentifier(column.name).c_str()) == 0) {
            reshaped_.columns.clear();
            return;
          }
        }
        reshaped_.columns.push_back(QuotedIdentifier(column.name));
      }
    }
  }

  const std::vector<ColumnInfo>& Columns() const override { return columns_; }

  RowBatch ReadRows(const RowRequest& request) override {
    file_->StartClock();
    Renew();
    RowBatch batch;
    // The ordinals asked for: first.. forward, or ..last backward.
    if (request.direction == Direction::kForward) {
      int64_t first = request.skip + 1;
      if (request.from != nullptr) first += Ordinal(*request.from) - (request.include_from ? 1 : 0);
      batch = Read(first, static_cast<int64_t>(request.count), request.held_length);
    } else {
      const int64_t before =
          request.from ? Ordinal(*request.from) + (request.include_from ? 1 : 0) : Count() + 1;
      const int64_t last = before - 1 - request.skip;
      int64_t rows = std::min<int64_t>(last, static_cast<int64_t>(request.count));
      // The rows nearest `before`: when a batch stops early for its size, read fewer.
      while (rows > 0) {
        batch = Read(last - rows + 1, rows, request.held_length);
        const auto read = static_cast<int64_t>(batch.rows.size());
        if (read == rows || batch.reached_end) break;
        rows = std::max<int64_t>(1, read);
      }
      std::reverse(batch.rows.begin(), batch.rows.end());
      batch.reached_end = last - rows < 1;
    }
    return batch;
  }

  std::optional<FieldValue> ReadField(const RowKey& key, size_t column, size_t longest) override {
    file_->StartClock();
    Renew();
    std::optional<FieldValue> value;
    Run(Ordinal(key), 1, [&](sqlite3_stmt* statement) {
      value = ReadSqliteValue(statement, static_cast<int>(column), columns_[column].kind);
      if (longest > 0) Shorten(*value, longest);
      return false;
    });
    return value;
  }

  // Read once for as long as the file stays as it was (reading the last rows needs it too).
  int64_t Count() override {
    std::string state = watch_.State();
    if (count_ && state == count_state_) return *count_;
    file_->StartClock();
    Renew();
    int64_t rows = 0;
    if (counted_) {
      rows = file_->ScalarInteger(counted_.get()).value_or(0);
    } else {
      Run(1, -1, [&](sqlite3_stmt*) {
        ++rows;
        return true;
      });
    }
    count_ = rows;
    count_state_ = std::move(state);
    return rows;
  }

  bool Changed() override { return watch_.Changed(); }

  std::unique_ptr<ResultSet> Reshape(const ResultShape& shape) override {
    return ReshapeSqliteResult(file_, reshaped_, columns_, shape);
  }

  // The query's rows in its own order, looked at by the one field's own text.
  std::optional<FoundRow> FindRow(const FindRequest& request) override {
    file_->StartClock();
    Renew();
    const int column = static_cast<int>(request.column);
    const FieldKind kind = columns_.at(request.column).kind;
    const TextSearch search(request.text);
    const auto holds = [&](sqlite3_stmt* statement) {
      return ColumnHoldsText(search, statement, column, kind);
    };
    std::optional<int64_t> found;
    if (request.direction == Direction::kForward) {
      const int64_t first =
          request.from ? Ordinal(*request.from) + (request.include_from ? 0 : 1) : 1;
      int64_t ordinal = first;
      Run(first, -1, [&](sqlite3_stmt* statement) {
        if (holds(statement)) found = ordinal;
        ++ordinal;
        return !found;
      });
      if (!found) return std::nullopt;
      return FoundRow{{{*found}}, request.from ? *found - Ordinal(*request.from) : *found};
    }
    const int64_t last =
        request.from ? Ordinal(*request.from) - (request.include_from ? 0 : 1) : Count();
    int64_t ordinal = 1;
    if (last >= 1) {
      Run(1, last, [&](sqlite3_stmt* statement) {
        if (holds(statement)) found = ordinal;
        ++ordinal;
        return true;
      });
    }
    if (!found) return std::nullopt;
    return FoundRow{{{*found}},
                    request.from ? Ordinal(*request.from) - *found : Count() - *found + 1};
  }

 private:
  // The query wrapped to read a part of it, and to count it, when it can be.
  void PrepareAround() {
    // The query goes inside the parentheses on lines of its own, so that a comment that
    // ends it ends before them.
    wrapped_ = file_->TryPrepare("SELECT * FROM (\n" + text_ + "\n) LIMIT ?1 OFFSET ?2");
    if (wrapped_ && (sqlite3_column_count(wrapped_.get()) != static_cast<int>(columns_.size()) ||
                     !sqlite3_stmt_readonly(wrapped_.get()))) {
      wrapped_.reset();
    }
    counted_.reset();
    if (wrapped_) counted_ = file_->TryPrepare("SELECT count(*) FROM (\n" + text_ + "\n)");
  }

  // Makes the statements again on the connection the file now reads through.
  void Renew() {
    if (generation_ == file_->generation()) return;
    generation_ = file_->generation();
    statement_ = file_->Prepare(text_);
    PrepareAround();
  }

  static int64_t Ordinal(const RowKey& key) {
    const auto* ordinal = key.parts.size() == 1 ? std::get_if<int64_t>(&key.parts[0]) : nullptr;
    if (ordinal == nullptr)
      throw DataError("A record was asked for by a key of another record set.");
    return *ordinal;
  }

  // Runs the query from the row of ordinal `first` for up to `limit` rows (-1: to the end),
  // handing each to `use` until it answers false; answers whether the end was met.
  template <class Use>
  bool Run(int64_t first, int64_t limit, const Use& use) {
    sqlite3_stmt* statement = wrapped_ ? wrapped_.get() : statement_.get();
    StatementRun run(statement);
    int64_t passed = 0;
    if (wrapped_) {
      sqlite3_bind_int64(statement, 1, limit);
      sqlite3_bind_int64(statement, 2, first - 1);
      passed = first - 1;
    }
    for (int64_t taken = 0; limit < 0 || taken < limit;) {
      const int code = sqlite3_step(statement);
      if (code == SQLITE_DONE) return true;
      if (code != SQLITE_ROW) file_->Fail(code, "read");
      if (passed++ < first - 1) continue;
      ++taken;
      if (!use(statement)) return false;
    }
    return false;
  }

  // Rows first.. of ordinals, up to `count` of them, in order.
  RowBatch Read(int64_t first, int64_t count, size_t held_length) {
    RowBatch batch;
    size_t bytes = 0;
    int64_t ordinal = first;
    const bool ended = Run(first, count, [&](sqlite3_stmt* statement) {
      Row row;
      row.key.parts.push_back(ordinal++);
      ReadValues(statement, held_length, row, &bytes);
      batch.rows.push_back(std::move(row));
      return bytes <= kBatchValueBytes;
    });
    batch.reached_end = ended && static_cast<int64_t>(batch.rows.size()) < count;
    return batch;
  }

  void ReadValues(sqlite3_stmt* statement, size_t held_length, Row& row, size_t* bytes) const {
    row.values.reserve(columns_.size());
    for (size_t i = 0; i < columns_.size(); ++i) {
      bool partial = false;
      size_t value_bytes = 0;
      row.values.push_back(HeldSqliteValue(statement, static_cast<int>(i), columns_[i].kind,
                                           held_length, &partial, &value_bytes));
      *bytes += value_bytes;
      if (partial) {
        row.partial.resize(columns_.size(), false);
        row.partial[i] = true;
      }
    }
  }

  std::shared_ptr<SqliteFile> file_;
  std::string text_;     // the query's one statement
  Statement statement_;  // the query as written
  Statement wrapped_;    // ... LIMIT ?1 OFFSET ?2 around it, when it can be wrapped
  Statement counted_;    // count(*) around it
  std::vector<ColumnInfo> columns_;
  uint64_t generation_;     // of the connection the statements above were made on
  ReshapeSource reshaped_;  // the query as a source without a key
  ChangeWatch watch_;
  std::optional<int64_t> count_;
  std::string count_state_;  // the file's state when count_ was read
};

}  // namespace

std::unique_ptr<ResultSet> OpenStreamedResult(std::shared_ptr<SqliteFile> file,
                                              std::string_view query, Statement statement) {
  return std::make_unique<StreamedResult>(std::move(file), query, std::move(statement));
}

}  // namespace clientes

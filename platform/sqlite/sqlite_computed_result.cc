#include "platform/sqlite/sqlite_computed_result.h"

#include <array>
#include <atomic>
#include <chrono>
#include <map>
#include <optional>
#include <thread>
#include <tuple>
#include <utility>

#include "platform/data/data_error.h"
#include "platform/data/stop_check.h"
#include "platform/sqlite/field_by_key_result.h"
#include "platform/sqlite/sqlite_text_search.h"
#include "platform/sqlite/sqlite_values.h"

namespace clientes {
namespace {

// How often a read that waits for the table looks whether it is there (and whether the user
// stopped the wait).
constexpr std::chrono::milliseconds kTableWait{10};
// The first read by values reads this many rows, which serve the pages after the first
// screen while the table is being filled: each other read by values is a pass over the source.
constexpr size_t kReadAhead = 512;

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string joined;
  for (const std::string& part : parts) joined += (joined.empty() ? "" : ", ") + part;
  return joined;
}

std::vector<std::string> Expressions(const std::vector<OrderTerm>& terms) {
  std::vector<std::string> expressions;
  for (const OrderTerm& term : terms) expressions.push_back(term.expression);
  return expressions;
}

int64_t OrdinalOf(const RowKey& key) {
  const auto* ordinal = key.parts.empty() ? nullptr : std::get_if<int64_t>(&key.parts[0]);
  if (ordinal == nullptr) throw DataError("A record was asked for by a key of another record set.");
  return *ordinal;
}

// A name no other temporary table of this process takes.
std::string NewTableName() {
  static std::atomic<uint64_t> made{0};
  return "clientes_rows_" + std::to_string(++made);
}

class ComputedResult : public FieldByKeyResult {
 public:
  ComputedResult(std::shared_ptr<SqliteFile> file, ComputedPlan plan)
      : file_(std::move(file)),
        plan_(std::move(plan)),
        table_(NewTableName()),
        table_relation_(Replaced(plan_.table_relation, "{table}", "temp." + table_)),
        generation_(file_->generation()),
        watch_(*file_) {}

  // The table goes with the sibling it is in.
  ~ComputedResult() override { StopFilling(); }
  ComputedResult(const ComputedResult&) = delete;
  ComputedResult& operator=(const ComputedResult&) = delete;

  // Computes the table here when the rows cannot be read without it (the user may stop
  // that); otherwise that waits for the first read, so that it does not slow the first rows.
  void Start() {
    if (!plan_.terms.empty()) return;
    sibling_ = file_->OpenSibling();
    sibling_->AskUserToStop(true);
    Fill(*sibling_);
    sibling_->AskUserToStop(false);
    reader_ = sibling_.get();
    state_.store(kBuilt);
  }

  const std::vector<ColumnInfo>& Columns() const override { return plan_.columns; }

  RowBatch ReadRows(const RowRequest& request) override {
    const bool forward = request.direction == Direction::kForward;
    int64_t first = 1;
    if (request.from != nullptr) {
      const int64_t from = OrdinalOf(*request.from);
      first =
          forward ? from + (request.include_from ? 0 : 1) : from - (request.include_from ? 0 : 1);
    } else if (!forward) {
      first = Count();
    }
    first += forward ? request.skip : -request.skip;
    if (TableReady()) return ReadTable(request, first);
    if (std::optional<RowBatch> held = FromReadAhead(request, first)) return std::move(*held);
    // Past what the first read read ahead: a read by values would be one more pass over the
    // source beside the one under way, which gives every row.
    if (Filling()) {
      WaitForTable();
      return ReadTable(request, first);
    }
    return ReadByValues(request, first);
  }

  int64_t Count() override {
    if (TableReady()) return rows_;
    if (Filling()) {
      WaitForTable();
      return rows_;
    }
    std::string state = watch_.State();
    if (count_ && state == count_state_) return *count_;
    file_->StartLongOperation();  // a pass over the source
    Statement count =
        file_->Prepare("SELECT count(*) FROM " + plan_.relation + WhereClause({plan_.where}));
    BindConditions(count.get(), plan_.bound);
    count_ = file_->ScalarInteger(count.get()).value_or(0);
    count_state_ = std::move(state);
    return *count_;
  }

  // A file changed keeps the order a query was read in (its table holds the rows as they
  // were); an order of a source with a key is computed again.
  bool Changed() override {
    if (!watch_.Changed()) return false;
    if (!plan_.terms.empty()) {
      StopFilling();
      sibling_.reset();
      reader_ = nullptr;
      state_.store(kBuilding);
      rows_ = 0;
      count_.reset();
    }
    ahead_.reset();
    return true;
  }

  // In the table, once it is there (the user may stop the wait).
  std::optional<FoundRow> FindRow(const FindRequest& request) override {
    WaitForTable();
    reader_->StartClock();
    const bool forward = request.direction == Direction::kForward;
    std::string range;
    if (request.from != nullptr) {
      range = std::string("m.rowid ") + (forward ? ">" : "<") + (request.include_from ? "=" : "") +
              " ?1";
    }
    const std::string& column = plan_.table_values[request.column];
    Statement find = reader_->Prepare(
        "SELECT m.rowid" + TermList(plan_.table_terms) + " FROM " + table_relation_ +
        WhereClause({range, HoldsTextCall(column, 2, plan_.columns[request.column].kind)}) +
        " ORDER BY m.rowid" + (forward ? "" : " DESC") + " LIMIT 1");
    const int64_t from = request.from != nullptr ? OrdinalOf(*request.from) : 0;
    if (request.from != nullptr) sqlite3_bind_int64(find.get(), 1, from);
    sqlite3_bind_text(find.get(), 2, request.text.data(), static_cast<int>(request.text.size()),
                      SQLITE_TRANSIENT);
    StatementRun run(find.get());
    if (!reader_->StepRow(find.get(), "search")) return std::nullopt;
    FoundRow found;
    for (int i = 0; i <= static_cast<int>(plan_.table_terms.size()); ++i) {
      found.key.parts.push_back(RawSqliteValue(find.get(), i));
    }
    const int64_t at = OrdinalOf(found.key);
    if (request.from != nullptr) {
      found.steps = forward ? at - from : from - at;
    } else {
      found.steps = forward ? at : rows_ - at + 1;
    }
    return found;
  }

 private:
  enum State : int { kBuilding, kBuilt, kFailed };

  static std::string TermList(const std::vector<std::string>& terms) {
    return terms.empty() ? "" : ", " + Joined(terms);
  }

  void Fill(SqliteFile& connection) {
    std::vector<std::string> columns;
    for (size_t i = 1; i <= plan_.kept.size(); ++i) columns.push_back("k" + std::to_string(i));
    connection.Execute("CREATE TEMP TABLE " + table_ + " (" + Joined(columns) + ")");
    Statement fill = connection.Prepare(
        "INSERT INTO temp." + table_ + " SELECT " + Joined(plan_.kept) + " FROM " + plan_.relation +
        WhereClause({plan_.where}) +
        (plan_.build_order.empty()
             ? ""
             : " ORDER BY " + OrderClause(plan_.build_order, Direction::kForward)));
    BindConditions(fill.get(), plan_.bound);
    const int code = sqlite3_step(fill.get());
    if (code != SQLITE_DONE) connection.Fail(code, "sort");
    rows_ = sqlite3_changes64(connection.handle());
  }

  // Whether the table is being filled on another thread.
  bool Filling() const { return builder_.joinable() && state_.load() == kBuilding; }

  void StopFilling() {
    if (!builder_.joinable()) return;
    sibling_->Abandon();
    builder_.join();
  }

  // Statements made on a connection the file has since opened again are made again.
  void Renew() {
    if (generation_ == file_->generation()) return;
    generation_ = file_->generation();
    value_reads_.clear();
    ahead_.reset();
  }

  // Starts computing the table on a connection of its own, on another thread, unless it is
  // under way.
  void StartFilling() {
    if (sibling_) return;
    sibling_ = file_->OpenSibling();
    // An SQLite built for one thread only computes the table here and now.
    if (sqlite3_threadsafe() == 0) {
      sibling_->AskUserToStop(true);
      Fill(*sibling_);
      sibling_->AskUserToStop(false);
      state_.store(kBuilt);
      return;
    }
    builder_ = std::thread([this] {
      try {
        Fill(*sibling_);
        state_.store(kBuilt);
      } catch (const std::exception& error) {
        failure_ = error.what();
        state_.store(kFailed);
      }
    });
  }

  // Whether the table is there, switching the reads to it when it has just come.
  bool TableReady() {
    if (reader_ != nullptr) return true;
    const int state = state_.load();
    if (state == kBuilding) return false;
    if (builder_.joinable()) builder_.join();
    // After a failure the reads by value go on; one that is the file's shows in the next.
    if (state == kFailed) return false;
    reader_ = sibling_.get();
    return true;
  }

  void WaitForTable() {
    StartFilling();
    while (!TableReady()) {
      if (state_.load() == kFailed) throw DataError(failure_);
      if (file_->StopRequested()) throw DataStopped();
      std::this_thread::sleep_for(kTableWait);
    }
  }

  // Rows first.. (forward) or ..first (backward) of the table.
  RowBatch ReadTable(const RowRequest& request, int64_t first) {
    const bool forward = request.direction == Direction::kForward;
    Statement& statement = table_reads_[forward ? 0 : 1];
    if (!statement) {
      statement = reader_->Prepare("SELECT m.rowid" + TermList(plan_.table_terms) + ", " +
                                   Joined(plan_.table_values) + " FROM " + table_relation_ +
                                   " WHERE m.rowid " + (forward ? ">=" : "<=") +
                                   " ?1 ORDER BY m.rowid" + (forward ? "" : " DESC") + " LIMIT ?2");
    }
    reader_->StartClock();
    StatementRun run(statement.get());
    sqlite3_bind_int64(statement.get(), 1, first);
    sqlite3_bind_int64(statement.get(), 2, static_cast<int64_t>(request.count));
    RowBatch batch;
    const bool full = Collect(
        *reader_, statement.get(), request, 1, 1 + plan_.table_terms.size(),
        [](sqlite3_stmt* row, int64_t) { return RawSqliteValue(row, 0); }, &batch);
    const auto last = first + (forward ? 1 : -1) * (static_cast<int64_t>(request.count) - 1);
    batch.reached_end = full && (forward ? last >= rows_ : last <= 1);
    return batch;
  }

  // The rows next to the row of `request.from` by its terms' values, on the file's own
  // connection; the first one's ordinal is `first`.
  RowBatch ReadByValues(const RowRequest& request, int64_t first) {
    const bool forward = request.direction == Direction::kForward;
    const bool reading_ahead = !ahead_ && request.from == nullptr && forward && request.skip == 0;
    RowRequest asked = request;
    if (reading_ahead) asked.count = std::max(request.count, kReadAhead);
    std::vector<FieldValue> from;
    if (request.from != nullptr) {
      from.assign(request.from->parts.begin() + 1, request.from->parts.end());
      if (from.size() != plan_.terms.size()) {
        throw DataError("A record was asked for by a key of another record set.");
      }
    }
    Renew();
    const auto slot =
        std::make_tuple(forward, request.from != nullptr, request.include_from, NullPattern(from));
    Statement& statement = value_reads_[slot];
    if (!statement) {
      const std::string beyond =
          request.from == nullptr
              ? ""
              : BeyondCondition(plan_.terms, from, request.direction, request.include_from, 3);
      statement = file_->Prepare(
          "SELECT " + Joined(Expressions(plan_.terms)) + ", " + Joined(plan_.values) + " FROM " +
          plan_.relation + WhereClause({plan_.where, beyond}) + " ORDER BY " +
          OrderClause(plan_.terms, request.direction) + " LIMIT ?1 OFFSET ?2");
    }
    file_->StartLongOperation();  // a pass over the source
    StatementRun run(statement.get());
    BindConditions(statement.get(), plan_.bound);
    BindBeyond(statement.get(), from, 3);
    sqlite3_bind_int64(statement.get(), 1, static_cast<int64_t>(asked.count));
    sqlite3_bind_int64(statement.get(), 2, request.skip);
    RowBatch batch;
    const int64_t step = forward ? 1 : -1;
    Collect(
        *file_, statement.get(), asked, 0, plan_.terms.size(),
        [first, step](sqlite3_stmt*, int64_t index) { return FieldValue(first + step * index); },
        &batch);
    StartFilling();
    if (!reading_ahead) return batch;
    ahead_ = ReadAhead{std::move(batch.rows), batch.reached_end, request.held_length};
    return *FromReadAhead(request, first);
  }

  // The rows a read asks for, from those read ahead, when they hold them.
  std::optional<RowBatch> FromReadAhead(const RowRequest& request, int64_t first) const {
    if (!ahead_ || ahead_->held_length != request.held_length) return std::nullopt;
    const auto size = static_cast<int64_t>(ahead_->rows.size());
    const auto count = static_cast<int64_t>(request.count);
    RowBatch batch;
    if (request.direction == Direction::kForward) {
      const int64_t last = first + count - 1;
      if (first < 1 || first > size + 1 || (last > size && !ahead_->to_end)) return std::nullopt;
      for (int64_t at = first; at <= std::min(last, size); ++at) {
        batch.rows.push_back(ahead_->rows[static_cast<size_t>(at - 1)]);
      }
      batch.reached_end = ahead_->to_end && last >= size;
      return batch;
    }
    if (first < 1 || first > size) return std::nullopt;
    const int64_t last = first - count + 1;
    for (int64_t at = first; at >= std::max<int64_t>(last, 1); --at) {
      batch.rows.push_back(ahead_->rows[static_cast<size_t>(at - 1)]);
    }
    batch.reached_end = last <= 1;
    return batch;
  }

  // Steps `statement` for up to request.count rows: the key of each is its ordinal (given by
  // ordinal(statement, index)) and the values of the statement's columns first_term ..
  // first_value - 1; the row's values follow. Answers whether it was not cut short for the
  // bytes; sets reached_end when the rows ran out.
  template <class Ordinal>
  bool Collect(const SqliteFile& connection, sqlite3_stmt* statement, const RowRequest& request,
               size_t first_term, size_t first_value, const Ordinal& ordinal,
               RowBatch* batch) const {
    size_t bytes = 0;
    while (batch->rows.size() < request.count) {
      const int code = sqlite3_step(statement);
      if (code == SQLITE_DONE) {
        batch->reached_end = true;
        return true;
      }
      if (code != SQLITE_ROW) connection.Fail(code, "read a record of");
      Row row;
      row.key.parts.push_back(ordinal(statement, static_cast<int64_t>(batch->rows.size())));
      for (size_t i = first_term; i < first_value; ++i) {
        row.key.parts.push_back(RawSqliteValue(statement, static_cast<int>(i)));
      }
      row.values.reserve(plan_.columns.size());
      for (size_t i = 0; i < plan_.columns.size(); ++i) {
        bool partial = false;
        size_t value_bytes = 0;
        row.values.push_back(HeldSqliteValue(statement, static_cast<int>(first_value + i),
                                             plan_.columns[i].kind, request.held_length, &partial,
                                             &value_bytes));
        bytes += value_bytes;
        if (partial) {
          row.partial.resize(plan_.columns.size(), false);
          row.partial[i] = true;
        }
      }
      batch->rows.push_back(std::move(row));
      if (bytes > kBatchValueBytes) return false;
    }
    return true;
  }

  // One field of the row at `key`: from the table by its ordinal, or, before it is there, by
  // the key's values.
  std::optional<FieldValue> Field(const RowKey& key, size_t column, bool stored) override {
    std::vector<FieldValue> values(key.parts.begin() + (key.parts.empty() ? 0 : 1),
                                   key.parts.end());
    bool by_table = plan_.terms.empty() || TableReady();
    if (!by_table && Filling()) {
      // A group's values by value are a pass over the source: the table is nearer.
      WaitForTable();
      by_table = true;
    }
    SqliteFile& connection = by_table ? *reader_ : *file_;
    Statement statement;
    if (by_table) {
      statement = connection.Prepare("SELECT " + plan_.table_values[column] + " FROM " +
                                     table_relation_ + " WHERE m.rowid = ?1");
      sqlite3_bind_int64(statement.get(), 1, OrdinalOf(key));
    } else {
      if (values.size() != plan_.terms.size()) {
        throw DataError("A record was asked for by a key of another record set.");
      }
      statement = connection.Prepare("SELECT " + plan_.values[column] + " FROM " + plan_.relation +
                                     " WHERE " + SameValues(plan_.terms, values, 1));
      BindConditions(statement.get(), plan_.bound);
      BindBeyond(statement.get(), values, 1);
    }
    if (by_table) {
      connection.StartClock();
    } else {
      connection.StartLongOperation();  // a group's values come from a pass over the source
    }
    StatementRun run(statement.get());
    if (!connection.StepRow(statement.get(), "read a record of")) return std::nullopt;
    return stored ? RawSqliteValue(statement.get(), 0)
                  : ReadSqliteValue(statement.get(), 0, plan_.columns[column].kind);
  }

  std::shared_ptr<SqliteFile> file_;
  ComputedPlan plan_;
  std::string table_;
  std::string table_relation_;  // with the table's name
  uint64_t generation_;         // of the file's connection the statements by value were made on
  std::shared_ptr<SqliteFile> sibling_;
  std::thread builder_;
  std::atomic<int> state_{kBuilding};
  std::string failure_;                   // the builder's, once state_ is kFailed
  int64_t rows_ = 0;                      // in the table, once it is there
  SqliteFile* reader_ = nullptr;          // the connection whose table is read, once it is there
  std::array<Statement, 2> table_reads_;  // forward, backward
  std::map<std::tuple<bool, bool, bool, uint64_t>, Statement> value_reads_;
  struct ReadAhead {
    std::vector<Row> rows;  // from the first, in order
    bool to_end = false;    // the last of them is the last row
    size_t held_length = 0;
  };
  std::optional<ReadAhead> ahead_;
  ChangeWatch watch_;
  std::optional<int64_t> count_;
  std::string count_state_;
};

}  // namespace

std::unique_ptr<ResultSet> OpenComputedResult(std::shared_ptr<SqliteFile> file, ComputedPlan plan) {
  auto result = std::make_unique<ComputedResult>(std::move(file), std::move(plan));
  result->Start();
  return result;
}

}  // namespace clientes

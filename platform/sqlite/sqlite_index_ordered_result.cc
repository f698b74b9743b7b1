/*
 * Serves the rows of a sorted, possibly filtered source by building SQL from an IndexOrderPlan and
 * running it on the shared file. OpenIndexOrderedResult builds the result first and gives it out
 * only if SQLite's plan for the full forward read walks one b-tree. Every row then carries a key
 * of the sorted value followed by the source's key, and reads, searches and single fields all
 * start from such a key. Read statements are kept by their SQL text and dropped when the file's
 * connection changes, while the row count is kept with the file state it was taken in.
 */
#include "platform/sqlite/sqlite_index_ordered_result.h"

#include <map>
#include <optional>
#include <utility>

#include "platform/data/data_error.h"
#include "platform/sqlite/field_by_key_result.h"
#include "platform/sqlite/sqlite_text_search.h"
#include "platform/sqlite/sqlite_values.h"

namespace clientes {
namespace {

// Reads of a source with a key, never an endless view: they may take as long as a filter's
// rows take to meet (SqliteFile::StartLongOperation).
//
// The parameters of a read: its limit and offset, then the row's value and key.
constexpr int kLimit = 1, kOffset = 2, kValue = 3, kFirstKey = 4;

std::string Joined(const std::vector<std::string>& parts) {
  std::string joined;
  for (const std::string& part : parts) joined += (joined.empty() ? "" : ", ") + part;
  return joined;
}

// Each kind of statement numbers its own parameters: reads and part counts use the constants
// above, while FindRow and Field count from 1. A condition built for one cannot be bound by the
// other's code.
class IndexOrderedResult : public FieldByKeyResult {
 public:
  IndexOrderedResult(std::shared_ptr<SqliteFile> file, IndexOrderPlan plan)
      : file_(std::move(file)),
        plan_(std::move(plan)),
        generation_(file_->generation()),
        watch_(*file_) {
    // The key terms take the column's own direction, so one index walked one way gives the whole
    // order. Row keys hold one value per term in this same sequence: a two-column key makes three
    // parts, with the sorted value at 0.
    terms_.push_back(plan_.column);
    for (const std::string& key : plan_.key) terms_.push_back({key, plan_.column.descending});
  }

  // Whether SQLite reads the order through an index.
  bool ReadThroughIndex() const { return WalksOneBtree(*file_, Sql("", Direction::kForward)); }

  const std::vector<ColumnInfo>& Columns() const override { return plan_.columns; }

  RowBatch ReadRows(const RowRequest& request) override {
    file_->StartLongOperation();
    RowBatch batch;
    size_t bytes = 0;
    if (request.from == nullptr) {
      // With no row to start from, a single statement covers the whole order and the skip is
      // simply its OFFSET.
      batch.reached_end =
          Read(Sql("", request.direction), {}, request, request.skip, &batch, &bytes);
      return batch;
    }
    const std::vector<FieldValue>& from = Parts(*request.from);
    // The skip runs across the parts. With a skip of 5 and 3 rows in the first part, OFFSET 5
    // yields nothing there, CountIn takes off 3, and the next part is read with OFFSET 2.
    int64_t skip = request.skip;
    for (const std::string& part : Parts(from, request)) {
      const size_t before = batch.rows.size();
      const bool ended = Read(Sql(part, request.direction), from, request, skip, &batch, &bytes);
      // A part that did not run out has filled the batch, by rows or by bytes, so later parts wait
      // for the next read. Going on would leave a gap in the order.
      if (!ended) return batch;
      if (batch.rows.size() > before) {
        // Rows came back, so the whole skip was used up inside this part.
        skip = 0;
      } else if (skip > 0) {
        skip -= std::min(skip, CountIn(part, from));
      }
    }
    batch.reached_end = true;
    return batch;
  }

  int64_t Count() override {
    // The state is taken before counting. A commit that lands during the count then leaves an
    // older state beside it, and the next call counts again instead of keeping a stale number.
    std::string state = watch_.State();
    if (count_ && state == count_state_) return *count_;
    count_ = CountIn("", {});
    count_state_ = std::move(state);
    return *count_;
  }

  // This may open the file again and so advance its generation; Prepared notices that at the next
  // read.
  bool Changed() override { return watch_.Changed(); }

  std::optional<FoundRow> FindRow(const FindRequest& request) override {
    file_->StartLongOperation();
    const std::string& column = plan_.values[request.column];
    // Parameter 1 is the text sought, so the conditions on the starting row are numbered from 2,
    // both here and where they are bound.
    const std::string holds = HoldsTextCall(column, 1, plan_.columns[request.column].kind);
    std::vector<FieldValue> from;
    std::string beyond;
    if (request.from != nullptr) {
      from = Parts(*request.from);
      beyond = BeyondCondition(terms_, from, request.direction, request.include_from, 2);
    }
    // Ordering in the search direction with LIMIT 1 makes the first match the nearest one. Only
    // the key is selected, as the caller gets no field values from here.
    Statement find = file_->Prepare("SELECT " + Joined(Expressions()) + " FROM " + plan_.relation +
                                    WhereClause({plan_.where, beyond, holds}) + " ORDER BY " +
                                    OrderClause(terms_, request.direction) + " LIMIT 1");
    BindConditions(find.get(), plan_.bound);
    BindBeyond(find.get(), from, 2);
    sqlite3_bind_text(find.get(), 1, request.text.data(), static_cast<int>(request.text.size()),
                      SQLITE_TRANSIENT);
    FoundRow found;
    {
      // The key is copied out inside this block because the reset at its end takes the row away;
      // the search's read is thus over before the count begins.
      StatementRun run(find.get());
      if (!file_->StepRow(find.get(), "search")) return std::nullopt;
      for (int i = 0; i < static_cast<int>(terms_.size()); ++i) {
        found.key.parts.push_back(RawSqliteValue(find.get(), i));
      }
    }
    // The rows passed on the way: those beyond `from` up to the row found (from an end,
    // every row up to it).
    const Direction back =
        request.direction == Direction::kForward ? Direction::kBackward : Direction::kForward;
    // The found row's parameters come first, one per term, and the starting row's follow. With one
    // key column these are 1 and 2, then 3 onwards.
    const int after = 1 + static_cast<int>(terms_.size());
    // Looking back from the found row, itself included, and leaving out the starting row gives the
    // distance. From the 100th row to the 200th it is 100; when the search stops on its starting
    // row it is 0, whatever include_from says. The text condition is left out, since rows that do
    // not match are passed over too.
    std::string passed = BeyondCondition(terms_, found.key.parts, back, /*include=*/true, 1);
    if (request.from != nullptr) {
      passed += " AND " + BeyondCondition(terms_, from, request.direction, false, after);
    }
    Statement count = file_->Prepare("SELECT count(*) FROM " + plan_.relation +
                                     WhereClause({plan_.where, passed}));
    BindConditions(count.get(), plan_.bound);
    BindBeyond(count.get(), found.key.parts, 1);
    BindBeyond(count.get(), from, after);
    found.steps = file_->ScalarInteger(count.get()).value_or(0);
    return found;
  }

 private:
  std::vector<std::string> Expressions() const {
    std::vector<std::string> expressions;
    for (const OrderTerm& term : terms_) expressions.push_back(term.expression);
    return expressions;
  }

  const std::vector<FieldValue>& Parts(const RowKey& key) const {
    // Only the number of parts is checked, not where the key came from. The reference returned
    // points into the key, which must outlive its use.
    if (key.parts.size() != terms_.size()) {
      throw DataError("A record was asked for by a key of another record set.");
    }
    return key.parts;
  }

  // The parts of a read next to the row of value and key `from`, in order (see the header).
  std::vector<std::string> Parts(const std::vector<FieldValue>& from,
                                 const RowRequest& request) const {
    const std::string& column = plan_.column.expression;
    // True when the read goes towards larger values: ascending forward or descending backward.
    const bool up = plan_.column.descending == (request.direction == Direction::kBackward);
    const bool null = std::holds_alternative<std::monostate>(from[0]);
    std::string keys, parameters;
    for (size_t i = 0; i < plan_.key.size(); ++i) {
      keys += (i ? ", " : "") + plan_.key[i];
      parameters += (i ? ", ?" : "?") + std::to_string(kFirstKey + static_cast<int>(i));
    }
    std::vector<std::string> parts;
    // The key is compared as a row value, column by column from the left. For an ascending column
    // c and key k, reading forward from a non-null value gives "c = ?3 AND (k) > (?4)", then "c >
    // ?3"; reading backward gives "<" in both, then "c IS NULL". A null needs IS NULL because "="
    // never matches it.
    parts.push_back((null ? column + " IS NULL" : column + " = ?" + std::to_string(kValue)) +
                    " AND (" + keys + ") " + (up ? ">" : "<") + (request.include_from ? "=" : "") +
                    " (" + parameters + ")");
    // Nulls need parts of their own because "<" and ">" are never true of them. Going down from a
    // null, the first part is the last.
    if (up && null) parts.push_back(column + " IS NOT NULL");
    if (!null) parts.push_back(column + (up ? " > ?" : " < ?") + std::to_string(kValue));
    if (!up && !null) parts.push_back(column + " IS NULL");
    return parts;
  }

  // The terms are selected ahead of the fields, so Read finds the key at columns 0 onwards and
  // field i at terms_.size() + i. Values are left as parameters, which keeps the text the same
  // from row to row and lets Prepared reuse the statement.
  std::string Sql(const std::string& part, Direction direction) const {
    return "SELECT " + Joined(Expressions()) + ", " + Joined(plan_.values) + " FROM " +
           plan_.relation + WhereClause({plan_.where, part}) + " ORDER BY " +
           OrderClause(terms_, direction) + " LIMIT ?" + std::to_string(kLimit) + " OFFSET ?" +
           std::to_string(kOffset);
  }

  sqlite3_stmt* Prepared(const std::string& sql) {
    // Statements made on a connection the file has since opened again are made again.
    if (generation_ != file_->generation()) {
      generation_ = file_->generation();
      statements_.clear();
    }
    // The pointer given out belongs to the map and is good until the statements are cleared.
    Statement& statement = statements_[sql];
    if (!statement) statement = file_->Prepare(sql);
    return statement.get();
  }

  void Bind(sqlite3_stmt* statement, const std::vector<FieldValue>& from) const {
    BindConditions(statement, plan_.bound);
    if (from.empty()) return;
    // A null value has no parameter to fill, as the SQL then says IS NULL.
    if (!std::holds_alternative<std::monostate>(from[0])) {
      BindRawSqliteValue(statement, kValue, from[0]);
    }
    for (size_t i = 1; i < from.size(); ++i) {
      // from[0] is the sorted value, so from[1], the first key column, goes to parameter 4.
      BindRawSqliteValue(statement, kFirstKey + static_cast<int>(i) - 1, from[i]);
    }
  }

  // Adds the rows of `sql` to the batch, up to request.count in all, after passing over
  // `skip`, counting their values' bytes into *bytes; answers whether the rows ran out (false
  // when the batch is full or cut short for the bytes).
  bool Read(const std::string& sql, const std::vector<FieldValue>& from, const RowRequest& request,
            int64_t skip, RowBatch* batch, size_t* bytes) {
    sqlite3_stmt* statement = Prepared(sql);
    StatementRun run(statement);
    Bind(statement, from);
    // Parts share one batch, so each asks only for the rows still wanted: 20 of 50 already read
    // leaves a limit of 30.
    sqlite3_bind_int64(statement, kLimit, static_cast<int64_t>(request.count - batch->rows.size()));
    sqlite3_bind_int64(statement, kOffset, skip);
    while (batch->rows.size() < request.count) {
      const int code = sqlite3_step(statement);
      if (code == SQLITE_DONE) return true;
      if (code != SQLITE_ROW) file_->Fail(code, "read a record of");
      Row row;
      const int terms = static_cast<int>(terms_.size());
      for (int i = 0; i < terms; ++i) row.key.parts.push_back(RawSqliteValue(statement, i));
      row.values.reserve(plan_.columns.size());
      for (size_t i = 0; i < plan_.columns.size(); ++i) {
        bool partial = false;
        size_t value_bytes = 0;
        row.values.push_back(HeldSqliteValue(statement, terms + static_cast<int>(i),
                                             plan_.columns[i].kind, request.held_length, &partial,
                                             &value_bytes));
        *bytes += value_bytes;
        if (partial) {
          row.partial.resize(plan_.columns.size(), false);
          row.partial[i] = true;
        }
      }
      batch->rows.push_back(std::move(row));
      // The size is tested after the row is added, so even a row larger than the limit is
      // delivered and a read always moves on.
      if (*bytes > kBatchValueBytes) return false;
    }
    // A batch filled exactly by the last row also answers false; the end shows only at the next
    // read.
    return false;
  }

  // The rows of one part of a read (of all of them, for "").
  int64_t CountIn(const std::string& part, const std::vector<FieldValue>& from) {
    file_->StartLongOperation();
    Statement count =
        file_->Prepare("SELECT count(*) FROM " + plan_.relation + WhereClause({plan_.where, part}));
    Bind(count.get(), from);
    return file_->ScalarInteger(count.get()).value_or(0);
  }

  std::optional<FieldValue> Field(const RowKey& key, size_t column, bool stored) override {
    const std::vector<FieldValue>& parts = Parts(key);
    std::string where;
    // The row is found by the source's key alone. The sorted value and the filter are left out, so
    // a record changed since it was read is still found, and only a missing one gives none.
    for (size_t i = 0; i < plan_.key.size(); ++i) {
      where += (i ? " AND " : "") + plan_.key[i] + " = ?" + std::to_string(i + 1);
    }
    file_->StartLongOperation();
    Statement statement = file_->Prepare("SELECT " + plan_.values[column] + " FROM " +
                                         plan_.relation + " WHERE " + where);
    for (size_t i = 1; i < parts.size(); ++i) {
      BindRawSqliteValue(statement.get(), static_cast<int>(i), parts[i]);
    }
    StatementRun run(statement.get());
    if (!file_->StepRow(statement.get(), "read a record of")) return std::nullopt;
    return stored ? RawSqliteValue(statement.get(), 0)
                  : ReadSqliteValue(statement.get(), 0, plan_.columns[column].kind);
  }

  // Declared first because watch_ and generation_ are set from it, and so that the statements are
  // finalised before this share of the file is let go.
  std::shared_ptr<SqliteFile> file_;
  IndexOrderPlan plan_;
  std::vector<OrderTerm> terms_;  // the column, then the key
  std::map<std::string, Statement> statements_;
  uint64_t generation_;  // of the connection statements_ were made on
  ChangeWatch watch_;
  std::optional<int64_t> count_;
  std::string count_state_;
};

}  // namespace

std::unique_ptr<ResultSet> OpenIndexOrderedResult(std::shared_ptr<SqliteFile> file,
                                                  IndexOrderPlan plan) {
  auto result = std::make_unique<IndexOrderedResult>(std::move(file), std::move(plan));
  // On nullptr the file share and the plan, both moved into the result, go with it; a caller that
  // wants to sort another way needs its own copies.
  if (!result->ReadThroughIndex()) return nullptr;
  return result;
}

}  // namespace clientes

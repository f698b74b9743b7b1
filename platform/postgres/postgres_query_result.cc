// The result of any query but "SELECT *" on a table: in its own order, by ordinal.
#include <algorithm>
#include <charconv>
#include <utility>

#include "platform/data/data_error.h"
#include "platform/data/find_text.h"
#include "platform/postgres/libpq.h"
#include "platform/postgres/postgres_results.h"
#include "platform/postgres/postgres_values.h"

namespace clientes {
namespace {

// The most rows a count brings along for a read from the end.
constexpr size_t kLastRowsKept = 256;

int64_t IntegerOf(std::string_view text) {
  int64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

class QueryResult : public ResultSet {
 public:
  QueryResult(std::shared_ptr<PostgresSession> session, const std::string& query,
              PostgresColumns columns, std::string shown)
      // The query goes inside the parentheses on lines of its own, so that a comment that
      // ends it ends before them.
      : session_(std::move(session)),
        from_("(\n" + StatementText(query) + "\n) AS q"),
        columns_(std::move(columns)),
        shown_(std::move(shown)),
        doing_("read the query " + Quoted(shown_)) {}

  const std::vector<ColumnInfo>& Columns() const override { return columns_.infos(); }

  RowBatch ReadRows(const RowRequest& request) override {
    last_read_ = Shape{request.count, request.held_length};
    RowBatch batch;
    if (request.direction == Direction::kForward) {
      int64_t first = request.skip + 1;
      if (request.from != nullptr) first += Ordinal(*request.from) - (request.include_from ? 1 : 0);
      return Read(first, static_cast<int64_t>(request.count), request.held_length);
    }
    if (request.from == nullptr) {
      if (std::optional<RowBatch> kept = TakeTail(request)) return std::move(*kept);
      if (!count_) return ReadEnd(request.skip, request.count, request.held_length);
    }
    const int64_t before =
        request.from ? Ordinal(*request.from) + (request.include_from ? 1 : 0) : Count() + 1;
    const int64_t last = before - 1 - request.skip;
    const int64_t rows = std::min<int64_t>(last, static_cast<int64_t>(request.count));
    if (rows > 0) batch = Read(last - rows + 1, rows, request.held_length);
    std::reverse(batch.rows.begin(), batch.rows.end());
    batch.reached_end = last - rows < 1;
    return batch;
  }

  std::optional<FieldValue> ReadField(const RowKey& key, size_t column, size_t longest) override {
    const std::string field = columns_.named() ? columns_.FieldSql(column, longest) : "*";
    const PgResult result =
        session_->Run("SELECT " + field + " FROM " + from_ + " LIMIT 1 OFFSET $1",
                      {std::to_string(Ordinal(key) - 1)}, doing_, Plan::kOneProcess);
    if (result.rows() == 0) return std::nullopt;
    if (columns_.named()) return columns_.FieldOf(result, 0, column);
    Row row;
    columns_.ReadValues(result, 0, 0, 0, &row);
    FieldValue value = std::move(row.values[column]);
    if (longest > 0) Shorten(value, longest);
    return value;
  }

  // Counted once: a query tells no change of what it reads (Changed), and reading from its
  // end needs the count again. A count is mostly wanted on the way to the last records, so
  // the round that counts brings them too (as many as the last read asked for, up to
  // kLastRowsKept, cut as it cut them) and keeps them for that read.
  int64_t Count() override {
    if (!count_) {
      tail_ = ReadEnd(0, std::min(last_read_.count, kLastRowsKept), last_read_.held_length);
      tail_held_length_ = last_read_.held_length;
    }
    return *count_;
  }

  bool Changed() override { return false; }

  // In the query's order, each row numbered as it comes (row_number() over the query as it
  // is), the field as the server's text.
  std::optional<FoundRow> FindRow(const FindRequest& request) override {
    if (!columns_.named()) return ResultSet::FindRow(request);
    if (columns_.cutting(request.column) == Cutting::kBytes) return std::nullopt;
    const bool forward = request.direction == Direction::kForward;
    const std::string numbered_from =
        forward ? from_ : "(SELECT * FROM " + from_ + " LIMIT $2) AS q";
    std::string sql = "SELECT n FROM (SELECT row_number() OVER () AS n, (" +
                      columns_.name(request.column) + ")::text AS v FROM " + numbered_from +
                      ") AS numbered WHERE v ILIKE $1";
    Parameters parameters = {HoldsTextPattern(request.text)};
    int64_t start = 0;  // forward: rows after it; backward: rows up to it
    if (forward) {
      if (request.from) start = Ordinal(*request.from) - (request.include_from ? 1 : 0);
      sql += " AND n > $2 LIMIT 1";
    } else {
      start = request.from ? Ordinal(*request.from) - (request.include_from ? 0 : 1) : Count();
      if (start < 1) return std::nullopt;
      sql += " ORDER BY n DESC LIMIT 1";
    }
    parameters.emplace_back(std::to_string(start));
    const PgResult result =
        session_->Run(sql, parameters, "search the query " + Quoted(shown_), Plan::kOneProcess);
    if (result.rows() == 0) return std::nullopt;
    const int64_t found = IntegerOf(result.text(0, 0));
    int64_t steps = found;
    if (request.from) {
      steps = forward ? found - Ordinal(*request.from) : Ordinal(*request.from) - found;
    } else if (!forward) {
      steps = start - found + 1;
    }
    return FoundRow{RowKey{{found}}, steps};
  }

 private:
  static int64_t Ordinal(const RowKey& key) {
    const auto* ordinal = key.parts.size() == 1 ? std::get_if<int64_t>(&key.parts[0]) : nullptr;
    if (ordinal == nullptr) {
      throw DataError("A record was asked for by a key of another record set.");
    }
    return *ordinal;
  }

  // Rows first.. of ordinals, up to `count` of them, in order. The rows passed over are only
  // passed: what a row's values are cut to is worked out for the rows read alone.
  RowBatch Read(int64_t first, int64_t count, size_t held_length) {
    const PgResult result = session_->Run(
        "SELECT " + columns_.SelectList(held_length) + " FROM (SELECT * FROM " + from_ +
            " LIMIT $1 OFFSET $2) AS q",
        {std::to_string(count), std::to_string(first - 1)}, doing_, Plan::kOneProcess);
    RowBatch batch;
    for (int r = 0; r < result.rows(); ++r) {
      Row row;
      row.key.parts.emplace_back(first + r);
      columns_.ReadValues(result, r, 0, held_length, &row);
      batch.rows.push_back(std::move(row));
    }
    batch.reached_end = result.rows() < count;
    return batch;
  }

  // The rows from the last backwards, `skip` passed over, up to `count` of them, nearest the
  // end first, with the count of every row, in one round and one scan: the query run to its
  // end in a cursor, which sends none of the rows it passes (they are passed as they are,
  // nothing worked out for them), then stepped back over `skip` and read backwards; the
  // cursor goes with the round's transaction. The rows come whole, so each is cut here, as
  // it comes, as a read cuts it on the server. Learns the count.
  RowBatch ReadEnd(int64_t skip, size_t count, size_t held_length) {
    const std::string cursor = "last_rows";
    std::string script = "DECLARE " + cursor + " SCROLL CURSOR FOR SELECT * FROM " + from_ +
                         "; MOVE FORWARD ALL IN " + cursor;
    if (skip > 0) script += "; MOVE BACKWARD " + std::to_string(skip) + " IN " + cursor;
    if (count > 0) script += "; FETCH BACKWARD " + std::to_string(count) + " FROM " + cursor;
    RowBatch batch;
    int statement = 0;
    int64_t counted = 0;
    session_->RunScript(
        script, doing_,
        [&] {
          batch = RowBatch{};
          statement = 0;
          counted = 0;
        },
        [&](PgResult result) {
          // The second is MOVE FORWARD ALL's, which tells the rows it passed.
          if (++statement == 2) counted = IntegerOf(Libpq().PQcmdTuples(result.get()));
          if (Libpq().PQresultStatus(result.get()) != PGRES_SINGLE_TUPLE) return;
          Row row;
          row.key.parts.emplace_back(counted - skip - static_cast<int64_t>(batch.rows.size()));
          columns_.ReadWholeValues(result, 0, held_length, &row);
          batch.rows.push_back(std::move(row));
        });
    count_ = counted;
    batch.reached_end = counted - skip - static_cast<int64_t>(batch.rows.size()) < 1;
    return batch;
  }

  // The rows the count brought, when they are the ones `request` (from the end) asks for.
  // They are handed on once.
  std::optional<RowBatch> TakeTail(const RowRequest& request) {
    if (!tail_) return std::nullopt;
    RowBatch tail = std::move(*tail_);
    tail_.reset();
    const auto skip = static_cast<size_t>(request.skip);
    if (tail_held_length_ != request.held_length ||
        (skip + request.count > tail.rows.size() && !tail.reached_end)) {
      return std::nullopt;
    }
    RowBatch batch;
    for (size_t i = skip; i < tail.rows.size() && i < skip + request.count; ++i) {
      batch.rows.push_back(std::move(tail.rows[i]));
    }
    batch.reached_end = tail.reached_end && skip + request.count >= tail.rows.size();
    return batch;
  }

  // How a read asked for its rows.
  struct Shape {
    size_t count = 0;
    size_t held_length = 0;
  };

  std::shared_ptr<PostgresSession> session_;
  std::string from_;  // the query as a subquery named q
  PostgresColumns columns_;
  std::string shown_;
  std::string doing_;
  std::optional<int64_t> count_;
  Shape last_read_;
  std::optional<RowBatch> tail_;  // the last rows, nearest the end first, as Count read them
  size_t tail_held_length_ = 0;
};

}  // namespace

std::string StatementText(std::string_view query) {
  while (!query.empty() && (query.back() == ';' || query.back() == ' ' || query.back() == '\t' ||
                            query.back() == '\r' || query.back() == '\n')) {
    query.remove_suffix(1);
  }
  return std::string(query);
}

std::unique_ptr<ResultSet> OpenQueryResult(std::shared_ptr<PostgresSession> session,
                                           const std::string& query, PostgresColumns columns,
                                           std::string shown) {
  return std::make_unique<QueryResult>(std::move(session), query, std::move(columns),
                                       std::move(shown));
}

}  // namespace clientes

// The result of any query but "SELECT *" on a table: in its own order, by ordinal.
#include <algorithm>
#include <charconv>
#include <utility>

#include "platform/data/data_error.h"
#include "platform/data/find_text.h"
#include "platform/postgres/postgres_results.h"
#include "platform/postgres/postgres_values.h"

namespace clientes {
namespace {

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
    RowBatch batch;
    if (request.direction == Direction::kForward) {
      int64_t first = request.skip + 1;
      if (request.from != nullptr) first += Ordinal(*request.from) - (request.include_from ? 1 : 0);
      return Read(first, static_cast<int64_t>(request.count), request.held_length);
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
                      {std::to_string(Ordinal(key) - 1)}, doing_);
    if (result.rows() == 0) return std::nullopt;
    if (columns_.named()) return columns_.FieldOf(result, 0, column);
    Row row;
    columns_.ReadValues(result, 0, 0, 0, &row);
    FieldValue value = std::move(row.values[column]);
    if (longest > 0) Shorten(value, longest);
    return value;
  }

  // Counted once: a query tells no change of what it reads (Changed), and reading from its
  // end needs the count again.
  int64_t Count() override {
    if (!count_) {
      const PgResult result = session_->Run("SELECT count(*) FROM " + from_, {}, doing_);
      count_ = IntegerOf(result.text(0, 0));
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
    const PgResult result = session_->Run(sql, parameters, "search the query " + Quoted(shown_));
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
    const PgResult result =
        session_->Run("SELECT " + columns_.SelectList(held_length) + " FROM (SELECT * FROM " +
                          from_ + " LIMIT $1 OFFSET $2) AS q",
                      {std::to_string(count), std::to_string(first - 1)}, doing_);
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

  std::shared_ptr<PostgresSession> session_;
  std::string from_;  // the query as a subquery named q
  PostgresColumns columns_;
  std::string shown_;
  std::string doing_;
  std::optional<int64_t> count_;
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

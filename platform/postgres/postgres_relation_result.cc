// The results of a table or materialized view: by primary key, or by physical place.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <optional>
#include <utility>

#include "platform/data/data_error.h"
#include "platform/data/find_text.h"
#include "platform/postgres/postgres_results.h"
#include "platform/postgres/postgres_values.h"

namespace clientes {
namespace {

using Clock = std::chrono::steady_clock;

// The pages a physical read takes at first, and how much more it takes after a range of
// pages that held none of the rows it looks for (a table with deleted rows, a find).
constexpr int64_t kFirstSpan = 8;
constexpr int64_t kSpanGrowth = 4;
// The server's statistics are asked about the table's changes at most this often.
constexpr auto kChangeInterval = std::chrono::seconds(1);

int64_t IntegerOf(std::string_view text) {
  int64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// The page of a ctid's text, "(page,item)".
int64_t PageOf(const std::string& ctid) {
  return IntegerOf(std::string_view(ctid).substr(ctid.empty() ? 0 : 1));
}

std::string PageStart(int64_t page) { return "'(" + std::to_string(page) + ",0)'"; }

const std::string& KeyText(const FieldValue& part) {
  static const std::string kNone;
  const auto* text = std::get_if<std::string>(&part);
  return text ? *text : kNone;
}

class RelationResult : public ResultSet {
 public:
  RelationResult(std::shared_ptr<PostgresSession> session, Relation relation,
                 PostgresColumns columns, std::vector<std::string> key)
      : session_(std::move(session)),
        relation_(std::move(relation)),
        columns_(std::move(columns)),
        physical_(key.empty()),
        key_(physical_ ? std::vector<std::string>{"ctid"} : std::move(key)) {}

  const std::vector<ColumnInfo>& Columns() const override { return columns_.infos(); }

  RowBatch ReadRows(const RowRequest& request) override {
    if (request.from != nullptr) CheckKey(*request.from);
    return physical_ ? ReadByPlace(request) : ReadByKey(request);
  }

  std::optional<FieldValue> ReadField(const RowKey& key, size_t column, size_t longest) override {
    CheckKey(key);
    const PgResult result =
        session_->Run("SELECT " + columns_.FieldSql(column, longest) + " FROM " + relation_.sql +
                          " WHERE " + KeyCompare("=", 1),
                      KeyParameters(key), "read a record of " + Quoted(relation_.shown));
    if (result.rows() == 0) return std::nullopt;
    return columns_.FieldOf(result, 0, column);
  }

  int64_t Count() override {
    const PgResult result = session_->Run("SELECT count(*) FROM " + relation_.sql, {},
                                          "count the records of " + Quoted(relation_.shown));
    return IntegerOf(result.text(0, 0));
  }

  bool Changed() override {
    const Clock::time_point now = Clock::now();
    if (now - changes_checked_ < kChangeInterval) return false;
    changes_checked_ = now;
    const PgResult result = session_->Run(
        "SELECT pg_stat_get_tuples_inserted($1) + pg_stat_get_tuples_updated($1) + "
        "pg_stat_get_tuples_deleted($1)",
        {std::to_string(relation_.oid)}, "read the statistics of " + Quoted(relation_.shown));
    const std::string changes(result.text(0, 0));
    const bool changed = !changes_.empty() && changes != changes_;
    changes_ = changes;
    return changed;
  }

  std::optional<FoundRow> FindRow(const FindRequest& request) override {
    if (request.from != nullptr) CheckKey(*request.from);
    // A binary value shows no text.
    if (columns_.cutting(request.column) == Cutting::kBytes) return std::nullopt;
    const bool forward = request.direction == Direction::kForward;
    const std::string doing = "search " + Quoted(relation_.shown);
    const std::string holds = "(" + columns_.name(request.column) + ")::text ILIKE ";
    const std::string pattern = HoldsTextPattern(request.text);
    RowKey found;
    if (physical_) {
      const std::optional<std::string> bound =
          request.from ? std::optional(KeyText(request.from->parts[0])) : std::nullopt;
      WalkPages(forward, bound, request.include_from, 1, "ctid", holds, pattern, doing,
                [&](const PgResult& result) {
                  if (result.rows() > 0) found.parts.emplace_back(std::string(result.text(0, 0)));
                });
      if (found.parts.empty()) return std::nullopt;
    } else {
      Parameters parameters;
      std::string where;
      if (request.from != nullptr) {
        parameters = KeyParameters(*request.from);
        where =
            KeyCompare(std::string(forward ? ">" : "<") + (request.include_from ? "=" : ""), 1) +
            " AND ";
      }
      parameters.emplace_back(pattern);
      const PgResult result = session_->Run(
          "SELECT " + KeyList() + " FROM " + relation_.sql + " WHERE " + where + holds + "$" +
              std::to_string(parameters.size()) + " ORDER BY " + Order(forward) + " LIMIT 1",
          parameters, doing);
      if (result.rows() == 0) return std::nullopt;
      for (int i = 0; i < static_cast<int>(key_.size()); ++i) {
        found.parts.emplace_back(std::string(result.text(0, i)));
      }
    }
    // The rows passed on the way: those after `from` up to the one found (from an end,
    // every row up to it).
    Parameters parameters = KeyParameters(found);
    std::string range = KeyCompare(forward ? "<=" : ">=", 1);
    if (request.from != nullptr) {
      const Parameters from = KeyParameters(*request.from);
      parameters.insert(parameters.end(), from.begin(), from.end());
      range += " AND " + KeyCompare(forward ? ">" : "<", static_cast<int>(key_.size()) + 1);
    }
    const PgResult steps = session_->Run(
        "SELECT count(*) FROM " + relation_.sql + " WHERE " + range, parameters, doing);
    return FoundRow{std::move(found), IntegerOf(steps.text(0, 0))};
  }

 private:
  void CheckKey(const RowKey& key) const {
    if (key.parts.size() != key_.size()) {
      throw DataError("A record was asked for by a key of another record set.");
    }
  }

  Parameters KeyParameters(const RowKey& key) const {
    Parameters parameters;
    for (const FieldValue& part : key.parts) parameters.emplace_back(KeyText(part));
    return parameters;
  }

  // The key's columns compared with parameters first.. ("(a, b) >= ($1, $2)").
  std::string KeyCompare(const std::string& op, int first) const {
    std::string columns, parameters;
    for (size_t i = 0; i < key_.size(); ++i) {
      columns += (i ? ", " : "") + key_[i];
      parameters += (i ? ", $" : "$") + std::to_string(first + static_cast<int>(i)) +
                    (physical_ ? "::tid" : "");
    }
    return "(" + columns + ") " + op + " (" + parameters + ")";
  }

  std::string KeyList() const {
    std::string list;
    for (const std::string& column : key_) list += (list.empty() ? "" : ", ") + column;
    return list;
  }

  std::string Order(bool forward) const {
    std::string order;
    for (const std::string& column : key_) {
      order += (order.empty() ? "" : ", ") + column + (forward ? "" : " DESC");
    }
    return order;
  }

  std::string Doing() const { return "read " + Quoted(relation_.shown); }

  // The rows of `result` from row 0, each its key then its values.
  RowBatch RowsOf(const PgResult& result, size_t held_length) const {
    RowBatch batch;
    const int keys = static_cast<int>(key_.size());
    for (int r = 0; r < result.rows(); ++r) {
      Row row;
      for (int i = 0; i < keys; ++i) row.key.parts.emplace_back(std::string(result.text(r, i)));
      columns_.ReadValues(result, r, keys, held_length, &row);
      batch.rows.push_back(std::move(row));
    }
    return batch;
  }

  RowBatch ReadByKey(const RowRequest& request) {
    const bool forward = request.direction == Direction::kForward;
    std::string sql = "SELECT " + KeyList() + ", " + columns_.SelectList(request.held_length) +
                      " FROM " + relation_.sql;
    Parameters parameters;
    if (request.from != nullptr) {
      parameters = KeyParameters(*request.from);
      sql += " WHERE " +
             KeyCompare(std::string(forward ? ">" : "<") + (request.include_from ? "=" : ""), 1);
    }
    const size_t limit = parameters.size() + 1;
    sql += " ORDER BY " + Order(forward) + " LIMIT $" + std::to_string(limit) + " OFFSET $" +
           std::to_string(limit + 1);
    parameters.emplace_back(std::to_string(request.count));
    parameters.emplace_back(std::to_string(request.skip));
    const PgResult result = session_->Run(sql, parameters, Doing());
    RowBatch batch = RowsOf(result, request.held_length);
    batch.reached_end = batch.rows.size() < request.count;
    return batch;
  }

  // The table's pages now.
  int64_t Pages() {
    const PgResult result =
        session_->Run("SELECT pg_relation_size($1::oid) / current_setting('block_size')::bigint",
                      {std::to_string(relation_.oid)}, Doing());
    return IntegerOf(result.text(0, 0));
  }

  // Reads up to `wanted` rows in `direction` from the place `bound` (none: from that end), a
  // range of pages at a time, each row selecting `select` (the ctid first) and, when
  // `condition` is given, holding it with `argument` as its parameter; hands each range's
  // rows to `take`. Answers whether no row lies beyond the last one taken.
  template <class Take>
  bool WalkPages(bool forward, std::optional<std::string> bound, bool inclusive, int64_t wanted,
                 const std::string& select, const std::string& condition,
                 const std::string& argument, const std::string& doing, const Take& take) {
    int64_t span = kFirstSpan;
    int64_t page = bound ? PageOf(*bound) + (forward ? 0 : 1) : (forward ? 0 : Pages());
    // Read from the end, the first range has no upper bound, so rows added to the table
    // meanwhile are met too; so has the last range read forward.
    bool open_top = !forward && !bound;
    int64_t taken = 0;
    while (taken < wanted) {
      Parameters parameters;
      std::string where = "TRUE";
      if (bound) {
        parameters.emplace_back(*bound);
        where = std::string("ctid ") + (forward ? ">" : "<") + (inclusive ? "=" : "") + " $1::tid";
      }
      if (!condition.empty()) {
        parameters.emplace_back(argument);
        where += " AND " + condition + "$" + std::to_string(parameters.size());
      }
      bool last = false;
      if (forward) {
        if (page + span >= pages_) pages_ = Pages();
        last = page + span >= pages_;
        where += " AND ctid >= " + PageStart(page);
        if (!last) where += " AND ctid < " + PageStart(page + span);
      } else {
        const int64_t low = std::max<int64_t>(page - span, 0);
        last = low == 0;
        if (!last) where += " AND ctid >= " + PageStart(low);
        if (!open_top) where += " AND ctid < " + PageStart(page);
        open_top = false;
      }
      const int64_t missing = wanted - taken;
      const PgResult result = session_->Run(
          "SELECT " + select + " FROM " + relation_.sql + " WHERE " + where + " ORDER BY ctid" +
              (forward ? "" : " DESC") + " LIMIT " + std::to_string(missing),
          parameters, doing);
      take(result);
      taken += result.rows();
      if (result.rows() > 0) {
        bound = std::string(result.text(result.rows() - 1, 0));
        inclusive = false;
      }
      if (last) return result.rows() < missing;
      page = forward ? page + span : std::max<int64_t>(page - span, 0);
      if (result.rows() == 0) span *= kSpanGrowth;
    }
    return false;
  }

  RowBatch ReadByPlace(const RowRequest& request) {
    const bool forward = request.direction == Direction::kForward;
    std::optional<std::string> bound =
        request.from ? std::optional(KeyText(request.from->parts[0])) : std::nullopt;
    bool inclusive = request.include_from;
    RowBatch batch;
    if (request.skip > 0) {
      // The rows passed over: only their places are read.
      std::optional<std::string> passed;
      int64_t count = 0;
      WalkPages(forward, bound, inclusive, request.skip, "ctid", "", "", Doing(),
                [&](const PgResult& result) {
                  count += result.rows();
                  if (result.rows() > 0) {
                    passed = std::string(result.text(result.rows() - 1, 0));
                  }
                });
      if (count < request.skip) {
        batch.reached_end = true;
        return batch;
      }
      bound = passed;
      inclusive = false;
    }
    batch.reached_end = WalkPages(forward, bound, inclusive, static_cast<int64_t>(request.count),
                                  "ctid, " + columns_.SelectList(request.held_length), "", "",
                                  Doing(), [&](const PgResult& result) {
                                    RowBatch more = RowsOf(result, request.held_length);
                                    for (Row& row : more.rows) batch.rows.push_back(std::move(row));
                                  });
    return batch;
  }

  std::shared_ptr<PostgresSession> session_;
  Relation relation_;
  PostgresColumns columns_;
  bool physical_;
  std::vector<std::string> key_;  // as SQL names them: the primary key's columns, or ctid
  int64_t pages_ = 0;             // the table's pages when last asked
  Clock::time_point changes_checked_{};
  std::string changes_;  // the statistics' count of the table's changes when last asked
};

}  // namespace

std::unique_ptr<ResultSet> OpenRelationResult(std::shared_ptr<PostgresSession> session,
                                              Relation relation, PostgresColumns columns,
                                              std::vector<std::string> key) {
  return std::make_unique<RelationResult>(std::move(session), std::move(relation),
                                          std::move(columns), std::move(key));
}

}  // namespace clientes

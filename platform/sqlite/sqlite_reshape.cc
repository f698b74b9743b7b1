/*
 * Turns a request to filter, sort or group a SQLite source into SQL, and hands it on to be opened
 * as a new result. ReshapeSqliteResult checks the conditions written as SQL, builds one WHERE from
 * all of them, then takes one of three paths: Group, Sort, or a plan that keeps the filtered rows
 * in the source's own order. Sort first tries a result ordered by an index and falls back to a
 * computed one. The plans share two aliases, which their fragments must use: "src" is the source
 * and "m" the table of kept columns, named k1, k2 and so on in the order of `kept`.
 */
#include "platform/sqlite/sqlite_reshape.h"

#include <string>
#include <utility>

#include "platform/data/data_error.h"
#include "platform/sqlite/sqlite_computed_result.h"
#include "platform/sqlite/sqlite_index_ordered_result.h"
#include "platform/sqlite/sqlite_shape_sql.h"

namespace clientes {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Refuses a condition in SQL that is not one condition SQLite takes on the source, or that
// asks for parameters it would never be given.
void CheckCondition(const SqliteFile& file, const std::string& from, const std::string& text) {
  // The line break before the closing parenthesis ends a trailing "--" comment in the text, which
  // would otherwise swallow the parenthesis. The statement is only compiled, never stepped.
  const std::string sql = "SELECT 1 FROM " + from + " WHERE (\n" + text + "\n)";
  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  const int code =
      sqlite3_prepare_v2(file.handle(), sql.c_str(), static_cast<int>(sql.size()), &raw, &tail);
  Statement statement(raw);
  // The low byte is the primary code, whichever extended code came with it: SQLITE_BUSY_SNAPSHOT,
  // 517, gives 5, SQLITE_BUSY. These codes tell of the file or an interruption, not of the text,
  // so they are not reported as a bad condition.
  const int primary = code & 0xff;
  if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_CORRUPT ||
      primary == SQLITE_NOTADB || primary == SQLITE_INTERRUPT) {
    file.Fail(code, "read");
  }
  if (code != SQLITE_OK) {
    throw DataError("The condition " + Quoted(text) +
                    " cannot be used: " + sqlite3_errmsg(file.handle()) + ".");
  }
  // SQLite compiles the first statement alone and leaves `tail` after it. A text such as "a = 1);
  // SELECT (2" compiles, but leaves " SELECT (2" and the closing parenthesis here.
  for (const char* rest = tail; rest != nullptr && *rest != '\0'; ++rest) {
    if (!IsBlank(*rest)) {
      throw DataError("The condition " + Quoted(text) + " is more than one condition.");
    }
  }
  if (sqlite3_bind_parameter_count(statement.get()) > 0) {
    throw DataError("The condition " + Quoted(text) +
                    " has parameters; write the values themselves in it.");
  }
}

std::vector<std::string> Prefixed(const std::string& prefix,
                                  const std::vector<std::string>& names) {
  std::vector<std::string> prefixed;
  for (const std::string& name : names) prefixed.push_back(prefix + name);
  return prefixed;
}

std::vector<std::string> TableColumns(size_t count) {
  std::vector<std::string> columns;
  for (size_t i = 1; i <= count; ++i) columns.push_back("m.k" + std::to_string(i));
  return columns;
}

std::unique_ptr<ResultSet> Group(const std::shared_ptr<SqliteFile>& file,
                                 const ReshapeSource& source,
                                 const std::vector<ColumnInfo>& columns,
                                 const std::vector<std::string>& shown, const SqlConditions& where,
                                 size_t group) {
  const std::string& column = shown[group];
  ComputedPlan plan;
  // The conditions go inside the subquery, so rows are filtered before they are counted; `where`
  // of the plan stays empty, but `bound` is still needed for the parameters. Rows with NULL in the
  // column form one group.
  plan.relation = "(SELECT " + column + " AS v, count(*) AS n FROM " + source.from + " AS src" +
                  WhereClause({where.sql}) + " GROUP BY " + column + ") AS g";
  plan.bound = where;
  // Greatest count first, equal counts by value: a, b, b, c gives b 2, a 1, c 1. As `kept` puts
  // the value in k1 and the count in k2, `table_terms` must name k2 before k1 to match.
  plan.terms = {{"g.n", true}, {"g.v", false}};
  plan.build_order = plan.terms;
  plan.kept = {"g.v", "g.n"};
  plan.values = {"g.v", "g.n"};
  plan.table_relation = "{table} AS m";
  plan.table_terms = {"m.k2", "m.k1"};
  plan.table_values = {"m.k1", "m.k2"};
  plan.columns = {columns[group], ColumnInfo{.name = "Count", .kind = FieldKind::kInt64}};
  return OpenComputedResult(file, std::move(plan));
}

std::unique_ptr<ResultSet> Sort(const std::shared_ptr<SqliteFile>& file,
                                const ReshapeSource& source, const std::vector<ColumnInfo>& columns,
                                const std::vector<std::string>& shown, const SqlConditions& where,
                                const std::vector<SortKey>& order) {
  const std::string relation = source.from + " AS src";
  std::vector<OrderTerm> sorted;
  for (const SortKey& key : order) sorted.push_back({shown[key.column], key.descending});
  const std::vector<std::string> key = Prefixed("src.", source.key);
  // Only a sort by one column of a source with a key can be read through an index; a null result
  // means it cannot, and the computed plan below takes over.
  if (!key.empty() && order.size() == 1) {
    std::unique_ptr<ResultSet> indexed = OpenIndexOrderedResult(file, {.relation = relation,
                                                                       .where = where.sql,
                                                                       .bound = where,
                                                                       .column = sorted[0],
                                                                       .key = key,
                                                                       .values = shown,
                                                                       .columns = columns});
    if (indexed) return indexed;
  }
  ComputedPlan plan;
  plan.relation = relation;
  plan.where = where.sql;
  plan.bound = where;
  plan.values = shown;
  plan.columns = columns;
  // Enough for a source without a key; with one, it is replaced below by an order that includes
  // the key.
  plan.build_order = sorted;
  if (key.empty()) {
    // No key: the table holds the rows themselves, in the order computed.
    plan.kept = shown;
    plan.table_relation = "{table} AS m";
    plan.table_values = TableColumns(shown.size());
    return OpenComputedResult(file, std::move(plan));
  }
  // Rows of equal values go by the key, in the direction of the last column sorted by.
  plan.terms = sorted;
  // With no sort column, as for a filter alone, the key ascends and is the whole order.
  const bool down = !order.empty() && order.back().descending;
  for (const std::string& part : key) plan.terms.push_back({part, down});
  plan.build_order = plan.terms;
  // Only the key is kept, and the values are read from the source through the join. For the key
  // "id" sorted by "name" descending, the terms are src.name and src.id, both descending, the join
  // is "src.id = m.k1" and `table_terms` are src.name and m.k1.
  plan.kept = key;
  std::string join;
  for (size_t i = 0; i < key.size(); ++i) {
    join += (i ? " AND " : "") + key[i] + " = m.k" + std::to_string(i + 1);
  }
  plan.table_relation = "{table} AS m JOIN " + relation + " ON " + join;
  for (const OrderTerm& term : sorted) plan.table_terms.push_back(term.expression);
  for (const std::string& part : TableColumns(key.size())) plan.table_terms.push_back(part);
  plan.table_values = shown;
  return OpenComputedResult(file, std::move(plan));
}

}  // namespace

void CheckConditions(const SqliteFile& file, const std::string& from,
                     const std::vector<RowCondition>& conditions) {
  // Must run before ConditionsSql's output is used in a statement, as both callers do; conditions
  // of other kinds are passed over.
  for (const RowCondition& condition : conditions) {
    if (condition.kind == RowCondition::Kind::kEngine) CheckCondition(file, from, condition.text);
  }
}

std::unique_ptr<ResultSet> ReshapeSqliteResult(const std::shared_ptr<SqliteFile>& file,
                                               const ReshapeSource& source,
                                               const std::vector<ColumnInfo>& columns,
                                               const ResultShape& shape) {
  if (source.columns.empty()) {
    throw DataError(
        "This record set has fields of the same name, so it cannot be sorted or filtered.");
  }
  file->StartClock();
  CheckConditions(*file, source.from, shape.conditions);
  // The prefix keeps a source column that happens to be called k1 apart from the kept table's k1
  // in a join.
  const std::vector<std::string> shown = Prefixed("src.", source.columns);
  const SqlConditions where = ConditionsSql(shape.conditions, shown, columns);
  // A group has its own order, by count and value, so `shape.order` is not used for it.
  if (shape.group) return Group(file, source, columns, shown, where, *shape.group);
  // A filter alone on a source with a key keeps the order of the key.
  if (!shape.order.empty() || !source.key.empty()) {
    return Sort(file, source, columns, shown, where, shape.order);
  }
  // A query without a key: its rows that meet the conditions, in its own order.
  ComputedPlan plan;
  plan.relation = source.from + " AS src";
  plan.where = where.sql;
  plan.bound = where;
  // Whole rows are kept, since no key could find them again: three columns are read back as m.k1,
  // m.k2 and m.k3.
  plan.kept = shown;
  plan.values = shown;
  plan.table_relation = "{table} AS m";
  plan.table_values = TableColumns(shown.size());
  plan.columns = columns;
  return OpenComputedResult(file, std::move(plan));
}

}  // namespace clientes

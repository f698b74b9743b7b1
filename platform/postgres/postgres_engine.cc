/*
 * Opens a PostgreSQL database for reading and sends each query down one of two routes. A query
 * that just names a whole relation is looked up in the catalogs, checked for the right to read it,
 * and read by key or physical place where it has one; other text is described by the server first
 * and read in its own order. The list of tables and the lookup must agree, because a name from the
 * list comes back later as a query. The database object and the results it opens work through one
 * shared session.
 */
#include "platform/postgres/postgres_engine.h"

#include <charconv>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/data/data_error.h"
#include "platform/data/query_text.h"
#include "platform/postgres/postgres_columns.h"
#include "platform/postgres/postgres_results.h"
#include "platform/postgres/postgres_session.h"

namespace clientes {
namespace {

// The relations tabla lists and "SELECT *" opens: tables (partitioned ones included), views
// and materialized views.
constexpr char kListedKinds[] = "('r', 'p', 'v', 'm')";

// The schemas that are the server's own.
constexpr char kUserSchemas[] =
    "n.nspname <> 'information_schema' AND n.nspname !~ '^pg_(catalog$|toast|temp_)'";

// Empty or non-numeric text gives 0, and so does a number too large for int64_t, since from_chars
// stores nothing when it fails. Callers get no sign of it, so this suits only text the queries
// here produce as integers: an oid, a count of columns, the bigint estimate.
int64_t IntegerOf(std::string_view text) {
  int64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// What Find learned of a relation. The kind is the letter of pg_class.relkind ('r' table, 'p'
// partitioned table, 'v' view, 'm' materialized view, 'f' foreign table), and OpenRelation picks
// the reading order by it.
struct Found {
  Relation relation;
  char kind = 'r';
};

class PostgresDatabase : public Database {
 public:
  explicit PostgresDatabase(std::shared_ptr<PostgresSession> session)
      : session_(std::move(session)) {}

  std::unique_ptr<ResultSet> Query(std::string_view query) override {
    if (const std::optional<std::string> name = WholeTableQuery(query)) {
      const std::optional<Found> found = Find(*name);
      if (!found) {
        throw DataError("The table or view " + Quoted(*name) + " is not found in the database " +
                        Quoted(session_->database()) + " on the PostgreSQL server " +
                        Quoted(session_->server()) + ".");
      }
      return OpenRelation(*found);
    }
    const std::string text = StatementText(query);
    if (text.empty()) throw DataError("The query " + Quoted(query) + " is empty.");
    // Describing comes before any row is read, so a statement the server cannot parse fails here.
    // One that returns no columns, such as a plain UPDATE, gets through with no names and is
    // refused just below.
    const DescribedColumns described =
        DescribeColumns(*session_, text, "run the query " + Quoted(query));
    if (described.names.empty()) {
      throw DataError("The query " + Quoted(query) + " gives no rows to read.");
    }
    return OpenQueryResult(
        session_, text,
        PostgresColumns(described.infos, described.types, ColumnNamesIn(described, "q")),
        std::string(query));
  }

  std::vector<TableEntry> Tables() override {
    // The planner's estimate, as it makes it: the rows a page held when the table was last
    // analysed, times the pages it has now.
    const PgResult listed = session_->Run(
        std::string("WITH listed AS (SELECT c.oid, n.nspname, c.relname, c.relkind, "
                    "pg_table_is_visible(c.oid) AS visible, "
                    "CASE WHEN c.relkind IN ('r', 'm') AND c.reltuples >= 0 THEN "
                    "CASE WHEN c.relpages > 0 THEN round(c.reltuples / c.relpages * "
                    "(pg_relation_size(c.oid) / current_setting('block_size')::bigint)) "
                    "ELSE c.reltuples END END::bigint AS estimate, "
                    "(SELECT count(*) FROM pg_attribute AS a WHERE a.attrelid = c.oid "
                    "AND a.attnum > 0 AND NOT a.attisdropped) AS fields "
                    "FROM pg_class AS c JOIN pg_namespace AS n ON n.oid = c.relnamespace "
                    "WHERE c.relkind IN ") +
            kListedKinds + " AND " + kUserSchemas +
            " AND has_schema_privilege(n.oid, 'USAGE') "
            "AND has_table_privilege(c.oid, 'SELECT')) "
            "SELECT CASE WHEN visible AND count(*) OVER (PARTITION BY relname) = 1 "
            "THEN relname ELSE format('%I.%I', nspname, relname) END, "
            "relkind, fields, estimate FROM listed ORDER BY NOT visible, nspname, relname",
        {}, "list the tables of the database " + Quoted(session_->database()));
    std::vector<TableEntry> tables;
    for (int r = 0; r < listed.rows(); ++r) {
      TableEntry table{.name = std::string(listed.text(r, 0)),
                       .view = listed.text(r, 1) == "v",
                       .field_count = static_cast<size_t>(IntegerOf(listed.text(r, 2))),
                       .stated_rows = std::nullopt};
      // NULL leaves the estimate absent, which keeps "not known" apart from an estimate of 0 rows.
      if (!listed.null(r, 3)) table.estimated_rows = IntegerOf(listed.text(r, 3));
      tables.push_back(std::move(table));
    }
    return tables;
  }

 private:
  // The relation `name` names: as Tables names it, its bare name in the search path, or
  // "schema.name"; by the same letters first, then without regard to case.
  std::optional<Found> Find(const std::string& name) {
    // Several relations can match, and the sort decides which one LIMIT 1 keeps: the exact bare
    // name in the search path, then an exact qualified name, then a match that ignores case,
    // visible ones first. With both "Pedidos" and "pedidos" visible, asking for Pedidos gives the
    // first.
    const PgResult found = session_->Run(
        "SELECT c.oid, format('%I.%I', n.nspname, c.relname), c.relkind, "
        "has_table_privilege(c.oid, 'SELECT') OR NOT EXISTS (SELECT FROM pg_attribute AS a "
        "WHERE a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
        "AND NOT has_column_privilege(c.oid, a.attnum, 'SELECT')) "
        "FROM pg_class AS c JOIN pg_namespace AS n ON n.oid = c.relnamespace "
        "WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f') AND ("
        "(c.relname = $1 AND pg_table_is_visible(c.oid)) "
        "OR format('%I.%I', n.nspname, c.relname) = $1 OR n.nspname || '.' || c.relname = $1 "
        "OR (lower(c.relname) = lower($1) AND pg_table_is_visible(c.oid)) "
        "OR lower(n.nspname || '.' || c.relname) = lower($1)) "
        "ORDER BY c.relname = $1 AND pg_table_is_visible(c.oid) DESC, "
        "format('%I.%I', n.nspname, c.relname) = $1 OR n.nspname || '.' || c.relname = $1 DESC, "
        "pg_table_is_visible(c.oid) DESC LIMIT 1",
        {name}, "look for the table " + Quoted(name));
    if (found.rows() == 0) return std::nullopt;
    // Preparing a statement checks no rights: the user learns now, not at the first read.
    if (found.text(0, 3) != "t") {
      // The right to SELECT on the table passes, and so does that right on each of its live
      // columns, which is all "SELECT *" needs.
      throw DataError("Cannot read " + Quoted(name) + " on the PostgreSQL server " +
                      Quoted(session_->server()) + ": permission denied for the user " +
                      Quoted(session_->user()) + ".");
    }
    return Found{.relation = {.oid = static_cast<TypeOid>(IntegerOf(found.text(0, 0))),
                              .sql = std::string(found.text(0, 1)),
                              .shown = name},
                 .kind = found.text(0, 2)[0]};
  }

  // "SELECT *" on a table by its primary key (or, without one, its rows' places); on a view,
  // a partitioned table without a key or a foreign table, in its own order.
  std::unique_ptr<ResultSet> OpenRelation(const Found& found) {
    const Relation& relation = found.relation;
    const std::string all = "SELECT * FROM " + relation.sql;
    const DescribedColumns described =
        DescribeColumns(*session_, all, "read " + Quoted(relation.shown));
    std::vector<std::string> key;
    if (found.kind == 'r' || found.kind == 'p') {
      // The key's columns must come in the index's order, not the table's: for PRIMARY KEY (b, a)
      // the ordinality gives b, then a. No rows back means no primary key.
      const PgResult columns = session_->Run(
          "SELECT a.attname FROM pg_index AS i, unnest(i.indkey) WITH ORDINALITY AS k(attnum, at) "
          "JOIN pg_attribute AS a ON a.attnum = k.attnum "
          "WHERE i.indrelid = $1 AND i.indisprimary AND a.attrelid = i.indrelid ORDER BY k.at",
          {std::to_string(relation.oid)}, "read " + Quoted(relation.shown));
      for (int r = 0; r < columns.rows(); ++r) {
        key.push_back(relation.sql + "." + QuotedName(columns.text(r, 0)));
      }
    }
    const bool by_key = !key.empty();
    // A partitioned table is left out because a row's ctid is unique only within its own
    // partition.
    const bool by_place = found.kind == 'r' || found.kind == 'm';
    if (by_key || by_place) {
      return OpenRelationResult(
          session_, relation,
          PostgresColumns(described.infos, described.types, ColumnNamesIn(described, relation.sql)),
          std::move(key));
    }
    return OpenQueryResult(
        session_, all,
        PostgresColumns(described.infos, described.types, ColumnNamesIn(described, "q")),
        relation.shown);
  }

  std::shared_ptr<PostgresSession> session_;
};

}  // namespace

std::unique_ptr<Database> OpenPostgresDatabase(ServerParameters parameters) {
  return std::make_unique<PostgresDatabase>(
      std::make_shared<PostgresSession>(std::move(parameters)));
}

}  // namespace clientes

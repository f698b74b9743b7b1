// The shapes a PostgreSQL result is read in, a window at a time, nothing held on the server
// between reads (postgres_session.h):
//   - a table with a primary key (any number of columns, any types), by its key: "WHERE
//     (k1, k2) > ($1, $2) ORDER BY k1, k2 LIMIT n" and the same the other way, the ends by
//     "ORDER BY k1, k2 [DESC]": the key's index finds every batch's first row, so any record
//     costs the same at any place in any size of table. A row's key is its key's values, as
//     the server writes them.
//   - a table or materialized view without one, by the rows' physical place (ctid), read a
//     range of pages at a time ("ctid >= '(p,0)' AND ctid < '(q,0)'", which the server reads
//     as a range since PostgreSQL 14), so a batch reads only the pages its rows are on. A
//     row's key is its ctid; a row an update moves goes to its new place.
//   - any other query (a view, a SELECT of the user's), in its own order, running it again
//     for each batch with LIMIT and OFFSET: the first records come at once, later ones cost
//     what passing over the records before them costs. A row's key is its ordinal.
// Long texts and bytea come only as far as a row holds them (postgres_columns.h); finds run
// on the server, the search text a bound parameter ("ILIKE $1"). Keyed and physical results
// tell another session's changes to their table from the server's statistics, at most once
// a second; a query's result tells none, and counts its rows once.
#ifndef CLIENTES_PLATFORM_POSTGRES_POSTGRES_RESULTS_H_
#define CLIENTES_PLATFORM_POSTGRES_POSTGRES_RESULTS_H_

#include <memory>
#include <string>
#include <vector>

#include "platform/data/database.h"
#include "platform/postgres/postgres_columns.h"
#include "platform/postgres/postgres_session.h"

namespace clientes {

// A table or materialized view.
struct Relation {
  TypeOid oid = 0;
  std::string sql;    // its name as SQL writes it, schema-qualified and quoted
  std::string shown;  // its name as the sentences show it
};

// The result of "SELECT *" on `relation` read by its primary key's columns `key` (as SQL
// names them), or, with `key` empty, by the rows' physical place.
std::unique_ptr<ResultSet> OpenRelationResult(std::shared_ptr<PostgresSession> session,
                                              Relation relation, PostgresColumns columns,
                                              std::vector<std::string> key);

// The result of `query` (one SELECT, trailing semicolons allowed), whose columns are
// `columns` as named in the subquery "q". `shown` names it in sentences.
std::unique_ptr<ResultSet> OpenQueryResult(std::shared_ptr<PostgresSession> session,
                                           const std::string& query, PostgresColumns columns,
                                           std::string shown);

// The text of one statement without the semicolons and blanks that may end it.
std::string StatementText(std::string_view query);

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_POSTGRES_POSTGRES_RESULTS_H_

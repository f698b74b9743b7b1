// The columns of a PostgreSQL result, and how every read selects and reads them: the
// select list that brings each value (a long text or bytea only as far as a row holds it,
// cut by substring() on the server), and the values read back from the rows.
//
// A column is named by an SQL expression of the relation or subquery it comes from; when the
// columns cannot be named apart (a query whose names repeat) they are read as "*", whole.
#ifndef CLIENTES_PLATFORM_POSTGRES_POSTGRES_COLUMNS_H_
#define CLIENTES_PLATFORM_POSTGRES_POSTGRES_COLUMNS_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/data/database.h"
#include "platform/postgres/postgres_session.h"
#include "platform/postgres/postgres_values.h"

namespace clientes {

// A value longer than this is not read with its row when the whole is wanted: only when it
// is asked for alone (ReadField).
inline constexpr size_t kLongValueLength = 64 * 1024;

class PostgresColumns {
 public:
  // `names`: by column, the SQL that names it (a quoted name with its qualifier), or empty
  // when they cannot be named apart.
  PostgresColumns(std::vector<ColumnInfo> infos, std::vector<PostgresType> types,
                  std::vector<std::string> names);

  const std::vector<ColumnInfo>& infos() const { return infos_; }
  bool named() const { return !names_.empty(); }
  // The SQL that names column i. REQUIRES named().
  const std::string& name(size_t i) const { return names_[i]; }
  Cutting cutting(size_t i) const { return CuttingOf(types_[i]); }

  // What a read selects to bring the values, the long ones cut to `held_length` (0: whole,
  // up to kLongValueLength), in as many result columns as ReadValues takes.
  std::string SelectList(size_t held_length) const;
  // The values of result row `row` from result column `first` on, as SelectList selected
  // them, into `*into` (its values and partial marks).
  void ReadValues(const PgResult& result, int row, int first, size_t held_length, Row* into) const;

  // The SQL of one field, whole (longest 0) or its first `longest` characters or bytes.
  // REQUIRES named().
  std::string FieldSql(size_t column, size_t longest) const;
  // The field that FieldSql selected, at result column 0 of `row`.
  FieldValue FieldOf(const PgResult& result, int row, size_t column) const;

 private:
  std::vector<ColumnInfo> infos_;
  std::vector<PostgresType> types_;
  std::vector<std::string> names_;
};

// The description of the columns a statement gives (its rows' description): a domain read
// as its base type. Throws DataError as PostgresSession::Run does.
struct DescribedColumns {
  std::vector<ColumnInfo> infos;
  std::vector<PostgresType> types;
  std::vector<std::string> names;  // as the server names them
};
DescribedColumns DescribeColumns(PostgresSession& session, const std::string& sql,
                                 std::string_view doing);

// The names of `described` as SQL names them in `qualifier` (a relation or a subquery's
// alias), or none when two are the same.
std::vector<std::string> ColumnNamesIn(const DescribedColumns& described,
                                       const std::string& qualifier);

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_POSTGRES_POSTGRES_COLUMNS_H_

// How SQLite columns and stored values become the data-access layer's kinds and values.
//
// A column's kind comes from its declared type, read the way SQLite reads affinities
// (by the words it contains, without regard to case): BOOLEAN/BOOL/BIT/YESNO/LOGICAL,
// TINYINT/BYTE, SMALLINT, BIGINT/BIG INT/INT8, other *INT*, CURRENCY/MONEY, DECIMAL/NUMERIC,
// DATE/DATETIME/TIMESTAMP, REAL/DOUBLE/FLOAT, CHAR/TEXT/CLOB/MEMO, BLOB/BINARY; none or
// anything else is kVariant. A stored value becomes the declared kind's value when it can
// stand for it (an integer that fits, a Julian day or ISO-8601 text within the automation
// date's range for a date, the texts t/f, y/n, true/false, yes/no and 1/0 in any case for a
// logical, ...) and otherwise keeps its own type (INTEGER: 32-bit or 64-bit integer, REAL:
// double, TEXT: text, BLOB: bytes), so what the user stored is what is shown. Nothing here
// fails.
#ifndef CLIENTES_PLATFORM_ADO_SQLITE_VALUES_H_
#define CLIENTES_PLATFORM_ADO_SQLITE_VALUES_H_

#include <sqlite3.h>

#include <string_view>

#include "platform/ado/field_value.h"

namespace clientes {

// The description of column i of a prepared statement.
ColumnInfo DescribeSqliteColumn(sqlite3_stmt* statement, int i);

// The value of column i of the statement's current row, read as `kind`.
FieldValue ReadSqliteValue(sqlite3_stmt* statement, int i, FieldKind kind);

// A stored TEXT value (UTF-8), read as `kind`, as ReadSqliteValue reads it.
FieldValue ReadSqliteText(std::string_view text, FieldKind kind);

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_ADO_SQLITE_VALUES_H_

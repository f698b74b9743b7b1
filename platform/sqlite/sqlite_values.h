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
#ifndef CLIENTES_PLATFORM_SQLITE_SQLITE_VALUES_H_
#define CLIENTES_PLATFORM_SQLITE_SQLITE_VALUES_H_

#include <sqlite3.h>

#include <cstddef>
#include <string_view>

#include "platform/data/field_value.h"

namespace clientes {

// The description of column i of a prepared statement.
ColumnInfo DescribeSqliteColumn(sqlite3_stmt* statement, int i);

// The value of column i of the statement's current row, read as `kind`.
FieldValue ReadSqliteValue(sqlite3_stmt* statement, int i, FieldKind kind);

// A stored TEXT value (UTF-8), read as `kind`, as ReadSqliteValue reads it.
FieldValue ReadSqliteText(std::string_view text, FieldKind kind);

// Values longer than this are very large: a row holds nothing of them unless only their
// start is wanted.
inline constexpr size_t kLongValueBytes = 64 * 1024;
// A batch of rows ends early, before the rows asked for, once the values it has read come to
// this many bytes.
inline constexpr size_t kBatchValueBytes = 4 * 1024 * 1024;

// The value of column i as a row of a batch holds it: as ReadSqliteValue reads it, then a
// text or binary value longer than `held_length` cut to that length, or, when the whole is
// wanted (`held_length` 0) but the value is very large, left out. *partial tells whether
// anything was cut or left out; *bytes is the size of the stored value.
FieldValue HeldSqliteValue(sqlite3_stmt* statement, int i, FieldKind kind, size_t held_length,
                           bool* partial, size_t* bytes);

// The stored value of column i as it is (NULL, INTEGER as int64_t, REAL as double, TEXT as
// std::string, BLOB as Bytes), as a key holds it.
FieldValue RawSqliteValue(sqlite3_stmt* statement, int i);

// Binds a value RawSqliteValue gave to parameter `index`; answers SQLite's code.
int BindRawSqliteValue(sqlite3_stmt* statement, int index, const FieldValue& value);

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_SQLITE_SQLITE_VALUES_H_

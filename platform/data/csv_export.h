// Rows as CSV (RFC 4180): a header line of the columns' names, then a line for each row,
// every line ended by CR LF, fields separated by commas, in UTF-8.
//
// A field is its value's own text (find_text.h: a number as short as it is exact, a date as
// "yyyy-mm-dd" and its time when it has one, a logical as 1 or 0), binary data in
// hexadecimal digits, a null nothing at all; a text that holds a comma, a double quote, a
// carriage return or a line feed, and an empty text, go in double quotes with each double
// quote inside doubled, so a null and an empty text stay apart.
#ifndef CLIENTES_PLATFORM_DATA_CSV_EXPORT_H_
#define CLIENTES_PLATFORM_DATA_CSV_EXPORT_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/data/database.h"

namespace clientes {

// Appends the field of `value` to `line`.
void AppendCsvField(const FieldValue& value, FieldKind kind, std::string* line);
// Appends a text as a field (quoted when it must be).
void AppendCsvText(std::string_view text, std::string* line);

// Writes the columns `columns` (0-based, in that order) of every row of `result`, from its
// first row on, to the descriptor `fd`, a batch of rows at a time: what it holds at once is
// one batch (and the whole of a value that is very large). Throws DataError when the result
// cannot be read (DataStopped when the user stopped it) or the writing fails.
// REQUIRES every column < result.Columns().size().
void WriteCsv(ResultSet& result, const std::vector<size_t>& columns, int fd);

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_DATA_CSV_EXPORT_H_

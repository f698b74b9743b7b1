/*
 * Writes a result set to a descriptor as CSV, using memory for one batch and one output buffer
 * rather than for the whole result. WriteCsv puts the header in the buffer, then asks for batches,
 * each starting after the last key of the one before. Every field is appended to the buffer, which
 * goes to WriteAll whenever it has grown large enough and once more at the end.
 */
#include "platform/data/csv_export.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/data/data_error.h"
#include "platform/data/find_text.h"

namespace clientes {
namespace {

// Rows read at a time, and about how much is written at a time.
constexpr size_t kBatchRows = 256;
constexpr size_t kWriteBytes = 256 * 1024;

// One write may take only part of the bytes, so the loop drops what was taken and offers the rest.
// A call interrupted by a signal before writing anything is simply repeated.
void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      throw DataError(std::string("The records could not be written (") + std::strerror(errno) +
                      ").");
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

// The quotes are doubled while copying: a"b becomes "a""b". An empty text takes the quoted path
// and gives "".
void AppendCsvText(std::string_view text, std::string* line) {
  if (!text.empty() && text.find_first_of(",\"\r\n") == std::string_view::npos) {
    line->append(text);
    return;
  }
  *line += '"';
  for (char c : text) {
    if (c == '"') *line += '"';
    *line += c;
  }
  *line += '"';
}

void AppendCsvField(const FieldValue& value, FieldKind kind, std::string* line) {
  if (const auto* text = std::get_if<std::string>(&value)) return AppendCsvText(*text, line);
  if (const auto* bytes = std::get_if<Bytes>(&value)) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // The high four bits come first, so the byte 0x1F gives "1F".
    for (uint8_t byte : *bytes) {
      *line += kDigits[byte >> 4];
      *line += kDigits[byte & 0xF];
    }
    return;
  }
  if (const std::optional<std::string> own = OwnText(value, kind)) line->append(*own);
}

void WriteCsv(ResultSet& result, const std::vector<size_t>& columns, int fd) {
  std::string out;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) out += ',';
    AppendCsvText(result.Columns()[columns[i]].name, &out);
  }
  out += "\r\n";
  // The request points at this key, so it is kept outside the batch, which is destroyed on each
  // turn.
  RowKey last;
  bool started = false;
  for (;;) {
    RowBatch batch =
        result.ReadRows({.from = started ? &last : nullptr, .count = kBatchRows, .held_length = 0});
    for (Row& row : batch.rows) {
      for (size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) out += ',';
        const size_t column = columns[i];
        const FieldKind kind = result.Columns()[column].kind;
        // An empty partial vector means that every value is whole, so it must be tested before it
        // is indexed.
        if (!row.partial.empty() && row.partial[column]) {
          // A very large value comes alone, whole.
          const std::optional<FieldValue> whole = result.ReadField(row.key, column, 0);
          // If the row has gone since the batch was read, the part already held is written
          // instead.
          AppendCsvField(whole ? *whole : row.values[column], kind, &out);
        } else {
          AppendCsvField(row.values[column], kind, &out);
        }
      }
      out += "\r\n";
      if (out.size() >= kWriteBytes) {
        WriteAll(fd, out);
        out.clear();
      }
    }
    if (!batch.rows.empty()) {
      last = std::move(batch.rows.back().key);
      started = true;
    }
    // A batch shorter than kBatchRows does not mean the end; only this flag does.
    if (batch.reached_end) break;
  }
  WriteAll(fd, out);
}

}  // namespace clientes

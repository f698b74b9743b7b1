/*
 * Serves a fixed table of rows from memory through the ResultSet interface. A row's key is one
 * int64_t ordinal counted from 1; Index turns it into the position from 0 that reading and
 * searching step through, and RowAt and FindRow build keys of the same form. The rows stay as they
 * were constructed, so a key keeps naming the same row. Callers get copies of the values.
 */
#include "platform/data/listed_result.h"

#include <algorithm>
#include <utility>

#include "platform/data/data_error.h"
#include "platform/data/find_text.h"

namespace clientes {
namespace {

class ListedResult : public ResultSet {
 public:
  ListedResult(std::vector<ColumnInfo> columns, std::vector<std::vector<FieldValue>> rows)
      : columns_(std::move(columns)), rows_(std::move(rows)) {}

  const std::vector<ColumnInfo>& Columns() const override { return columns_; }

  RowBatch ReadRows(const RowRequest& request) override {
    const auto size = static_cast<int64_t>(rows_.size());
    const bool forward = request.direction == Direction::kForward;
    // The index of the first row met, counting from 0.
    int64_t at = forward ? 0 : size - 1;
    if (request.from != nullptr) {
      const int64_t from = Index(*request.from);
      at = forward ? from + (request.include_from ? 0 : 1) : from - (request.include_from ? 0 : 1);
    }
    // The skip may lead outside the table; the loop then adds no rows and the batch reports the
    // end.
    at += forward ? request.skip : -request.skip;
    RowBatch batch;
    for (; at >= 0 && at < size && batch.rows.size() < request.count; at += forward ? 1 : -1) {
      batch.rows.push_back(RowAt(at, request.held_length));
    }
    // The end is reported together with the last row: five rows read with a count of 5 leave `at`
    // at 5, so no further empty read is needed.
    batch.reached_end = at < 0 || at >= size;
    return batch;
  }

  std::optional<FieldValue> ReadField(const RowKey& key, size_t column, size_t longest) override {
    const int64_t at = Index(key);
    if (at < 0 || at >= static_cast<int64_t>(rows_.size())) return std::nullopt;
    FieldValue value = rows_[static_cast<size_t>(at)][column];
    // A length of 0 means the whole value.
    if (longest > 0) Shorten(value, longest);
    return value;
  }

  int64_t Count() override { return static_cast<int64_t>(rows_.size()); }
  bool Changed() override { return false; }

  std::optional<FoundRow> FindRow(const FindRequest& request) override {
    const auto size = static_cast<int64_t>(rows_.size());
    const bool forward = request.direction == Direction::kForward;
    // Without a starting row the search starts one place outside the table, so its first step
    // meets the first row, or the last one when going backward.
    const int64_t from = request.from ? Index(*request.from) : (forward ? -1 : size);
    int64_t at = request.from && request.include_from ? from : from + (forward ? 1 : -1);
    const TextSearch search(request.text);
    for (; at >= 0 && at < size; at += forward ? 1 : -1) {
      const std::optional<std::string> text =
          OwnText(rows_[static_cast<size_t>(at)][request.column]);
      if (text && search.FoundIn(*text)) {
        // The distance is counted in the direction of the search: 0 for the starting row itself,
        // and 1 for the first row when no start was given.
        return FoundRow{RowKey{{FieldValue(at + 1)}}, forward ? at - from : from - at};
      }
    }
    return std::nullopt;
  }

 private:
  static int64_t Index(const RowKey& key) {
    // A key with more than one part, or one of another type, cannot come from this class and is
    // refused by the throw below.
    const auto* ordinal = key.parts.size() == 1 ? std::get_if<int64_t>(&key.parts[0]) : nullptr;
    if (ordinal == nullptr)
      throw DataError("A record was asked for by a key of another record set.");
    return *ordinal - 1;
  }

  Row RowAt(int64_t at, size_t held_length) const {
    Row row{RowKey{{FieldValue(at + 1)}}, rows_[static_cast<size_t>(at)], {}};
    if (held_length > 0) {
      // Cuts the copy in `row`, so the stored values stay whole for ReadField and FindRow.
      for (FieldValue& value : row.values) Shorten(value, held_length);
    }
    return row;
  }

  std::vector<ColumnInfo> columns_;
  std::vector<std::vector<FieldValue>> rows_;
};

}  // namespace

std::unique_ptr<ResultSet> MakeListedResult(std::vector<ColumnInfo> columns,
                                            std::vector<std::vector<FieldValue>> rows) {
  return std::make_unique<ListedResult>(std::move(columns), std::move(rows));
}

}  // namespace clientes

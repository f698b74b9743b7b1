#include "platform/access/access_engine.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/access/access_reader.h"
#include "platform/data/data_error.h"
#include "platform/data/query_text.h"

namespace clientes {
namespace {

// The most records asked of the reader at a time; a larger request is given fewer.
constexpr size_t kLargestBatch = 4096;

// A record's key: its data page and its row number on that page.
RowKey KeyOf(const RowPosition& position) {
  return RowKey{{FieldValue(static_cast<int64_t>(position.page)),
                 FieldValue(static_cast<int64_t>(position.row))}};
}

RowPosition PositionOf(const RowKey& key) {
  const auto part = [&key](size_t i) -> uint32_t {
    const auto* number = i < key.parts.size() ? std::get_if<int64_t>(&key.parts[i]) : nullptr;
    if (key.parts.size() != 2 || number == nullptr || *number < 0 || *number > UINT32_MAX) {
      throw DataError("The Access engine was given a key that is none of its records.");
    }
    return static_cast<uint32_t>(*number);
  };
  return RowPosition{part(0), part(1)};
}

int64_t OrdinalOf(const RowKey& key) {
  const auto* ordinal = key.parts.empty() ? nullptr : std::get_if<int64_t>(&key.parts[0]);
  if (ordinal == nullptr || *ordinal < 1) {
    throw DataError("The Access engine was given a key that is none of its records.");
  }
  return *ordinal;
}

// A record set's answer of one slice of a search after another, until it finds the record
// or meets the end; `find` answers one slice.
template <class Slice>
std::optional<FindOutcome> Search(FindInTable request, int64_t* steps, const Slice& find) {
  for (;;) {
    const FindOutcome outcome = find(request);
    *steps += static_cast<int64_t>(outcome.steps);
    switch (outcome.kind) {
      case FindOutcome::Kind::kNone:
        return std::nullopt;
      case FindOutcome::Kind::kFound:
        return outcome;
      case FindOutcome::Kind::kLookedFarEnough:
        request.from = outcome.position;
        request.include_from = false;
        break;
    }
  }
}

RowsRequest Asked(const RowRequest& request) {
  return {.include_from = request.include_from,
          .skip = static_cast<uint64_t>(std::max<int64_t>(request.skip, 0)),
          .count = static_cast<uint32_t>(std::min<size_t>(request.count, kLargestBatch)),
          .longest = request.held_length};
}

// The rows of an order or a grouping the reader computed and keeps (a view), by their
// places in it. A row's key is its ordinal (1 for the first), then, in an order, the
// record's data page and row number.
class AccessOrderedResult : public ResultSet {
 public:
  AccessOrderedResult(std::shared_ptr<AccessReader> reader, AccessTable table, ReshapedView view,
                      std::vector<ColumnInfo> columns, bool grouped)
      : reader_(std::move(reader)),
        table_(std::move(table)),
        view_(view),
        columns_(std::move(columns)),
        grouped_(grouped) {}
  ~AccessOrderedResult() override { reader_->DropView(view_.view); }
  AccessOrderedResult(const AccessOrderedResult&) = delete;
  AccessOrderedResult& operator=(const AccessOrderedResult&) = delete;

  const std::vector<ColumnInfo>& Columns() const override { return columns_; }

  RowBatch ReadRows(const RowRequest& request) override {
    const bool forward = request.direction == Direction::kForward;
    const auto rows = static_cast<int64_t>(view_.rows);
    // The place (from 0) of the first row read.
    int64_t first = forward ? 0 : rows - 1;
    if (request.from != nullptr) {
      first = OrdinalOf(*request.from) - 1 + (request.include_from ? 0 : (forward ? 1 : -1));
    }
    first += forward ? request.skip : -request.skip;
    RowsRequest asked = Asked(request);
    asked.skip = 0;
    asked.include_from = true;
    RowBatch batch;
    if (first < 0 || first >= rows) {
      batch.reached_end = true;
      return batch;
    }
    asked.from = RowPosition{0, static_cast<uint32_t>(first)};
    std::vector<ReaderRow> read = forward
                                      ? reader_->ViewRowsAfter(view_.view, columns_.size(), asked)
                                      : reader_->ViewRowsBefore(view_.view, columns_.size(), asked);
    const int64_t last = first + (forward ? 1 : -1) * (static_cast<int64_t>(asked.count) - 1);
    batch.reached_end = forward ? last >= rows - 1 : last <= 0;
    for (size_t i = 0; i < read.size(); ++i) {
      // A record the file no longer holds is passed over: the places after it stay theirs.
      const int64_t place = first + (forward ? 1 : -1) * static_cast<int64_t>(i);
      batch.rows.push_back(Row{KeyAt(place, read[i].position), std::move(read[i].values),
                               std::move(read[i].partial)});
    }
    return batch;
  }

  std::optional<FieldValue> ReadField(const RowKey& key, size_t column, size_t longest) override {
    if (!grouped_) {
      // The record itself, where the table has it.
      if (key.parts.size() != 3) {
        throw DataError("The Access engine was given a key that is none of its records.");
      }
      const RowPosition position =
          PositionOf(RowKey{std::vector<FieldValue>(key.parts.begin() + 1, key.parts.end())});
      std::vector<ReaderRow> rows = reader_->RowsAfter(
          table_, {.from = position, .include_from = true, .count = 1, .longest = longest});
      if (rows.empty() || rows[0].position != position) return std::nullopt;
      return std::move(rows[0].values.at(column));
    }
    const int64_t place = OrdinalOf(key) - 1;
    if (place >= static_cast<int64_t>(view_.rows)) return std::nullopt;
    std::vector<ReaderRow> rows =
        reader_->ViewRowsAfter(view_.view, columns_.size(),
                               {.from = RowPosition{0, static_cast<uint32_t>(place)},
                                .include_from = true,
                                .count = 1,
                                .longest = longest});
    if (rows.empty()) return std::nullopt;
    return std::move(rows[0].values.at(column));
  }

  int64_t Count() override { return static_cast<int64_t>(view_.rows); }

  std::optional<FoundRow> FindRow(const FindRequest& request) override {
    FindInTable find{.forward = request.direction == Direction::kForward,
                     .include_from = request.include_from,
                     .column = static_cast<uint32_t>(request.column),
                     .text = request.text};
    if (request.from != nullptr) {
      find.from = RowPosition{0, static_cast<uint32_t>(OrdinalOf(*request.from) - 1)};
    }
    int64_t steps = 0;
    const std::optional<FindOutcome> found = Search(find, &steps, [&](const FindInTable& slice) {
      return reader_->FindInView(view_.view, slice);
    });
    if (!found) return std::nullopt;
    const int64_t place = found->position.row;
    // The key of the record there (an order's key holds its position too).
    RowBatch at = ReadRows({.from = nullptr, .skip = place, .count = 1});
    if (at.rows.empty()) return std::nullopt;
    return FoundRow{at.rows[0].key, steps};
  }

  bool Changed() override { return false; }

 private:
  RowKey KeyAt(int64_t place, const RowPosition& position) const {
    RowKey key{{FieldValue(place + 1)}};
    if (!grouped_) {
      key.parts.emplace_back(static_cast<int64_t>(position.page));
      key.parts.emplace_back(static_cast<int64_t>(position.row));
    }
    return key;
  }

  std::shared_ptr<AccessReader> reader_;
  AccessTable table_;
  ReshapedView view_;
  std::vector<ColumnInfo> columns_;
  bool grouped_;
};

// A table's records, read through the file's reader a batch at a time; those of a filter
// (a view of the reader's that keeps no records of its own), when it has one.
class AccessResultSet : public ResultSet {
 public:
  AccessResultSet(std::shared_ptr<AccessReader> reader, AccessTable table,
                  std::optional<uint32_t> filter = std::nullopt)
      : reader_(std::move(reader)), table_(std::move(table)), filter_(filter) {}
  ~AccessResultSet() override {
    if (filter_) reader_->DropView(*filter_);
  }
  AccessResultSet(const AccessResultSet&) = delete;
  AccessResultSet& operator=(const AccessResultSet&) = delete;

  const std::vector<ColumnInfo>& Columns() const override { return table_.columns; }

  RowBatch ReadRows(const RowRequest& request) override {
    RowsRequest asked = Asked(request);
    asked.filter = Filter();
    if (request.from != nullptr) asked.from = PositionOf(*request.from);
    std::vector<ReaderRow> rows = request.direction == Direction::kForward
                                      ? reader_->RowsAfter(table_, asked)
                                      : reader_->RowsBefore(table_, asked);
    RowBatch batch;
    batch.reached_end = rows.size() < asked.count;
    batch.rows.reserve(rows.size());
    for (ReaderRow& row : rows) {
      batch.rows.push_back(Row{KeyOf(row.position), std::move(row.values), std::move(row.partial)});
    }
    return batch;
  }

  std::optional<FieldValue> ReadField(const RowKey& key, size_t column, size_t longest) override {
    const RowPosition position = PositionOf(key);
    std::vector<ReaderRow> rows = reader_->RowsAfter(
        table_, {.from = position, .include_from = true, .count = 1, .longest = longest});
    if (rows.empty() || rows[0].position != position) return std::nullopt;
    return std::move(rows[0].values.at(column));
  }

  int64_t Count() override { return reader_->Count(table_, Filter()); }

  // The reader looks at the records; it answers after a slice of the search, and is asked to
  // go on from where it stopped until it finds the record or meets the end.
  std::optional<FoundRow> FindRow(const FindRequest& request) override {
    FindInTable find{.forward = request.direction == Direction::kForward,
                     .include_from = request.include_from,
                     .column = static_cast<uint32_t>(request.column),
                     .text = request.text,
                     .filter = Filter()};
    if (request.from != nullptr) find.from = PositionOf(*request.from);
    int64_t steps = 0;
    const std::optional<FindOutcome> found = Search(
        find, &steps, [&](const FindInTable& slice) { return reader_->Find(table_, slice); });
    if (!found) return std::nullopt;
    return FoundRow{KeyOf(found->position), steps};
  }

  // The reader computes an order or a grouping and keeps it; a filter it applies as it reads.
  // No condition in SQL: this engine reads no query text.
  std::unique_ptr<ResultSet> Reshape(const ResultShape& shape) override {
    if (filter_) return ResultSet::Reshape(shape);
    for (const RowCondition& condition : shape.conditions) {
      if (condition.kind == RowCondition::Kind::kEngine) {
        throw DataError(
            "An Access file takes no condition in SQL: keep the records by a text they hold "
            "or by a value instead.");
      }
    }
    ReshapeRequest request{
        .table = table_.number, .conditions = shape.conditions, .order = shape.order};
    if (shape.group) request.group = static_cast<uint32_t>(*shape.group);
    const ReshapedView view = reader_->Reshape(request);
    if (shape.order.empty() && !shape.group) {
      return std::make_unique<AccessResultSet>(reader_, table_, view.view);
    }
    std::vector<ColumnInfo> columns = table_.columns;
    if (shape.group) {
      columns = {table_.columns.at(*shape.group),
                 ColumnInfo{.name = "Count", .kind = FieldKind::kInt64, .defined_size = 8}};
    }
    return std::make_unique<AccessOrderedResult>(reader_, table_, view, std::move(columns),
                                                 shape.group.has_value());
  }

  // The reader keeps what it has read of the table's definition and pages for the whole
  // run, so a change by another program is not looked for.
  bool Changed() override { return false; }

 private:
  uint32_t Filter() const { return filter_ ? *filter_ + 1 : 0; }

  std::shared_ptr<AccessReader> reader_;
  AccessTable table_;
  std::optional<uint32_t> filter_;  // the reader's view
};

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

class AccessDatabase : public Database {
 public:
  AccessDatabase(std::filesystem::path path, std::shared_ptr<AccessReader> reader)
      : path_(std::move(path)), reader_(std::move(reader)), tables_(reader_->Tables()) {}

  // The catalogue's user tables, each opened in the reader for its fields and the records
  // its definition states.
  std::vector<TableEntry> Tables() override {
    std::vector<TableEntry> entries;
    for (const std::string& name : tables_) {
      const AccessTable table = reader_->Open(name);
      entries.push_back({.name = name,
                         .field_count = table.columns.size(),
                         .stated_rows = table.stated_rows,
                         .fault = {}});
    }
    return entries;
  }

  std::unique_ptr<ResultSet> Query(std::string_view query) override {
    const std::optional<std::string> requested = WholeTableQuery(query);
    if (!requested) {
      throw DataError("The query " + Quoted(query) + " cannot be run on the Access file " +
                      Quoted(path_.string()) + ": only \"SELECT * FROM table\" is understood.");
    }
    const std::string* table = nullptr;
    for (const std::string& name : tables_) {
      if (SameName(name, *requested)) table = &name;
    }
    if (table == nullptr) {
      throw DataError("The table or query " + Quoted(*requested) +
                      " is not found in the database file " + Quoted(path_.string()) + ".");
    }
    return std::make_unique<AccessResultSet>(reader_, reader_->Open(*table));
  }

 private:
  std::filesystem::path path_;
  std::shared_ptr<AccessReader> reader_;
  std::vector<std::string> tables_;
};

}  // namespace

std::unique_ptr<Database> OpenAccessDatabase(const std::filesystem::path& path) {
  return std::make_unique<AccessDatabase>(path, std::make_shared<AccessReader>(path));
}

}  // namespace clientes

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

// A table's records, read through the file's reader a batch at a time.
class AccessResultSet : public ResultSet {
 public:
  AccessResultSet(std::shared_ptr<AccessReader> reader, AccessTable table)
      : reader_(std::move(reader)), table_(std::move(table)) {}

  const std::vector<ColumnInfo>& Columns() const override { return table_.columns; }

  RowBatch ReadRows(const RowRequest& request) override {
    RowsRequest asked{
        .include_from = request.include_from,
        .skip = static_cast<uint64_t>(std::max<int64_t>(request.skip, 0)),
        .count = static_cast<uint32_t>(std::min<size_t>(request.count, kLargestBatch)),
        .longest = request.held_length};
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

  int64_t Count() override { return reader_->Count(table_); }

  // The reader looks at the records; it answers after a slice of the search, and is asked to
  // go on from where it stopped until it finds the record or meets the end.
  std::optional<FoundRow> FindRow(const FindRequest& request) override {
    FindInTable find{.forward = request.direction == Direction::kForward,
                     .include_from = request.include_from,
                     .column = static_cast<uint32_t>(request.column),
                     .text = request.text};
    if (request.from != nullptr) find.from = PositionOf(*request.from);
    int64_t steps = 0;
    for (;;) {
      const FindOutcome outcome = reader_->Find(table_, find);
      steps += static_cast<int64_t>(outcome.steps);
      switch (outcome.kind) {
        case FindOutcome::Kind::kNone:
          return std::nullopt;
        case FindOutcome::Kind::kFound:
          return FoundRow{KeyOf(outcome.position), steps};
        case FindOutcome::Kind::kLookedFarEnough:
          find.from = outcome.position;
          find.include_from = false;
          break;
      }
    }
  }

  // The reader keeps what it has read of the table's definition and pages for the whole
  // run, so a change by another program is not looked for.
  bool Changed() override { return false; }

 private:
  std::shared_ptr<AccessReader> reader_;
  AccessTable table_;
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
      entries.push_back(
          {.name = name, .field_count = table.columns.size(), .stated_rows = table.stated_rows});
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

std::unique_ptr<Database> OpenAccessDatabase(const std::filesystem::path& path, StopCheck) {
  return std::make_unique<AccessDatabase>(path, std::make_shared<AccessReader>(path));
}

}  // namespace clientes

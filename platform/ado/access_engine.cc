/*
 * Answers whole-table queries on an Access file with rows read in batches and then held in memory.
 * Opening creates the reader and takes its table list once; each query is parsed, matched against
 * that list and run by draining the chosen table before any result is returned. Queries refused
 * here end in a DataError that names the file.
 */
#include "platform/ado/access_engine.h"

#include <cctype>
#include <string>
#include <vector>

#include "platform/ado/access_reader.h"
#include "platform/ado/data_error.h"
#include "platform/ado/query_text.h"

namespace clientes {
namespace {

// Records asked for at a time.
constexpr uint32_t kBatch = 256;

// Folds case byte by byte. The casts matter: std::tolower is undefined for negative values other
// than EOF, which a plain char above 127 can become.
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
  // The table list comes through reader_, as the parameter has been moved from by then, so reader_
  // must stay declared before tables_.
  AccessDatabase(std::filesystem::path path, std::shared_ptr<AccessReader> reader)
      : path_(std::move(path)), reader_(std::move(reader)), tables_(reader_->Tables()) {}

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
    const AccessTable opened = reader_->Open(*table);
    std::vector<std::vector<FieldValue>> rows;
    std::optional<RowPosition> last;
    // A batch shorter than kBatch ends the table: 600 rows come as 256, 256 and 88, while 512 rows
    // take a third, empty batch. The size test must precede batch.back(), which needs a non-empty
    // batch.
    for (;;) {
      std::vector<ReaderRow> batch = reader_->RowsAfter(opened, {.from = last, .count = kBatch});
      for (ReaderRow& row : batch) rows.push_back(std::move(row.values));
      if (batch.size() < kBatch) break;
      last = batch.back().position;
    }
    return std::make_unique<HeldResultSet>(opened.columns, std::move(rows));
  }

 private:
  std::filesystem::path path_;
  std::shared_ptr<AccessReader> reader_;
  std::vector<std::string> tables_;
};

}  // namespace

std::unique_ptr<Database> OpenAccessDatabase(const std::filesystem::path& path,
                                             const ReaderLimits& limits) {
  return std::make_unique<AccessDatabase>(path, std::make_shared<AccessReader>(path, limits));
}

}  // namespace clientes

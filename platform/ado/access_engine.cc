#include "platform/ado/access_engine.h"

#include <cctype>
#include <string>
#include <vector>

#include "platform/ado/access_reader.h"
#include "platform/ado/data_error.h"
#include "platform/ado/query_text.h"
#include "platform/ado/reader_frames.h"
#include "platform/ado/reader_process.h"

namespace clientes {
namespace {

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
  AccessDatabase(std::filesystem::path path, std::vector<std::string> tables)
      : path_(std::move(path)), tables_(std::move(tables)) {}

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
    std::vector<ColumnInfo> columns;
    std::vector<std::vector<FieldValue>> rows;
    bool have_columns = false;
    const std::string path = path_.string();
    const std::string name = *table;
    RunInReaderProcess(
        path_, [&](int fd) { WriteAccessTable(path, name, fd); },
        [&](const Frame& frame) {
          if (frame.kind == FrameKind::kColumns && !have_columns) {
            columns = DecodeColumns(frame.payload);
            have_columns = true;
          } else if (frame.kind == FrameKind::kRow && have_columns) {
            rows.push_back(DecodeRow(frame.payload, columns.size()));
          } else {
            throw DataError("The Access reader sent data that could not be understood.");
          }
        });
    if (!have_columns) {
      throw DataError("The Access reader sent data that could not be understood.");
    }
    return std::make_unique<HeldResultSet>(std::move(columns), std::move(rows));
  }

 private:
  std::filesystem::path path_;
  std::vector<std::string> tables_;
};

}  // namespace

std::unique_ptr<Database> OpenAccessDatabase(const std::filesystem::path& path) {
  std::vector<std::string> tables;
  bool have_tables = false;
  const std::string file = path.string();
  RunInReaderProcess(
      path, [&](int fd) { WriteAccessTableNames(file, fd); },
      [&](const Frame& frame) {
        if (frame.kind != FrameKind::kTables || have_tables) {
          throw DataError("The Access reader sent data that could not be understood.");
        }
        tables = DecodeTables(frame.payload);
        have_tables = true;
      });
  if (!have_tables) throw DataError("The Access reader sent data that could not be understood.");
  return std::make_unique<AccessDatabase>(path, std::move(tables));
}

}  // namespace clientes

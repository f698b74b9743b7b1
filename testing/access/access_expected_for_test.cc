#include "testing/access/access_expected_for_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "testing/files/files_for_test.h"

namespace clientes::testing {
namespace {

namespace fs = std::filesystem;

// Comma-separated rows; a quoted field may hold commas, line breaks and doubled quotes.
std::vector<CsvRow> ReadCsv(const fs::path& path) {
  const std::string bytes = ReadFileBytes(path);
  std::vector<CsvRow> rows;
  CsvRow row;
  CsvField field;
  // A quote opens a quoted field only at its start; later in an unquoted field it is plain text.
  bool at_field_start = true;
  for (size_t i = 0; i < bytes.size();) {
    const char c = bytes[i];
    if (at_field_start && c == '"') {
      field.quoted = true;
      for (++i; i < bytes.size(); ++i) {
        if (bytes[i] != '"') {
          field.text += bytes[i];
        } else if (i + 1 < bytes.size() && bytes[i + 1] == '"') {
          // A doubled quote is one quote of the text: "a""b" gives a"b.
          field.text += '"';
          ++i;
        } else {
          ++i;
          break;
        }
      }
      at_field_start = false;
      continue;
    }
    ++i;
    if (c != ',' && c != '\n') {
      field.text += c;
      at_field_start = false;
      continue;
    }
    row.push_back(std::move(field));
    field = CsvField{};
    at_field_start = true;
    if (c == '\n') rows.push_back(std::move(row)), row.clear();
  }
  // Keeps a last record that has no line break after it. "a," ends at a field start but with a
  // field in the row, so its empty second field is added too; after a final line break both tests
  // fail and no extra row appears.
  if (!at_field_start || !row.empty()) {
    row.push_back(std::move(field));
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string VariantTypeOf(const std::string& access_type) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {"Long Integer", "I4"}, {"Text", "BSTR"},       {"Memo", "BSTR"},
      {"Byte", "UI1"},        {"Integer", "I2"},      {"Double", "R8"},
      {"Single", "R4"},       {"DateTime", "DATE"},   {"Currency", "CY"},
      {"Boolean", "BOOL"},    {"Numeric", "DECIMAL"}, {"Replication ID", "BSTR"},
      {"OLE", "BYTES"},
  };
  for (const auto& [name, vt] : kTypes) {
    // Compared as a prefix, because the text runs on to the end of the line with any size and
    // comma. No name here begins another, so their order does not matter.
    if (access_type.starts_with(name)) return vt;
  }
  ADD_FAILURE() << "unknown Access type " << access_type;
  return "?";
}

// Table name -> column name -> VARIANT type, from "CREATE TABLE [t] ( [c] Type, ... );".
std::map<std::string, std::map<std::string, std::string>> ReadSchema(const fs::path& path) {
  std::map<std::string, std::map<std::string, std::string>> schema;
  std::string table;
  std::istringstream lines(ReadFileBytes(path));
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("CREATE TABLE [")) {
      // 14 is the length of "CREATE TABLE [", so the name runs from there to the closing bracket.
      table = line.substr(14, line.find(']') - 14);
      continue;
    }
    const size_t open = line.find('[');
    if (open == std::string::npos || table.empty()) continue;
    const size_t close = line.find(']', open);
    const size_t type = line.find_first_not_of("\t ", close + 1);
    schema[table][line.substr(open + 1, close - open - 1)] = VariantTypeOf(line.substr(type));
  }
  return schema;
}

}  // namespace

std::vector<ExpectedTable> ExpectedTables(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string extension = entry.path().extension().string();
    if (extension == ".mdb" || extension == ".accdb") files.push_back(entry.path());
  }
  // A directory is iterated in no particular order; sorting gives every run the same sequence.
  std::sort(files.begin(), files.end());
  std::vector<ExpectedTable> tables;
  for (const fs::path& file : files) {
    const fs::path expected = folder / "expected" / file.stem();
    const auto schema = ReadSchema(expected / "schema.sql");
    std::vector<fs::path> csvs;
    for (const auto& entry : fs::directory_iterator(expected)) {
      if (entry.path().extension() == ".csv") csvs.push_back(entry.path());
    }
    std::sort(csvs.begin(), csvs.end());
    for (const fs::path& csv : csvs) {
      ExpectedTable table{file, csv.stem().string(), {}, {}, ReadCsv(csv)};
      if (table.rows.empty()) {
        ADD_FAILURE() << csv << " has no heading";
        continue;
      }
      for (const CsvField& heading : table.rows.front()) {
        table.columns.push_back(heading.text);
        // A table the schema does not define makes at() throw, while a column it lacks only gets
        // the type "?".
        const auto& types = schema.at(table.table);
        const auto found = types.find(heading.text);
        table.types.push_back(found == types.end() ? "?" : found->second);
      }
      // Removed only now, since the loop above reads its fields in place.
      table.rows.erase(table.rows.begin());
      tables.push_back(std::move(table));
    }
  }
  return tables;
}

}  // namespace clientes::testing

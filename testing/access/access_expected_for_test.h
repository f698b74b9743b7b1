// Test support: the real Access files beside their expected contents (a schema and one CSV
// per table, as the fixtures' README describes them).
#ifndef CLIENTES_TESTING_ACCESS_ACCESS_EXPECTED_FOR_TEST_H_
#define CLIENTES_TESTING_ACCESS_ACCESS_EXPECTED_FOR_TEST_H_

#include <filesystem>
#include <string>
#include <vector>

namespace clientes::testing {

struct CsvField {
  std::string text;  // UTF-8
  bool quoted = false;
  // An unquoted empty field stands for a null.
  bool IsNull() const { return !quoted && text.empty(); }
};
using CsvRow = std::vector<CsvField>;

struct ExpectedTable {
  std::filesystem::path file;  // the Access file
  std::string table;
  std::vector<std::string> columns;
  // The VARIANT type each column arrives as: "BSTR", "UI1", "I2", "I4", "R4", "R8", "DATE",
  // "CY", "BOOL", "DECIMAL" or "BYTES".
  std::vector<std::string> types;
  std::vector<CsvRow> rows;  // without the heading row
};

// Every table of every file in `folder`, files in name order.
std::vector<ExpectedTable> ExpectedTables(const std::filesystem::path& folder);

}  // namespace clientes::testing

#endif  // CLIENTES_TESTING_ACCESS_ACCESS_EXPECTED_FOR_TEST_H_

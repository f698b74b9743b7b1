#include "tabla/file_check.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "platform/ado/open_database.h"
#include "platform/data/data_error.h"

namespace clientes::tabla {
namespace {

bool SameName(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

CheckedFile CheckFile(const std::string& file, const std::optional<std::string>& table) {
  CheckedFile checked;
  std::error_code error;
  checked.path = std::filesystem::absolute(file, error).lexically_normal();
  if (error) {
    checked.refusal = "cannot find " + file + ": " + error.message();
    return checked;
  }
  try {
    const std::unique_ptr<Database> database = OpenDatabase(checked.path);
    if (!table) return checked;
    const std::vector<TableEntry> tables = database->Tables();
    const std::string* found = nullptr;
    for (const TableEntry& entry : tables) {
      if (entry.name == *table) found = &entry.name;
    }
    for (const TableEntry& entry : tables) {
      if (found == nullptr && SameName(entry.name, *table)) found = &entry.name;
    }
    if (found == nullptr) {
      checked.refusal = "the file " + checked.path.string() + " has no table or view named " +
                        *table + " (tabla FILE lists them)";
      return checked;
    }
    checked.table = *found;
  } catch (const DataError& refused) {
    checked.refusal = refused.what();
  }
  return checked;
}

}  // namespace clientes::tabla

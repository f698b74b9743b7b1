// Connection strings: "key=value" pairs separated by ";".
//
// Keys are matched without regard to case and with surrounding blanks ignored; a value may be
// quoted with double or single quotes (a doubled quote inside stands for one), which lets it
// hold ";". A pair without "=" is a syntax error. Later pairs with the same key replace
// earlier ones. Nothing here touches the file system except ResolveDataSource, which only
// builds a path.
#ifndef CLIENTES_PLATFORM_DATA_CONNECTION_STRING_H_
#define CLIENTES_PLATFORM_DATA_CONNECTION_STRING_H_

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace clientes {

class ConnectionString {
 public:
  // Parses text. Throws DataError for a pair without "=" or an unterminated quote.
  static ConnectionString Parse(std::string_view text);

  // The value of key (case-insensitive), or none when the key is absent.
  std::optional<std::string> Get(std::string_view key) const;

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;  // keys lower-cased
};

// The providers the program answers for, matched without regard to case.
bool IsKnownProvider(std::string_view provider);

// Whether `provider` names PostgreSQL: "PostgreSQL", or an OLE DB provider's name for it
// ("PostgreSQL.1", "PostgreSQL OLE DB Provider", "PGNP.1"), without regard to case.
bool IsPostgresProvider(std::string_view provider);

// The ADO connect-mode number of a Mode text such as "ReadWrite|Share Deny None" (words
// joined by "|", blanks and case ignored). Throws DataError for a word it does not know.
int ParseConnectMode(std::string_view mode);

// The absolute path of a Data Source value: "\" read as "/", a relative path taken from the
// current directory. The path is not checked for existence.
std::filesystem::path ResolveDataSource(std::string_view data_source);

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_DATA_CONNECTION_STRING_H_

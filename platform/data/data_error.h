// DataError: the one failure type of the data-access layer.
//
// Every engine, parser and object of platform/ado reports a failure by throwing DataError
// with a complete sentence in our own words that names the file, table or operation. The
// automation objects turn it into DISP_E_EXCEPTION with that sentence as the description.
#ifndef CLIENTES_PLATFORM_DATA_DATA_ERROR_H_
#define CLIENTES_PLATFORM_DATA_DATA_ERROR_H_

#include <stdexcept>
#include <string>
#include <string_view>

namespace clientes {

class DataError : public std::runtime_error {
 public:
  explicit DataError(const std::string& description) : std::runtime_error(description) {}
};

// A name in double quotes, as the sentences show files, tables and queries.
std::string Quoted(std::string_view text);

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_DATA_DATA_ERROR_H_

#include "platform/data/database.h"

#include "platform/data/data_error.h"

namespace clientes {

std::optional<FoundRow> ResultSet::FindRow(const FindRequest&) {
  throw DataError("This record set cannot be searched.");
}

std::optional<int64_t> ResultSet::CountBefore(const RowKey&) { return std::nullopt; }

}  // namespace clientes

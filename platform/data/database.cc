/*
 * Default answers for engines that lack an optional operation: searching and reshaping throw
 * DataError, counting before a row gives none, and a stored value is read whole through ReadField.
 */
#include "platform/data/database.h"

#include "platform/data/data_error.h"

namespace clientes {

std::optional<FoundRow> ResultSet::FindRow(const FindRequest&) {
  throw DataError("This record set cannot be searched.");
}

std::optional<int64_t> ResultSet::CountBefore(const RowKey&) { return std::nullopt; }

std::unique_ptr<ResultSet> ResultSet::Reshape(const ResultShape&) {
  throw DataError("This record set cannot be sorted, filtered or counted by value.");
}

std::optional<FieldValue> ResultSet::StoredValue(const RowKey& key, size_t column) {
  return ReadField(key, column, 0);
}

}  // namespace clientes

// A result set whose rows are read one field at a time by their key, through one query that
// gives the field either as the column's kind reads it or as the engine stores it.
#ifndef CLIENTES_PLATFORM_SQLITE_FIELD_BY_KEY_RESULT_H_
#define CLIENTES_PLATFORM_SQLITE_FIELD_BY_KEY_RESULT_H_

#include <cstddef>
#include <optional>

#include "platform/data/database.h"
#include "platform/data/field_value.h"

namespace clientes {

class FieldByKeyResult : public ResultSet {
 public:
  std::optional<FieldValue> ReadField(const RowKey& key, size_t column, size_t longest) final {
    std::optional<FieldValue> value = Field(key, column, /*stored=*/false);
    if (value && longest > 0) Shorten(*value, longest);
    return value;
  }

  std::optional<FieldValue> StoredValue(const RowKey& key, size_t column) final {
    return Field(key, column, /*stored=*/true);
  }

 protected:
  // The field of the row at `key`, as stored when `stored`; nothing when there is no such row.
  virtual std::optional<FieldValue> Field(const RowKey& key, size_t column, bool stored) = 0;
};

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_SQLITE_FIELD_BY_KEY_RESULT_H_

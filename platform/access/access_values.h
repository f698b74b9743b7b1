// The fields of one table of an Access file as the reader process sees them: each column's
// description, and the values of the record libmdb read last.
//
// For the reader process only (access_server.h): libmdb is not safe on damaged files.
// TableFields binds the columns whose values it takes from libmdb's text of them (libmdb
// then writes that text for each record it reads; the other values are read from the page
// as they are stored) and turns the fields of that record into values. The table and its
// file must outlive it.
#ifndef CLIENTES_PLATFORM_ACCESS_ACCESS_VALUES_H_
#define CLIENTES_PLATFORM_ACCESS_ACCESS_VALUES_H_

// glib first: mdbtools.h includes it inside extern "C", where its C++ parts cannot be.
#include <glib.h>
#include <mdbtools.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/data/field_value.h"

namespace clientes {

// Longest text or memo libmdb copies for one field (Jet 3 texts, which libmdb converts).
inline constexpr size_t kBindSize = 256 * 1024;

class TableFields {
 public:
  // REQUIRES: mdb_set_bind_size(mdb, kBindSize) was called.
  TableFields(MdbHandle* mdb, MdbTableDef* table);

  std::vector<ColumnInfo> Columns() const;

  // The values of the record mdb_read_row read last; none when a value lies outside its
  // page or a long value cannot be read (the file is damaged).
  std::optional<std::vector<FieldValue>> Values();

  // The value of column i of the record mdb_read_row read last; none as Values gives none.
  // REQUIRES the column is bound (Bind, BindOnly) when its value is taken from libmdb's text.
  std::optional<FieldValue> Value(size_t i);

  // Frees the columns of their buffers while records are read only to be counted (libmdb
  // then converts nothing), or binds them again.
  void Bind(bool bound);
  // Binds only the columns `wanted` says (by column), so that libmdb converts no other.
  void BindOnly(const std::vector<bool>& wanted);

 private:
  std::optional<FieldValue> ReadValue(size_t i) const;
  std::optional<FieldValue> ReadLongValue(size_t i);
  std::string Bound(size_t i) const;
  void BindColumn(size_t i, bool bound);

  MdbHandle* mdb_;
  std::vector<MdbColumn*> columns_;
  std::vector<std::unique_ptr<char[]>> buffers_;
  std::vector<int> lengths_;
};

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_ACCESS_ACCESS_VALUES_H_

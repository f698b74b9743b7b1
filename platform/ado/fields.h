// The fields collection and the field objects a record set hands out.
//
// Fields: Count and Item(index or name) as its default member (DISPID_VALUE). Field:
// Value (its default member; the value in the record set's current record, VT_NULL for a
// null, a long one cut to the record set's delivered length), Name, Type (the ADO
// data-type number; for a column of no declared type, that of the value at hand), our own
// DeclaredType (the column's, whatever it holds: adVariant, 12, for one of no declared
// type, which a caller can so tell from a typed one), DefinedSize, ActualSize (the length of
// the whole value: characters of a text, bytes of a binary value, 0 for a null, DefinedSize
// for others) and GetChunk(Size) (the value's first Size characters or bytes, whatever that
// limit says). Each holds a reference to its record set (a FieldSource), so it stays usable
// as long as the caller keeps it; it reads the record set's state at each call, and fails as
// the record set does when that is closed or has no current record.
#ifndef CLIENTES_PLATFORM_ADO_FIELDS_H_
#define CLIENTES_PLATFORM_ADO_FIELDS_H_

#include <cstddef>
#include <string_view>

#include "platform/ado/data_object.h"
#include "platform/com/com_ptr.h"
#include "platform/data/field_value.h"
#include "platform/data/record_window.h"

namespace clientes {

// What the field objects read: the record set that hands them out (recordset.h).
class FieldSource : public DataObject {
 public:
  // How long a text or binary value a field's Value hands out may be (characters or bytes);
  // 0 for no limit.
  virtual size_t DeliveredLength() const = 0;
  // The open result; throws DataError naming `operation` while the record set is closed.
  virtual RecordWindow& Result(std::string_view operation) const = 0;
  // Column `column` of the open result; throws DataError when the record set is closed or
  // its result has no such column (it was reopened on another query).
  virtual const ColumnInfo& Column(size_t column, std::string_view operation) const = 0;
  virtual bool HasCurrentRecord() const = 0;
  // The value of a column in the current record, a text or binary value cut to `longest`
  // characters or bytes (0: whole); throws DataError when there is none.
  virtual FieldValue CurrentValue(size_t column, size_t longest) const = 0;
  // Answers a call whose argument `arg` chooses a field (a 0-based index or a name) with
  // that field object. Throws DataError when no field answers to it.
  virtual com::HRESULT ReturnField(com::DispatchCall& call, size_t arg) = 0;

 protected:
  using DataObject::DataObject;
};

class Fields : public DataObject {
 public:
  explicit Fields(com::ComPtr<FieldSource> recordset);

 private:
  static Fields& Of(com::DispatchCall& call);

  com::ComPtr<FieldSource> recordset_;
};

class Field : public DataObject {
 public:
  Field(com::ComPtr<FieldSource> recordset, size_t column);

 private:
  static Field& Of(com::DispatchCall& call);
  const ColumnInfo& Info(std::string_view operation) const;

  com::ComPtr<FieldSource> recordset_;
  size_t column_;
};

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_ADO_FIELDS_H_

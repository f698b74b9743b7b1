// The fields collection and the field objects a record set hands out.
//
// Fields: Count and Item(index or name) as its default member (DISPID_VALUE). Field:
// Value (its default member; the value in the record set's current record, VT_NULL for a
// null, a long one cut to what LimitDeliveredFieldLength allows), Name, Type (the ADO
// data-type number), DefinedSize, ActualSize (the length of the whole value: characters of a
// text, bytes of a binary value, 0 for a null, DefinedSize for others) and GetChunk(Size)
// (the value's first Size characters or bytes, whatever that limit says). Each holds a reference to
// its record set, so it stays usable as long as the caller keeps it; it reads the record
// set's state at each call, and fails as the record set does when that is closed or has no
// current record.
#ifndef CLIENTES_PLATFORM_ADO_FIELDS_H_
#define CLIENTES_PLATFORM_ADO_FIELDS_H_

#include <cstddef>
#include <string_view>

#include "platform/ado/data_object.h"
#include "platform/ado/field_value.h"
#include "platform/com/com_ptr.h"

namespace clientes {

class Recordset;

// What LimitDeliveredFieldLength (register.h) last set; 0 for no limit.
size_t DeliveredFieldLength();

class Fields : public DataObject {
 public:
  explicit Fields(com::ComPtr<Recordset> recordset);

 private:
  com::ComPtr<Recordset> recordset_;
};

class Field : public DataObject {
 public:
  Field(com::ComPtr<Recordset> recordset, size_t column);

 private:
  const ColumnInfo& Info(std::string_view operation) const;

  com::ComPtr<Recordset> recordset_;
  size_t column_;
};

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_ADO_FIELDS_H_

// Turns a field's value into the VARIANT an automation caller receives: VT_NULL for a null,
// VT_BOOL, VT_UI1, VT_I2, VT_I4, VT_I8, VT_R4, VT_R8, VT_CY, VT_DECIMAL, VT_DATE, VT_BSTR
// (UTF-8 text as UTF-16) or VT_ARRAY|VT_UI1 (lower bound 0), as field_value.h lists.
#ifndef CLIENTES_PLATFORM_ADO_FIELD_VARIANT_H_
#define CLIENTES_PLATFORM_ADO_FIELD_VARIANT_H_

#include "platform/com/interfaces.h"
#include "platform/data/field_value.h"

namespace clientes {

// Fills *out (initialised, empty) with the value. E_OUTOFMEMORY when a string or array
// cannot be made; *out is then left VT_EMPTY.
com::HRESULT FieldValueToVariant(const FieldValue& value, com::VARIANT* out) noexcept;

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_ADO_FIELD_VARIANT_H_

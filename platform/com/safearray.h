// SAFEARRAY: a self-describing array of one or more dimensions, each with a lower bound
// and an element count, holding elements of one VARIANT type.
//
// The structure is opaque: use the functions below. Dimensions are numbered from 1 in the
// order their bounds were given to SafeArrayCreate, and an index vector `indices` holds one
// index per dimension in that same order (indices[0] for dimension 1). In memory (see
// SafeArrayAccessData) dimension 1 varies fastest.
//
// Element types: VT_I1, VT_UI1, VT_I2, VT_UI2, VT_I4, VT_UI4, VT_INT, VT_UINT, VT_I8,
// VT_UI8, VT_R4, VT_R8, VT_CY, VT_DATE, VT_BSTR, VT_BOOL, VT_ERROR, VT_DISPATCH,
// VT_UNKNOWN, VT_VARIANT and VT_DECIMAL. New elements are zero (VT_EMPTY, null BSTR, null
// interface).
//
// Ownership: the array owns its elements (BSTRs, one reference per interface, the contents
// of VARIANT elements); SafeArrayDestroy frees them with the array. Whoever created the
// array (or received it from SafeArrayCopy) destroys it, unless it handed it to a VARIANT
// by value, which then owns it.
#ifndef CLIENTES_PLATFORM_COM_SAFEARRAY_H_
#define CLIENTES_PLATFORM_COM_SAFEARRAY_H_

#include <cstdint>

#include "platform/com/hresult.h"
#include "platform/com/variant.h"

namespace clientes::com {

struct SAFEARRAYBOUND {
  uint32_t cElements;
  int32_t lLbound;
};

// A new array of `dims` dimensions with the given bounds (bounds[0] for dimension 1).
// nullptr for an element type not listed above, no dimension, or when memory runs out.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, uint32_t dims, const SAFEARRAYBOUND* bounds) noexcept;

// A new one-dimensional array of `count` elements from index `lower_bound`.
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, int32_t lower_bound, uint32_t count) noexcept;

// Frees the array and what its elements own. nullptr is accepted (S_OK);
// DISP_E_ARRAYISLOCKED while SafeArrayAccessData is outstanding (nothing is freed).
HRESULT SafeArrayDestroy(SAFEARRAY* array) noexcept;

// A deep copy (elements copied as SafeArrayGetElement copies them) into *out; *out is
// nullptr for a nullptr source. E_OUTOFMEMORY or E_INVALIDARG on failure.
HRESULT SafeArrayCopy(const SAFEARRAY* array, SAFEARRAY** out) noexcept;

// Number of dimensions, 0 for nullptr.
uint32_t SafeArrayGetDim(const SAFEARRAY* array) noexcept;

// Bytes per element, 0 for nullptr.
uint32_t SafeArrayGetElemsize(const SAFEARRAY* array) noexcept;

// Bounds of dimension `dim` (1-based): DISP_E_BADINDEX for a dimension the array does not
// have, E_INVALIDARG for nullptr. The upper bound of an empty dimension is lower - 1.
HRESULT SafeArrayGetLBound(const SAFEARRAY* array, uint32_t dim, int32_t* out) noexcept;
HRESULT SafeArrayGetUBound(const SAFEARRAY* array, uint32_t dim, int32_t* out) noexcept;

// The element type given to SafeArrayCreate.
HRESULT SafeArrayGetVartype(const SAFEARRAY* array, VARTYPE* out) noexcept;

// Copies one element out. `out` points at storage of the element's type: for VT_BSTR a
// BSTR that receives a new copy (the caller frees it), for VT_DISPATCH/VT_UNKNOWN an
// interface pointer that receives an added reference, for VT_VARIANT an initialised
// VARIANT that is cleared and receives a deep copy (VariantCopy); other types are copied
// bytewise. DISP_E_BADINDEX for an index outside the bounds; E_INVALIDARG for nullptr.
HRESULT SafeArrayGetElement(const SAFEARRAY* array, const int32_t* indices, void* out) noexcept;

// Stores a copy of one element, freeing what the old element owned. As on the platform,
// `value` is the BSTR itself for VT_BSTR (copied), the interface pointer itself for
// VT_DISPATCH/VT_UNKNOWN (a reference is added), a VARIANT* for VT_VARIANT (deep-copied),
// and a pointer to the value for the other types. Errors as SafeArrayGetElement, and
// E_OUTOFMEMORY when a BSTR or VARIANT copy fails (the old element is then kept).
HRESULT SafeArrayPutElement(SAFEARRAY* array, const int32_t* indices, const void* value) noexcept;

// Direct access to the element storage (dimension 1 fastest); each successful Access must
// be matched by one Unaccess, which E_UNEXPECTED refuses when nothing is outstanding.
// Elements of an empty array: *data is nullptr.
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) noexcept;
HRESULT SafeArrayUnaccessData(SAFEARRAY* array) noexcept;

}  // namespace clientes::com

#endif  // CLIENTES_PLATFORM_COM_SAFEARRAY_H_

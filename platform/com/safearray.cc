// The SAFEARRAY functions of the COM data model (platform/com/interfaces.h).
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "platform/com/interfaces.h"

namespace clientes::com {

// The fields are fixed at creation except for `locks`; the element size and count are kept so that
// the other functions need not work them out again. The storage is raw bytes, and `vt` alone
// decides what an element owns.
struct SAFEARRAY {
  VARTYPE vt;
  uint32_t element_size;
  // Accesses not yet matched by SafeArrayUnaccessData. Only SafeArrayDestroy refuses to run while
  // this is above zero; elements can still be read and stored.
  uint32_t locks;
  std::vector<SAFEARRAYBOUND> bounds;  // bounds[0] is dimension 1
  size_t count;                        // elements in all dimensions
  unsigned char* data;                 // count * element_size bytes, nullptr when count is 0
};

namespace {

// Zero marks a type that arrays cannot hold. SafeArrayCreate refuses such types, so the other
// functions only meet types with a real size.
uint32_t ElementSize(VARTYPE vt) noexcept {
  switch (vt) {
    case VT_I1:
    case VT_UI1:
      return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
      return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
      return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
      return 8;
    case VT_BSTR:
      return sizeof(BSTR);
    case VT_DISPATCH:
    case VT_UNKNOWN:
      return sizeof(void*);
    case VT_VARIANT:
      return sizeof(VARIANT);
    case VT_DECIMAL:
      return sizeof(DECIMAL);
    default:
      return 0;
  }
}

// Where the element at `indices` lives, or nullptr when an index is out of bounds.
unsigned char* ElementAt(const SAFEARRAY* array, const int32_t* indices) noexcept {
  // With bounds {2, 1} and {3, -1}, indices {2, 1} become 1 and 2 once the lower bounds are taken
  // off. The offset is 1 * 1 + 2 * 2 = 5, the last of the six elements, or byte 10 for two-byte
  // elements.
  size_t offset = 0;
  size_t stride = 1;
  for (size_t dim = 0; dim < array->bounds.size(); ++dim) {
    const SAFEARRAYBOUND& bound = array->bounds[dim];
    // Widened to 64 bits because the difference of two int32_t values may not fit in 32: index
    // 2147483647 with lower bound -1 gives 2147483648.
    const int64_t index = int64_t{indices[dim]} - bound.lLbound;
    // An empty dimension rejects every index here, so the null `data` of an empty array is never
    // offset.
    if (index < 0 || index >= int64_t{bound.cElements}) return nullptr;
    offset += static_cast<size_t>(index) * stride;
    stride *= bound.cElements;
  }
  return array->data + offset * array->element_size;
}

// Frees what one element owns and zeroes it.
void ClearElement(VARTYPE vt, unsigned char* element) noexcept {
  switch (vt) {
    case VT_BSTR: {
      BSTR text;
      // Pointers are moved in and out with memcpy because the storage is untyped bytes.
      std::memcpy(&text, element, sizeof text);
      SysFreeString(text);
      break;
    }
    case VT_DISPATCH: {
      IDispatch* object;
      std::memcpy(&object, element, sizeof(IDispatch*));
      if (object != nullptr) object->Release();
      break;
    }
    case VT_UNKNOWN: {
      IUnknown* object;
      std::memcpy(&object, element, sizeof(IUnknown*));
      if (object != nullptr) object->Release();
      break;
    }
    case VT_VARIANT:
      VariantClear(reinterpret_cast<VARIANT*>(element));
      break;
    default:
      break;
  }
  // A cleared element no longer shows the pointer it owned, so clearing it a second time cannot
  // release that pointer again.
  std::memset(element, 0, ElementSize(vt));
}

// Copies the element at `from` into the element storage `to`, which owns nothing.
HRESULT CopyElement(VARTYPE vt, const unsigned char* from, unsigned char* to) noexcept {
  switch (vt) {
    case VT_BSTR: {
      BSTR text;
      std::memcpy(&text, from, sizeof text);
      // Copies by stored length rather than up to a terminator, so text with embedded null
      // characters arrives whole.
      BSTR copy = text == nullptr ? nullptr : SysAllocStringLen(text, SysStringLen(text));
      // A null source is a valid element and copies as null; only a null result from a non-null
      // source means that memory ran out.
      if (text != nullptr && copy == nullptr) return E_OUTOFMEMORY;
      std::memcpy(to, &copy, sizeof copy);
      return S_OK;
    }
    case VT_DISPATCH: {
      IDispatch* object;
      std::memcpy(&object, from, sizeof(IDispatch*));
      // Both elements now hold the same object, and each will release it once.
      if (object != nullptr) object->AddRef();
      std::memcpy(to, &object, sizeof(IDispatch*));
      return S_OK;
    }
    case VT_UNKNOWN: {
      IUnknown* object;
      std::memcpy(&object, from, sizeof(IUnknown*));
      if (object != nullptr) object->AddRef();
      std::memcpy(to, &object, sizeof(IUnknown*));
      return S_OK;
    }
    case VT_VARIANT: {
      auto* target = reinterpret_cast<VARIANT*>(to);
      // The target may be uninitialised stack bytes, as in SafeArrayPutElement, and VariantCopy
      // clears its destination first. Without this it would try to free garbage.
      VariantInit(target);
      return VariantCopy(target, reinterpret_cast<const VARIANT*>(from));
    }
    default:
      std::memcpy(to, from, ElementSize(vt));
      return S_OK;
  }
}

}  // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, uint32_t dims, const SAFEARRAYBOUND* bounds) noexcept {
  const uint32_t element_size = ElementSize(vt);
  if (element_size == 0 || dims == 0 || bounds == nullptr) return nullptr;
  size_t count = 1;
  for (uint32_t dim = 0; dim < dims; ++dim) {
    // Divides instead of multiplying, so the test itself cannot overflow, and skips zero to avoid
    // dividing by it. With a 64-bit size_t and 4-byte elements, two dimensions of 4294967295 fail
    // at the second: the limit is 1073741824 and count is already 4294967295.
    if (bounds[dim].cElements != 0 &&
        count > std::numeric_limits<size_t>::max() / element_size / bounds[dim].cElements) {
      return nullptr;
    }
    count *= bounds[dim].cElements;
  }
  // The function is noexcept, so failure has to come back as a null pointer; a thrown bad_alloc
  // would end the process. The same reason puts the bounds assignment in a try block.
  auto* array = new (std::nothrow) SAFEARRAY{vt, element_size, 0, {}, count, nullptr};
  if (array == nullptr) return nullptr;
  try {
    array->bounds.assign(bounds, bounds + dims);
  } catch (const std::bad_alloc&) {
    delete array;
    return nullptr;
  }
  if (count > 0) {
    // Zeroed memory is what makes new elements valid: null pointers and VT_EMPTY variants, which
    // ClearElement can handle even if nothing was ever stored.
    array->data = static_cast<unsigned char*>(std::calloc(count, element_size));
    if (array->data == nullptr) {
      delete array;
      return nullptr;
    }
  }
  return array;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, int32_t lower_bound, uint32_t count) noexcept {
  // The bound takes the element count first and the lower bound second, the reverse of this
  // function's parameters.
  const SAFEARRAYBOUND bound{count, lower_bound};
  return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) noexcept {
  if (array == nullptr) return S_OK;
  // Tested before any element is touched, so a refused call leaves the array intact and it can be
  // destroyed later.
  if (array->locks > 0) return DISP_E_ARRAYISLOCKED;
  for (size_t k = 0; k < array->count; ++k) {
    ClearElement(array->vt, array->data + k * array->element_size);
  }
  std::free(array->data);
  delete array;
  return S_OK;
}

HRESULT SafeArrayCopy(const SAFEARRAY* array, SAFEARRAY** out) noexcept {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  if (array == nullptr) return S_OK;
  // The copy starts with no locks, whatever the source has, and with the same bounds. Both arrays
  // therefore share one layout, and a flat walk over the elements is enough.
  SAFEARRAY* copy =
      SafeArrayCreate(array->vt, static_cast<uint32_t>(array->bounds.size()), array->bounds.data());
  if (copy == nullptr) return E_OUTOFMEMORY;
  for (size_t k = 0; k < array->count; ++k) {
    const size_t offset = k * array->element_size;
    HRESULT hr = CopyElement(array->vt, array->data + offset, copy->data + offset);
    if (FAILED(hr)) {
      // Elements not yet reached are still zero, so destroying the half-filled copy frees only
      // what was already copied.
      SafeArrayDestroy(copy);
      return hr;
    }
  }
  *out = copy;
  return S_OK;
}

uint32_t SafeArrayGetDim(const SAFEARRAY* array) noexcept {
  return array == nullptr ? 0 : static_cast<uint32_t>(array->bounds.size());
}

uint32_t SafeArrayGetElemsize(const SAFEARRAY* array) noexcept {
  return array == nullptr ? 0 : array->element_size;
}

HRESULT SafeArrayGetLBound(const SAFEARRAY* array, uint32_t dim, int32_t* out) noexcept {
  if (array == nullptr || out == nullptr) return E_INVALIDARG;
  // Zero must be refused separately, because dim - 1 would wrap to a huge index.
  if (dim == 0 || dim > array->bounds.size()) return DISP_E_BADINDEX;
  *out = array->bounds[dim - 1].lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(const SAFEARRAY* array, uint32_t dim, int32_t* out) noexcept {
  if (array == nullptr || out == nullptr) return E_INVALIDARG;
  if (dim == 0 || dim > array->bounds.size()) return DISP_E_BADINDEX;
  const SAFEARRAYBOUND& bound = array->bounds[dim - 1];
  *out = static_cast<int32_t>(int64_t{bound.lLbound} + bound.cElements - 1);
  return S_OK;
}

HRESULT SafeArrayGetVartype(const SAFEARRAY* array, VARTYPE* out) noexcept {
  if (array == nullptr || out == nullptr) return E_INVALIDARG;
  *out = array->vt;
  return S_OK;
}

HRESULT SafeArrayGetElement(const SAFEARRAY* array, const int32_t* indices, void* out) noexcept {
  if (array == nullptr || indices == nullptr || out == nullptr) return E_INVALIDARG;
  const unsigned char* element = ElementAt(array, indices);
  if (element == nullptr) return DISP_E_BADINDEX;
  auto* target = static_cast<unsigned char*>(out);
  if (array->vt == VT_VARIANT) {
    // The caller's VARIANT may hold a value: VariantCopy clears it first.
    return VariantCopy(reinterpret_cast<VARIANT*>(target),
                       reinterpret_cast<const VARIANT*>(element));
  }
  // Overwrites `out` without freeing what it held, so a BSTR or interface pointer already stored
  // there must be released by the caller beforehand.
  return CopyElement(array->vt, element, target);
}

HRESULT SafeArrayPutElement(SAFEARRAY* array, const int32_t* indices, const void* value) noexcept {
  if (array == nullptr || indices == nullptr) return E_INVALIDARG;
  unsigned char* element = ElementAt(array, indices);
  if (element == nullptr) return DISP_E_BADINDEX;
  // BSTRs and interfaces arrive as the pointer itself; stage them as element bytes.
  alignas(VARIANT) unsigned char staged[sizeof(VARIANT)] = {};
  const unsigned char* source = static_cast<const unsigned char*>(value);
  if (array->vt == VT_BSTR || array->vt == VT_DISPATCH || array->vt == VT_UNKNOWN) {
    // Copies the pointer's own bytes, not what it points at, so `source` has the same form as an
    // element in the array. A null pointer is accepted for these types and stores a null element.
    std::memcpy(staged, &value, sizeof value);
    source = staged;
  } else if (value == nullptr) {
    return E_INVALIDARG;
  }
  alignas(VARIANT) unsigned char copy[sizeof(VARIANT)];
  static_assert(sizeof(VARIANT) >= sizeof(DECIMAL));
  // The new value is copied before the old one is cleared. A failed copy thus leaves the element
  // unchanged, and a value that the element itself owns can be stored back into it.
  HRESULT hr = CopyElement(array->vt, source, copy);
  if (FAILED(hr)) return hr;
  ClearElement(array->vt, element);
  // Ownership moves with the bytes, so `copy` must not be cleared afterwards.
  std::memcpy(element, copy, array->element_size);
  return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) noexcept {
  if (array == nullptr || data == nullptr) return E_INVALIDARG;
  ++array->locks;
  *data = array->data;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) noexcept {
  if (array == nullptr) return E_INVALIDARG;
  // The count is unsigned, so a surplus call would wrap it and leave the array impossible to
  // destroy.
  if (array->locks == 0) return E_UNEXPECTED;
  --array->locks;
  return S_OK;
}

}  // namespace clientes::com

/*
 * Turns one engine value into the VARIANT that automation callers receive. FieldValueToVariant
 * visits the value, and the Filler overload for the type it holds sets the type tag and the
 * matching payload. Text and bytes are copied into newly allocated automation storage, which then
 * belongs to the VARIANT.
 */
#include "platform/ado/field_variant.h"

#include <cstring>
#include <variant>

#include "platform/com/bstr.h"
#include "platform/com/interfaces.h"
#include "platform/com/text_conversion.h"

namespace clientes {

using namespace com;

namespace {

// Stores `value` in the union member `member` that `vt` names.
template <typename Member, typename Value>
HRESULT Put(VARIANT* out, VARTYPE vt, Member VARIANT::*member, Value value) {
  // The tag and the member must agree, because readers choose the union member by vt alone.
  out->vt = vt;
  out->*member = value;
  return S_OK;
}

// Whatever the VARIANT held before is overwritten without being released, so the caller must pass
// one that owns nothing.
struct Filler {
  VARIANT* out;
  HRESULT operator()(std::monostate) const {
    out->vt = VT_NULL;
    return S_OK;
  }
  HRESULT operator()(bool v) const {
    return Put(out, VT_BOOL, &VARIANT::boolVal, v ? VARIANT_TRUE : VARIANT_FALSE);
  }
  HRESULT operator()(uint8_t v) const { return Put(out, VT_UI1, &VARIANT::bVal, v); }
  HRESULT operator()(int16_t v) const { return Put(out, VT_I2, &VARIANT::iVal, v); }
  HRESULT operator()(int32_t v) const { return Put(out, VT_I4, &VARIANT::lVal, v); }
  HRESULT operator()(int64_t v) const { return Put(out, VT_I8, &VARIANT::llVal, v); }
  HRESULT operator()(float v) const { return Put(out, VT_R4, &VARIANT::fltVal, v); }
  HRESULT operator()(double v) const { return Put(out, VT_R8, &VARIANT::dblVal, v); }
  HRESULT operator()(const Currency& v) const {
    out->vt = VT_CY;
    // Both sides count ten-thousandths, so nothing is rounded: 12.5 is carried as 125000.
    out->cyVal.int64 = v.ten_thousandths;
    return S_OK;
  }
  HRESULT operator()(const Decimal& v) const {
    out->vt = VT_DECIMAL;
    out->decVal =
        DECIMAL{0, v.scale, static_cast<uint8_t>(v.negative ? DECIMAL_NEG : 0), v.high, v.low};
    return S_OK;
  }
  HRESULT operator()(const DateTime& v) const { return Put(out, VT_DATE, &VARIANT::date, v.days); }
  HRESULT operator()(const std::string& v) const {
    BSTR bstr = Utf8ToBstr(v);
    // Checked before the VARIANT is touched, so a failed allocation never leaves a VT_BSTR tag
    // without its string.
    if (bstr == nullptr) return E_OUTOFMEMORY;
    out->vt = VT_BSTR;
    out->bstrVal = bstr;
    return S_OK;
  }
  HRESULT operator()(const Bytes& v) const {
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<uint32_t>(v.size()));
    if (array == nullptr) return E_OUTOFMEMORY;
    void* data = nullptr;
    // Empty bytes skip the copy and still give an array, one with no elements, which keeps them
    // distinct from null.
    if (!v.empty() && SUCCEEDED(SafeArrayAccessData(array, &data))) {
      std::memcpy(data, v.data(), v.size());
      SafeArrayUnaccessData(array);
    }
    out->vt = VT_ARRAY | VT_UI1;
    out->parray = array;
    return S_OK;
  }
};

}  // namespace

HRESULT FieldValueToVariant(const FieldValue& value, VARIANT* out) noexcept {
  try {
    // The stored type decides the tag, not the size of the number: 7 held as int16_t becomes
    // VT_I2, and held as int64_t VT_I8.
    return std::visit(Filler{out}, value);
  } catch (const std::bad_variant_access&) {  // a value a failed assignment left empty
    return E_UNEXPECTED;
  }
}

}  // namespace clientes

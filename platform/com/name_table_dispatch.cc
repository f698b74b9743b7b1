/*
 * Serves late-bound calls from a table of members. GetIDsOfNames turns a name into a DISPID by
 * scanning members_; Invoke checks the raw parameters, finds the member by DISPID, picks a handler
 * from the flags and hands it a DispatchCall built on the stack. Through that call the handler
 * reads arguments, which the caller stores last first, and writes its result or error details into
 * the caller's own structures. A table is not edited in place: AddMembers builds a new one and
 * swaps the pointer, so objects sharing the old table keep it.
 */
#include "platform/com/name_table_dispatch.h"

#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "platform/com/bstr.h"

namespace clientes::com {
namespace {

char16_t UpperAscii(char16_t c) { return c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c; }

bool SameName(std::string_view name, const OLECHAR* asked) {
  size_t i = 0;
  for (; i < name.size(); ++i) {
    // The test for 0 comes first so that the scan stops at the end of a shorter asked name. The
    // cast to unsigned char keeps a byte such as 0xE9 from widening to 0xFFE9 where char is
    // signed.
    if (asked[i] == 0 || UpperAscii(asked[i]) != UpperAscii(static_cast<unsigned char>(name[i]))) {
      return false;
    }
  }
  // A longer asked name fails here: "Moved" matches all of "Move" but goes on with 'd'.
  return asked[i] == 0;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(static_cast<unsigned char>(a[i])) !=
        UpperAscii(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The value a VT_BYREF variant points at, read as a by-value VARIANT of the base type.
// False when `v` is not a readable scalar (arrays, VARIANT references, unknown types).
bool ReadScalar(const VARIANT& v, VARIANT* out) noexcept {
  // A by-value variant passes through whatever its type, so callers still have to check vt. No
  // reference is added for pointers, so out borrows what the argument owns.
  if ((v.vt & VT_BYREF) == 0) {
    *out = v;
    return true;
  }
  VARIANT value{};
  value.vt = v.vt & VT_TYPEMASK;
  if (v.byref == nullptr) return false;
  switch (value.vt) {
    case VT_I1:
      value.cVal = *v.pcVal;
      break;
    case VT_UI1:
      value.bVal = *v.pbVal;
      break;
    case VT_I2:
      value.iVal = *v.piVal;
      break;
    case VT_UI2:
      value.uiVal = *v.puiVal;
      break;
    case VT_I4:
    case VT_INT:
      value.lVal = *v.plVal;
      break;
    case VT_UI4:
    case VT_UINT:
      value.ulVal = *v.pulVal;
      break;
    case VT_I8:
      value.llVal = *v.pllVal;
      break;
    case VT_UI8:
      value.ullVal = *v.pullVal;
      break;
    case VT_R4:
      value.fltVal = *v.pfltVal;
      break;
    case VT_R8:
    case VT_DATE:
      value.dblVal = *v.pdblVal;
      break;
    case VT_CY:
      value.cyVal = *v.pcyVal;
      break;
    case VT_DECIMAL:
      value.decVal = *v.pdecVal;
      break;
    case VT_BOOL:
      value.boolVal = *v.pboolVal;
      break;
    case VT_ERROR:
      value.scode = *v.pscode;
      break;
    case VT_BSTR:
      value.bstrVal = *v.pbstrVal;
      break;
    case VT_DISPATCH:
      value.pdispVal = *v.ppdispVal;
      break;
    case VT_UNKNOWN:
      value.punkVal = *v.ppunkVal;
      break;
    default:
      return false;
  }
  *out = value;
  return true;
}

// A double rounded half to even into 32 bits.
HRESULT Int32FromDouble(double value, int32_t* out) noexcept {
  const double rounded = std::nearbyint(value);
  // The negated test also sends NaN to overflow, since NaN fails both comparisons. Rounding comes
  // first: 2147483647.4 becomes 2147483647 and fits, while 2147483647.5 becomes 2147483648 and
  // does not.
  if (!(rounded >= std::numeric_limits<int32_t>::min() &&
        rounded <= std::numeric_limits<int32_t>::max())) {
    return DISP_E_OVERFLOW;
  }
  *out = static_cast<int32_t>(rounded);
  return S_OK;
}

HRESULT Int32FromInt64(int64_t value, int32_t* out) noexcept {
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
    return DISP_E_OVERFLOW;
  }
  *out = static_cast<int32_t>(value);
  return S_OK;
}

}  // namespace

DispatchCall::DispatchCall(NameTableDispatch& object, DISPID dispid, DISPPARAMS& params,
                           VARIANT* result, EXCEPINFO* excepinfo, uint32_t* arg_error) noexcept
    : object_(object),
      dispid_(dispid),
      params_(params),
      result_(result),
      excepinfo_(excepinfo),
      arg_error_(arg_error) {}

const VARIANT& DispatchCall::Arg(size_t i) const noexcept {
  const VARIANT& raw = params_.rgvarg[params_.cArgs - 1 - i];
  // One level of reference is followed. A null pvarVal leaves the raw variant, which ReadScalar
  // then refuses for its null pointer.
  if (raw.vt == (VT_BYREF | VT_VARIANT) && raw.pvarVal != nullptr) return *raw.pvarVal;
  return raw;
}

bool DispatchCall::IsMissing(size_t i) const noexcept {
  // The bound is tested before Arg, which indexes without a check.
  if (i >= ArgCount()) return true;
  const VARIANT& arg = Arg(i);
  return arg.vt == VT_ERROR && arg.scode == DISP_E_PARAMNOTFOUND;
}

HRESULT DispatchCall::RequireArgs(size_t min, size_t max) const noexcept {
  return ArgCount() < min || ArgCount() > max ? DISP_E_BADPARAMCOUNT : S_OK;
}

// The caller gets the index in rgvarg order, not call order: with three arguments, a bad Arg(0) is
// reported as 2. An argument past the end has no slot, so 0 is written.
HRESULT DispatchCall::ArgError(size_t i, HRESULT code) const noexcept {
  if (arg_error_ != nullptr) {
    *arg_error_ = i < ArgCount() ? static_cast<uint32_t>(params_.cArgs - 1 - i) : 0;
  }
  return code;
}

// Out is written on success alone, so a handler may pass its own field and keep the old value when
// the argument is refused.
HRESULT DispatchCall::GetInt32(size_t i, int32_t* out) const noexcept {
  if (IsMissing(i)) return ArgError(i, DISP_E_PARAMNOTFOUND);
  VARIANT v;
  if (!ReadScalar(Arg(i), &v)) return ArgError(i, DISP_E_TYPEMISMATCH);
  HRESULT hr = S_OK;
  switch (v.vt) {
    case VT_I1:
      *out = v.cVal;
      break;
    case VT_UI1:
      *out = v.bVal;
      break;
    case VT_I2:
      *out = v.iVal;
      break;
    case VT_UI2:
      *out = v.uiVal;
      break;
    // VARIANT_TRUE is -1, so a true argument reads as -1, not 1.
    case VT_BOOL:
      *out = v.boolVal;
      break;
    case VT_I4:
    case VT_INT:
      *out = v.lVal;
      break;
    case VT_UI4:
    case VT_UINT:
      hr = Int32FromInt64(v.ulVal, out);
      break;
    case VT_I8:
      hr = Int32FromInt64(v.llVal, out);
      break;
    case VT_UI8:
      // Compared while still unsigned: cast first, 2^64 - 1 would turn into -1 and pass the range
      // check.
      hr = v.ullVal > uint64_t{std::numeric_limits<int32_t>::max()}
               ? DISP_E_OVERFLOW
               : Int32FromInt64(static_cast<int64_t>(v.ullVal), out);
      break;
    case VT_R4:
      hr = Int32FromDouble(v.fltVal, out);
      break;
    case VT_R8:
      hr = Int32FromDouble(v.dblVal, out);
      break;
    // Currency is an integer scaled by 10,000, so 25000 means 2.5 and comes out as 2.
    case VT_CY: {
      double value;
      VarR8FromCy(v.cyVal, &value);
      hr = Int32FromDouble(value, out);
      break;
    }
    case VT_DECIMAL: {
      double value;
      hr = VarR8FromDec(&v.decVal, &value);
      if (SUCCEEDED(hr)) hr = Int32FromDouble(value, out);
      break;
    }
    default:
      hr = DISP_E_TYPEMISMATCH;
  }
  return FAILED(hr) ? ArgError(i, hr) : S_OK;
}

// Numbers are not converted to text; they are a type mismatch. The text is copied into out, so it
// outlives the caller's BSTR.
HRESULT DispatchCall::GetString(size_t i, std::u16string* out) const {
  if (IsMissing(i)) return ArgError(i, DISP_E_PARAMNOTFOUND);
  VARIANT v;
  if (!ReadScalar(Arg(i), &v) || v.vt != VT_BSTR) return ArgError(i, DISP_E_TYPEMISMATCH);
  *out = BstrView(v.bstrVal);
  return S_OK;
}

HRESULT DispatchCall::GetDispatch(size_t i, ComPtr<IDispatch>* out) const noexcept {
  // Emptied before any check, so a failure leaves out null. Unlike with GetInt32, a handler that
  // passes its own field loses the old pointer even when the argument is refused.
  out->Reset();
  if (IsMissing(i)) return ArgError(i, DISP_E_PARAMNOTFOUND);
  VARIANT v;
  if (!ReadScalar(Arg(i), &v)) return ArgError(i, DISP_E_TYPEMISMATCH);
  switch (v.vt) {
    case VT_EMPTY:
      return S_OK;
    case VT_DISPATCH:
      *out = ComPtr<IDispatch>::Retain(v.pdispVal);
      return S_OK;
    case VT_UNKNOWN:
      if (v.punkVal == nullptr) return S_OK;
      // QueryInterface has already added the reference that out receives, so no AddRef is made
      // here.
      if (SUCCEEDED(v.punkVal->QueryInterface(IID_IDispatch, out->ReceiveVoid()))) return S_OK;
      return ArgError(i, DISP_E_TYPEMISMATCH);
    default:
      return ArgError(i, DISP_E_TYPEMISMATCH);
  }
}

// VariantClear releases what the caller's variant held and leaves it VT_EMPTY, so a writer has
// only vt and the value to set. Invoke passes a null result for puts, which turns the writers into
// no-ops there.
VARIANT* DispatchCall::PrepareResult() noexcept {
  if (result_ != nullptr) VariantClear(result_);
  return result_;
}

HRESULT DispatchCall::Return(const VARIANT& value) noexcept {
  VARIANT* result = PrepareResult();
  return result == nullptr ? S_OK : VariantCopy(result, &value);
}

HRESULT DispatchCall::ReturnInt32(int32_t value) noexcept {
  if (VARIANT* result = PrepareResult()) {
    result->vt = VT_I4;
    result->lVal = value;
  }
  return S_OK;
}

HRESULT DispatchCall::ReturnBool(bool value) noexcept {
  if (VARIANT* result = PrepareResult()) {
    result->vt = VT_BOOL;
    result->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  }
  return S_OK;
}

HRESULT DispatchCall::ReturnString(std::u16string_view value) noexcept {
  if (VARIANT* result = PrepareResult()) {
    // Allocated before vt is set, so that running out of memory leaves the result VT_EMPTY instead
    // of a VT_BSTR without its text.
    BSTR text = SysAllocStringLen(value.data(), static_cast<uint32_t>(value.size()));
    if (text == nullptr) return E_OUTOFMEMORY;
    result->vt = VT_BSTR;
    result->bstrVal = text;
  }
  return S_OK;
}

HRESULT DispatchCall::ReturnDispatch(IDispatch* value) noexcept {
  if (VARIANT* result = PrepareResult()) {
    // The result variant owns a reference of its own, which the caller's VariantClear gives back.
    if (value != nullptr) value->AddRef();
    result->vt = VT_DISPATCH;
    result->pdispVal = value;
  }
  return S_OK;
}

HRESULT DispatchCall::Raise(std::u16string_view source, std::u16string_view description,
                            SCODE scode) noexcept {
  // Without an EXCEPINFO the texts and scode are dropped and DISP_E_EXCEPTION is all the caller
  // learns. A failed string allocation leaves that text null and the exception is still reported.
  if (excepinfo_ != nullptr) {
    ClearExcepInfo(excepinfo_);
    excepinfo_->bstrSource = SysAllocStringLen(source.data(), static_cast<uint32_t>(source.size()));
    excepinfo_->bstrDescription =
        SysAllocStringLen(description.data(), static_cast<uint32_t>(description.size()));
    excepinfo_->scode = scode;
  }
  return DISP_E_EXCEPTION;
}

void NameTableDispatch::AddMembers(DispatchMembers members) {
  auto table = std::make_shared<DispatchMembers>(*members_);
  for (DispatchMember& member : members) {
    // One new member can push out two old ones: adding B with DISPID 1 to a table of A = 1 and B =
    // 2 removes both. Entries of the same list replace each other too, as each is in the table
    // before the next is compared.
    std::erase_if(*table, [&member](const DispatchMember& old) {
      return old.dispid == member.dispid || SameName(old.name, member.name);
    });
    table->push_back(std::move(member));
  }
  // Installed once complete, so an exception while copying handlers leaves the old table in use.
  members_ = std::move(table);
}

// The pointer must not be null, since the lookups dereference members_ unchecked.
void NameTableDispatch::ShareMembers(std::shared_ptr<const DispatchMembers> members) {
  members_ = std::move(members);
}

// The result points into the current table and may dangle once members_ is replaced.
const DispatchMember* NameTableDispatch::FindMember(DISPID dispid) const {
  for (const DispatchMember& member : *members_) {
    if (member.dispid == dispid) return &member;
  }
  return nullptr;
}

HRESULT NameTableDispatch::GetTypeInfoCount(uint32_t* count) {
  if (count != nullptr) *count = 0;
  return E_NOTIMPL;
}

HRESULT NameTableDispatch::GetIDsOfNames(const IID& iid, const OLECHAR* const* names,
                                         uint32_t count, LCID /*lcid*/, DISPID* dispids) {
  if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  if (names == nullptr || dispids == nullptr || count == 0) return E_INVALIDARG;
  // Filled before the lookup so that every later exit leaves defined values in the whole array.
  for (uint32_t k = 0; k < count; ++k) dispids[k] = DISPID_UNKNOWN;
  HRESULT hr = DISP_E_UNKNOWNNAME;
  if (names[0] != nullptr) {
    for (const DispatchMember& member : *members_) {
      if (SameName(member.name, names[0])) {
        dispids[0] = member.dispid;
        hr = S_OK;
        break;
      }
    }
  }
  // This table knows no parameter names.
  return count > 1 ? DISP_E_UNKNOWNNAME : hr;
}

HRESULT NameTableDispatch::Invoke(DISPID dispid, const IID& iid, LCID /*lcid*/, uint16_t flags,
                                  DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepinfo,
                                  uint32_t* arg_error) {
  if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  if (params == nullptr || (params->cArgs > 0 && params->rgvarg == nullptr) ||
      params->cNamedArgs > params->cArgs) {
    return E_INVALIDARG;
  }
  const DispatchMember* found = FindMember(dispid);
  if (found == nullptr) return DISP_E_MEMBERNOTFOUND;
  const DispatchMember& member = *found;

  // The order of the tests settles combined flags. METHOD|PROPERTYGET on a member with just a
  // getter falls through to the getter, and PROPERTYPUT|PROPERTYPUTREF prefers put.
  uint16_t chosen = 0;
  // Points into the table, which therefore has to stay alive until the handler returns.
  const DispatchHandler* handler = nullptr;
  if ((flags & DISPATCH_METHOD) != 0 && member.method) {
    chosen = DISPATCH_METHOD, handler = &member.method;
  } else if ((flags & DISPATCH_PROPERTYGET) != 0 && member.get) {
    chosen = DISPATCH_PROPERTYGET, handler = &member.get;
  } else if ((flags & DISPATCH_PROPERTYPUT) != 0 && member.put) {
    chosen = DISPATCH_PROPERTYPUT, handler = &member.put;
  } else if ((flags & DISPATCH_PROPERTYPUTREF) != 0 && member.put_ref) {
    chosen = DISPATCH_PROPERTYPUTREF, handler = &member.put_ref;
  } else {
    return DISP_E_MEMBERNOTFOUND;
  }

  const bool is_put = chosen == DISPATCH_PROPERTYPUT || chosen == DISPATCH_PROPERTYPUTREF;
  // The handler is chosen before the named arguments are checked, so a put on a read-only member
  // answers DISP_E_MEMBERNOTFOUND however its arguments look.
  if (is_put) {
    if (params->cArgs == 0 || params->cNamedArgs != 1 || params->rgdispidNamedArgs == nullptr ||
        params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) {
      return DISP_E_PARAMNOTFOUND;
    }
  } else if (params->cNamedArgs != 0) {
    return DISP_E_NONAMEDARGS;
  }
  DispatchCall call(*this, dispid, *params, is_put ? nullptr : result, excepinfo, arg_error);
  return (*handler)(call);
}

}  // namespace clientes::com

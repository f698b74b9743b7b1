#include "automation/variant_conversion.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "automation/automation_object.h"
#include "automation/bstr_text.h"
#include "automation/ole_bridge.h"
#include "automation/trace_log.h"
#include "automation/vt_wrapper.h"
#include "core/raise.h"
#include "core/settings.h"
#include "platform/com/interfaces.h"

namespace clientes {

namespace {

using com::VARIANT;
using com::VARTYPE;

// Added to the whole days of a VARIANT date to get a program day number: 36526 + 2415019 =
// 2451545, which is 1 January 2000.
constexpr int64_t kDay30Dec1899 = 2415019;
constexpr double kMillisPerDay = 86400000.0;
// The cap for a time of day: DateOfVariantDate adds a millisecond after truncating, which could
// otherwise reach 86400000, the next midnight.
constexpr int32_t kLastMilli = 86399999;
// The type 0x400D of a wrapper that goes over as a pointer to its own interface slot, not as the
// interface itself.
constexpr VARTYPE kUnknownByRef = com::VT_BYREF | com::VT_UNKNOWN;

// Reads a T from VARIANT data or a by-reference slot without aliasing concerns.
template <class T>
T Read(const void* data) noexcept {
  // T must match the VARIANT's type code, since sizeof(T) bytes are copied with no check of what
  // 'data' points to.
  T value;
  std::memcpy(&value, data, sizeof(T));
  return value;
}

// Decides between VT_I4 and VT_I8: 2147483647 still fits, 2147483648 does not.
bool FitsInt32(int64_t v) noexcept {
  return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

// The type code a trace line shows for a program value without a VARIANT counterpart.
uint32_t KindCode(const Value& v) noexcept { return static_cast<uint32_t>(v.kind()); }

// How deep values may nest inside one another (references, arrays and their dimensions):
// a value that refers to itself, or an array that contains itself, stops here.
constexpr int kMaxNesting = 64;
// The most places after the point an automation decimal has.
constexpr uint8_t kMostDecimalPlaces = 28;

// A value the bridge cannot convert: a substitutable error of the bridge (SubSystem
// "TOleAuto", GenCode 1001, SubCode the low 16 bits of 'code'); returns the handler's value.
Value RaiseConversionError(com::HRESULT code, std::string description) {
  RuntimeError error;
  error.subsystem = "TOleAuto";
  error.gen_code = 1001;
  // The low half of the HRESULT: E_INVALIDARG 0x80070057 gives 0x57 (87), DISP_E_BADVARTYPE
  // 0x80020008 gives 8.
  error.sub_code = static_cast<int>(static_cast<uint32_t>(code) & 0xFFFFu);
  error.description = std::move(description);
  return RaiseSubstitutable(std::move(error));
}

// Serves both directions. ToValue and DimensionToValue return the handler's value in place of the
// deep part; ToVariant drops it.
Value RaiseTooDeep() {
  return RaiseConversionError(com::E_INVALIDARG,
                              "A value nested more than " + std::to_string(kMaxNesting) +
                                  " levels deep cannot be converted; it may contain itself.");
}

// The conversions, with the nesting depth of the value at hand.
Value ToValue(const VARIANT& variant, int depth);
void ToVariant(const Value& value, VARIANT* out, int depth);
VARTYPE ToSafeArray(const Value& value, com::SAFEARRAY** out, int depth);
Value ArrayToValue(const com::SAFEARRAY* array, VARTYPE t, int depth);

// Clears a VARIANT when it goes out of scope, also when a raise unwinds.
struct ClearedVariant {
  // Zeroed, so it starts as VT_EMPTY and clearing it unfilled frees nothing.
  VARIANT v{};
  ClearedVariant() = default;
  ~ClearedVariant() { com::VariantClear(&v); }
  // A copy would hold the same BSTR or interface pointer, and both destructors would free it.
  ClearedVariant(const ClearedVariant&) = delete;
  ClearedVariant& operator=(const ClearedVariant&) = delete;
};

// A one-dimensional SAFEARRAY of 'vt' with the bytes of 'bytes', lower bound 0.
com::SAFEARRAY* BytesToSafeArray(const std::string& bytes, VARTYPE vt) {
  com::SAFEARRAY* array = com::SafeArrayCreateVector(vt, 0, static_cast<uint32_t>(bytes.size()));
  if (array == nullptr || bytes.empty()) return array;
  void* data = nullptr;
  if (com::SUCCEEDED(com::SafeArrayAccessData(array, &data))) {
    std::memcpy(data, bytes.data(), bytes.size());
    // Access locked the array; left locked, it could not be destroyed later.
    com::SafeArrayUnaccessData(array);
  }
  return array;
}

// Stores 'element' into array[index] as an element of type 'vt': a VARIANT as itself, a
// value of that type by its data part, a number of another numeric type converted. Any
// other element is left zero and noted in the trace log.
void PutElement(com::SAFEARRAY* array, int32_t index, VARTYPE vt, VARIANT& element) {
  if (vt == com::VT_VARIANT) {
    com::SafeArrayPutElement(array, &index, &element);
    return;
  }
  if (element.vt == vt) {
    switch (vt) {
      case com::VT_BSTR:
        com::SafeArrayPutElement(array, &index, element.bstrVal);
        return;
      case com::VT_DISPATCH:
      case com::VT_UNKNOWN:
        com::SafeArrayPutElement(array, &index, element.punkVal);
        return;
      default:
        com::SafeArrayPutElement(array, &index, &element.cVal);
        return;
    }
  }
  bool integral =
      element.vt == com::VT_I4 || element.vt == com::VT_I8 || element.vt == com::VT_BOOL;
  bool floating = element.vt == com::VT_R8 || element.vt == com::VT_DATE;
  if (!integral && !floating) {
    TraceUnexpectedType(element.vt);
    return;
  }
  // A floating element rounds to the nearest integer, saturating (NaN gives 0).
  int64_t i = element.vt == com::VT_I4     ? element.lVal
              : element.vt == com::VT_I8   ? element.llVal
              : element.vt == com::VT_BOOL ? element.boolVal
                                           : Value::Float(std::nearbyint(element.dblVal), 0).Int();
  double d = floating ? element.dblVal : static_cast<double>(i);
  VARIANT converted{};
  switch (vt) {
    case com::VT_I1:
      converted.cVal = static_cast<int8_t>(i);
      break;
    case com::VT_UI1:
      converted.bVal = static_cast<uint8_t>(i);
      break;
    case com::VT_I2:
      converted.iVal = static_cast<int16_t>(i);
      break;
    case com::VT_UI2:
      converted.uiVal = static_cast<uint16_t>(i);
      break;
    case com::VT_I4:
    case com::VT_INT:
      converted.lVal = static_cast<int32_t>(i);
      break;
    case com::VT_UI4:
    case com::VT_UINT:
      converted.ulVal = static_cast<uint32_t>(i);
      break;
    case com::VT_I8:
      converted.llVal = i;
      break;
    case com::VT_UI8:
      converted.ullVal = static_cast<uint64_t>(i);
      break;
    case com::VT_ERROR:
      converted.scode = static_cast<int32_t>(i);
      break;
    case com::VT_R4:
      converted.fltVal = static_cast<float>(d);
      break;
    case com::VT_R8:
    case com::VT_DATE:
      converted.dblVal = d;
      break;
    case com::VT_BOOL:
      converted.boolVal = i != 0 ? com::VARIANT_TRUE : com::VARIANT_FALSE;
      break;
    case com::VT_CY:
      com::VarCyFromR8(d, &converted.cyVal);
      break;
    case com::VT_DECIMAL:
      com::VarDecFromR8(d, &converted.decVal);
      break;
    default:
      TraceUnexpectedType(element.vt);
      return;
  }
  com::SafeArrayPutElement(array, &index, &converted.cVal);
}

// A one-dimensional SAFEARRAY of 'vt' (lower bound 0) from the elements of 'elements',
// which lie at nesting depth 'depth'.
com::SAFEARRAY* ElementsToSafeArray(const Array& elements, VARTYPE vt, int depth) {
  // Frees the partly filled array when converting an element raises and unwinds.
  struct Destroy {
    void operator()(com::SAFEARRAY* array) const { com::SafeArrayDestroy(array); }
  };
  std::unique_ptr<com::SAFEARRAY, Destroy> array(
      com::SafeArrayCreateVector(vt, 0, static_cast<uint32_t>(elements.size())));
  if (array == nullptr) return nullptr;
  for (size_t k = 0; k < elements.size(); ++k) {
    // Declared inside the loop because PutElement copies: the temporary's text or reference must
    // be freed before the next element.
    ClearedVariant element;
    ToVariant(elements[k], &element.v, depth);
    PutElement(array.get(), static_cast<int32_t>(k), vt, element.v);
  }
  return array.release();
}

// Arrays of these two types travel as tagged byte strings, one character for one element.
bool IsByteType(VARTYPE vt) noexcept { return vt == com::VT_I1 || vt == com::VT_UI1; }

// One dimension's elements, at nesting depth 'depth': 'indices' holds the indices of the
// dimensions before it.
Value DimensionToValue(const com::SAFEARRAY* array, VARTYPE t, uint32_t dim, uint32_t dims,
                       std::vector<int32_t>& indices, int depth) {
  // A dimension counts as a level like a nested array does, so depths 0 to 63 pass and 64 raises.
  if (depth >= kMaxNesting) return RaiseTooDeep();
  // The bounds start as 0 and -1, an empty range, in case they cannot be read.
  int32_t lower = 0;
  int32_t upper = -1;
  com::SafeArrayGetLBound(array, dim, &lower);
  com::SafeArrayGetUBound(array, dim, &upper);
  // Subtracts in 64 bits because the full 32-bit range holds 4294967296 elements. Bounds 1 and 3
  // give 3, bounds 0 and -1 give 0.
  int64_t count = std::max<int64_t>(0, int64_t{upper} - lower + 1);
  // This dimension's entry in the vector shared by the whole recursion. Inner dimensions overwrite
  // their own later entries, and the vector must not be resized meanwhile.
  int32_t& index = indices[dim - 1];

  // Applies to the innermost dimension alone: a 2 by 3 byte array becomes two strings of three
  // bytes inside an outer array.
  if (dim == dims && IsByteType(t)) {
    std::string bytes(static_cast<size_t>(count), '\0');
    for (int64_t k = 0; k < count; ++k) {
      index = static_cast<int32_t>(lower + k);
      com::SafeArrayGetElement(array, indices.data(), &bytes[static_cast<size_t>(k)]);
    }
    return Value::String(std::move(bytes), t);
  }

  Array elements(static_cast<size_t>(count));
  for (int64_t k = 0; k < count; ++k) {
    index = static_cast<int32_t>(lower + k);
    Value& out = elements[static_cast<size_t>(k)];
    if (dim < dims) {
      out = DimensionToValue(array, t, dim + 1, dims, indices, depth + 1);
      continue;
    }
    ClearedVariant element;
    // A VARIANT element fills the whole temporary, another type just its data part. ArrayToValue
    // has already checked that the element size fits there.
    void* slot = t == com::VT_VARIANT ? static_cast<void*>(&element.v) : &element.v.cVal;
    if (com::SUCCEEDED(com::SafeArrayGetElement(array, indices.data(), slot))) {
      // Set after a successful read, so that a failed one leaves VT_EMPTY. From here the temporary
      // owns the copied text or reference and clears it.
      if (t != com::VT_VARIANT) element.v.vt = t;
      out = ToValue(element.v, depth + 1);
    }
  }
  Value result = Value::MakeArray(std::move(elements));
  // The wrapper remembers t, so a VT_I4 array sent back becomes a VT_I4 array again instead of one
  // of VARIANTs.
  return t == com::VT_VARIANT ? result : MakeArrayWrapper(t, std::move(result));
}

// Prefers an automation object and falls back to a wrapper. 'by_reference' only chooses the
// wrapper's type, so that it can go back in the form it came.
Value UnknownToValue(com::IUnknown* unknown, bool by_reference) {
  if (unknown == nullptr) return Value();
  com::IDispatch* dispatch = nullptr;
  com::HRESULT hr =
      unknown->QueryInterface(com::IID_IDispatch, reinterpret_cast<void**>(&dispatch));
  SetOleError(hr);
  if (com::SUCCEEDED(hr) && dispatch != nullptr) {
    Value wrapped = WrapDispatch(dispatch);
    // The wrapped object holds its own reference; this drops the one QueryInterface added.
    dispatch->Release();
    return wrapped;
  }
  return MakeUnknownWrapper(by_reference ? kUnknownByRef : com::VT_UNKNOWN, unknown);
}

}  // namespace

Value BridgeInteger(int64_t v) noexcept {
  Number n;
  n.is_integer = true;
  n.integer = v;
  // Both limits are the longest numbers of ten characters, the minus sign included: 9999999999
  // stays at 10, while 10000000000 and -1000000000 get 20.
  n.width = (v < -999999999LL || v > 9999999999LL) ? 20 : 10;
  n.decimals = 0;
  return Value::MakeNumber(n);
}

// A VARIANT date's whole part counts the days from 30 December 1899 and its fraction the
// time of day, both away from zero: -1.25 is 29 December 1899, 06:00.
com::DATE VariantDateOf(const Date& date) noexcept {
  const auto days = static_cast<double>(date.day - kDay30Dec1899);
  const double time_of_day = date.millis / kMillisPerDay;
  // Adding on the negative side would turn day -1 at 06:00 into -0.75, which reads as 30 December,
  // 18:00.
  return days < 0 ? days - time_of_day : days + time_of_day;
}

Value DateOfVariantDate(com::DATE d) noexcept {
  // Beyond this no day number holds a time of day, and the day number stays in 64 bits.
  constexpr double kFarthestDay = 1e18;
  // Written as a negated comparison so that a NaN, which compares false with anything, is refused
  // too.
  if (!(std::fabs(d) < kFarthestDay)) {
    TraceUnexpectedType(com::VT_DATE);
    return Value();
  }
  const double whole = std::trunc(d);
  // For -1.25 the whole part is -1 and the fraction 0.25 gives 21600000 + 1 milliseconds on day
  // 2415018. Midnight therefore comes out as 1, not 0.
  auto millis = static_cast<int32_t>(std::fabs(d - whole) * kMillisPerDay) + 1;
  // A fraction such as 0.999999999999 truncates to 86399999 and would become 86400000 with the
  // added millisecond.
  return Value::MakeDate(static_cast<int64_t>(whole) + kDay30Dec1899, std::min(millis, kLastMilli));
}

namespace {

// The result doubles as the answer to whether the value is an array at all: VT_ARRAY is a set bit,
// so 0 is free to mean no.
VARTYPE ToSafeArray(const Value& value, com::SAFEARRAY** out, int depth) {
  *out = nullptr;
  if (value.kind() == Kind::kString && IsByteType(value.ElementTag())) {
    *out = BytesToSafeArray(value.Str(), value.ElementTag());
    return com::VT_ARRAY | value.ElementTag();
  }
  if (value.IsArray()) {
    *out = ElementsToSafeArray(*value.Arr(), com::VT_VARIANT, depth + 1);
    return com::VT_ARRAY | com::VT_VARIANT;
  }
  if (auto* wrapper = dynamic_cast<VTArrayWrapper*>(AsVTWrapper(value))) {
    // A wrapper whose type is not a number counts as type 0.
    auto vt = static_cast<VARTYPE>(wrapper->vt().IsNumber() ? wrapper->vt().Int() : 0);
    const Value& elements = wrapper->value();
    // A wrapper may hold its bytes as a string or its elements as an array; any other content goes
    // over as an empty array of the wrapper's type.
    if (IsByteType(vt) && elements.IsString()) {
      *out = BytesToSafeArray(elements.Str(), vt);
    } else if (elements.IsArray()) {
      *out = ElementsToSafeArray(*elements.Arr(), vt, depth + 1);
    } else {
      *out = ElementsToSafeArray(Array{}, vt, depth + 1);
    }
    return com::VT_ARRAY | vt;
  }
  return 0;
}

void ToVariant(const Value& value, VARIANT* out, int depth) {
  switch (value.kind()) {
    case Kind::kNil:
      out->vt = com::VT_EMPTY;
      return;
    case Kind::kNumber: {
      const Number& n = value.Num();
      if (!n.is_integer) {
        out->vt = com::VT_R8;
        out->dblVal = n.floating;
      } else if (FitsInt32(n.integer)) {
        out->vt = com::VT_I4;
        out->lVal = static_cast<int32_t>(n.integer);
      } else {
        out->vt = com::VT_I8;
        out->llVal = n.integer;
      }
      return;
    }
    case Kind::kDate:
      if (value.DateVal().IsEmpty()) {
        out->vt = com::VT_NULL;
      } else {
        out->vt = com::VT_DATE;
        out->date = VariantDateOf(value.DateVal());
      }
      return;
    case Kind::kLogical:
      out->vt = com::VT_BOOL;
      out->boolVal = value.Bool() ? com::VARIANT_TRUE : com::VARIANT_FALSE;
      return;
    case Kind::kString:
    case Kind::kMemo:
    case Kind::kArray:
    case Kind::kObject:
      break;
    case Kind::kPointer:
      out->vt = com::VT_PTR;
      out->byref = value.Ptr();
      return;
    case Kind::kCallback:
    case Kind::kHash:
      out->vt = com::VT_EMPTY;
      TraceUnexpectedType(KindCode(value));
      return;
  }
  if (depth >= kMaxNesting &&
      (value.IsArray() || dynamic_cast<VTArrayWrapper*>(AsVTWrapper(value)))) {
    RaiseTooDeep();
    out->vt = com::VT_EMPTY;
    return;
  }
  if (VARTYPE array_type = ToSafeArray(value, &out->parray, depth)) {
    out->vt = array_type;
    return;
  }
  if (value.IsString()) {
    out->vt = com::VT_BSTR;
    out->bstrVal = StringToBstr(value.Str());
    return;
  }
  // An object.
  if (const std::optional<com::IDispatch*> dispatch = WrappedDispatch(value)) {
    out->vt = com::VT_DISPATCH;
    out->pdispVal = *dispatch;
    if (out->pdispVal != nullptr) out->pdispVal->AddRef();
    return;
  }
  if (VTWrapper* wrapper = AsVTWrapper(value)) {
    int64_t vt = wrapper->vt().IsNumber() ? wrapper->vt().Int() : -1;
    if (vt == com::VT_UNKNOWN) {
      out->vt = com::VT_UNKNOWN;
      out->punkVal = wrapper->Unknown();
      if (out->punkVal != nullptr) out->punkVal->AddRef();
    } else if (vt == kUnknownByRef) {
      out->vt = kUnknownByRef;
      out->ppunkVal = wrapper->UnknownSlot();
    } else {
      out->vt = com::VT_EMPTY;
      TraceUnexpectedVtType(static_cast<uint32_t>(vt));
    }
    return;
  }
  out->vt = com::VT_EMPTY;
  TraceClassNotSupported(value.Obj()->ClassName());
}

// A currency value: the floating number of its ten-thousandths, shown by its exact digits.
Value CurrencyToValue(const com::CY& currency) {
  double d = 0.0;
  com::VarR8FromCy(currency, &d);
  const bool negative = currency.int64 < 0;
  const uint64_t magnitude =
      negative ? 0 - static_cast<uint64_t>(currency.int64) : static_cast<uint64_t>(currency.int64);
  return Value::FromDecimal({.high = 0, .low = magnitude, .scale = 4, .negative = negative}, d,
                            DecimalsSetting());
}

// A decimal without places that fits 64 bits is that integer; any other is the floating
// number of its value, shown by its exact digits. A scale beyond 28 is no decimal's: the
// double alone stands for it.
Value DecimalToValue(const com::DECIMAL& decimal) {
  const bool negative = (decimal.sign & com::DECIMAL_NEG) != 0;
  constexpr uint64_t kLargest = std::numeric_limits<int64_t>::max();
  if (decimal.scale == 0 && decimal.Hi32 == 0 &&
      (decimal.Lo64 <= kLargest || (negative && decimal.Lo64 == kLargest + 1))) {
    return BridgeInteger(negative ? static_cast<int64_t>(0 - decimal.Lo64)
                                  : static_cast<int64_t>(decimal.Lo64));
  }
  double d = 0.0;
  com::VarR8FromDec(&decimal, &d);
  if (decimal.scale > kMostDecimalPlaces) return Value::Float(d, DecimalsSetting());
  return Value::FromDecimal(
      {.high = decimal.Hi32, .low = decimal.Lo64, .scale = decimal.scale, .negative = negative}, d,
      DecimalsSetting());
}

Value ToValue(const VARIANT& variant, int depth) {
  const VARIANT* v = &variant;
  while (v->vt == com::VT_VARIANT || v->vt == (com::VT_BYREF | com::VT_VARIANT) ||
         v->vt == com::VT_BYREF) {
    if (v->pvarVal == nullptr) return Value();
    if (++depth > kMaxNesting) return RaiseTooDeep();
    v = v->pvarVal;
  }
  const bool by_reference = (v->vt & com::VT_BYREF) != 0;
  const VARTYPE type = v->vt & ~com::VT_BYREF;
  const void* data = by_reference ? v->byref : static_cast<const void*>(&v->cVal);
  if (type == com::VT_EMPTY || type == com::VT_NULL) return Value();
  if (data == nullptr) return Value();  // a by-reference VARIANT without its slot
  if (type & com::VT_ARRAY) {
    auto* array = Read<com::SAFEARRAY*>(data);
    if (array == nullptr) return Value::MakeArray();
    return ArrayToValue(array, type & com::VT_TYPEMASK, depth);
  }
  switch (type) {
    case com::VT_I1:
      return BridgeInteger(Read<int8_t>(data));
    case com::VT_UI1:
      return BridgeInteger(Read<uint8_t>(data));
    case com::VT_I2:
      return BridgeInteger(Read<int16_t>(data));
    case com::VT_UI2:
      return BridgeInteger(Read<uint16_t>(data));
    case com::VT_I4:
    case com::VT_INT:
      return BridgeInteger(Read<int32_t>(data));
    case com::VT_UI4:
    case com::VT_UINT:
      return BridgeInteger(Read<uint32_t>(data));
    case com::VT_I8:
      return BridgeInteger(Read<int64_t>(data));
    case com::VT_UI8: {
      auto u = Read<uint64_t>(data);
      if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        return Value::FromDecimal({.high = 0, .low = u, .scale = 0, .negative = false},
                                  static_cast<double>(u), DecimalsSetting());
      }
      return BridgeInteger(static_cast<int64_t>(u));
    }
    case com::VT_R4:
      return Value::Float(Read<float>(data), DecimalsSetting());
    case com::VT_R8:
      return Value::Float(Read<double>(data), DecimalsSetting());
    case com::VT_CY:
      return CurrencyToValue(Read<com::CY>(data));
    case com::VT_DECIMAL:
      return DecimalToValue(Read<com::DECIMAL>(data));
    case com::VT_DATE:
      return DateOfVariantDate(Read<double>(data));
    case com::VT_BSTR:
      return Value::String(BstrToString(Read<com::BSTR>(data)));
    case com::VT_BOOL:
      return Value::Logical(Read<com::VARIANT_BOOL>(data) != 0);
    case com::VT_DISPATCH:
      return WrapDispatch(Read<com::IDispatch*>(data));
    case com::VT_UNKNOWN:
      return UnknownToValue(Read<com::IUnknown*>(data), by_reference);
    case com::VT_PTR:
      return Value::Pointer(Read<void*>(data));
    default:
      TraceUnexpectedType(v->vt);
      return Value();
  }
}

// The room a SAFEARRAY element of type t has where it is read: a byte of a byte string, a
// whole VARIANT, or the data part of one.
size_t ElementRoom(VARTYPE t) noexcept {
  if (IsByteType(t)) return 1;
  if (t == com::VT_VARIANT) return sizeof(VARIANT);
  return sizeof(VARIANT) - offsetof(VARIANT, cVal);
}

Value ArrayToValue(const com::SAFEARRAY* array, VARTYPE t, int depth) {
  // The array itself says what its elements are; a VARIANT that says otherwise (a server's
  // VT_ARRAY|VT_I1 of VARIANTs) is refused rather than read into slots of the wrong size.
  VARTYPE own = 0;
  const uint32_t size = com::SafeArrayGetElemsize(array);
  // Equal types are not enough: a record, for instance, can be larger than a VARIANT's data part,
  // and reading it would write past the temporary.
  if (com::FAILED(com::SafeArrayGetVartype(array, &own)) || own != t || size == 0 ||
      size > ElementRoom(own)) {
    return RaiseConversionError(com::DISP_E_BADVARTYPE,
                                "An automation array said to hold elements of VARIANT type " +
                                    std::to_string(t) + " holds elements of type " +
                                    std::to_string(own) + ", " + std::to_string(size) +
                                    " bytes each; it cannot be read.");
  }
  uint32_t dims = com::SafeArrayGetDim(array);
  // An array without dimensions has no bounds to walk and gives a plain empty array, without a
  // wrapper.
  if (dims == 0) return Value::MakeArray();
  std::vector<int32_t> indices(dims, 0);
  // SAFEARRAY dimensions are numbered from 1, while their entries in 'indices' start at 0.
  return DimensionToValue(array, t, 1, dims, indices, depth);
}

}  // namespace

// The entry points begin at depth 0, so separate calls do not share a nesting count.
com::VARTYPE ValueToSafeArray(const Value& value, com::SAFEARRAY** out) {
  return ToSafeArray(value, out, 0);
}

void ValueToVariant(const Value& value, com::VARIANT* out) { ToVariant(value, out, 0); }

Value VariantToValue(const com::VARIANT& variant) { return ToValue(variant, 0); }

Value SafeArrayToValue(const com::SAFEARRAY* array, com::VARTYPE t) {
  return ArrayToValue(array, t, 0);
}

}  // namespace clientes

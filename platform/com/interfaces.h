// The COM data model, in one header as the platform keeps it: the values automation calls
// pass (VARIANT, with its currency and decimal numbers; SAFEARRAY), the object interfaces
// (IUnknown, IDispatch, IEnumVARIANT) and the call structures of IDispatch::Invoke. The
// parts refer to each other (a VARIANT holds interfaces and arrays, an array holds
// VARIANTs, Invoke passes VARIANTs); variant.cc, safearray.cc and interfaces.cc carry their
// functions.
//
// VARIANT: the tagged value that automation calls pass and return, with currency (CY) and
// decimal (DECIMAL) numbers and their conversions.
//
// `vt` names the type and which union member holds the value (see the member list below).
// VT_ARRAY (0x2000) may be combined with an element type: `parray` then holds the
// SAFEARRAY. VT_BYREF (0x4000) combined with a type means the VARIANT points at a slot of
// that type owned by someone else (`plVal`, `pbstrVal`, `pparray`, `pvarVal`, ...).
//
// Ownership: a VARIANT by value owns its BSTR, its SAFEARRAY and one reference on its
// interface; VariantClear frees or releases them. A VT_BYREF VARIANT owns nothing, nor does
// VT_VARIANT by value (`pvarVal` points at a VARIANT held elsewhere), VT_PTR (`byref`) or
// VT_RECORD (`brecVal`, whose record data this layer never frees). A VARIANT must be
// initialised (VariantInit, or the value-initialised `VARIANT{}`) before VariantClear or
// VariantCopy touch it. These functions throw nothing.
//
// SAFEARRAY: a self-describing array of one or more dimensions, each with a lower bound
// and an element count, holding elements of one VARIANT type.
//
// The structure is opaque: use the SafeArray functions. Dimensions are numbered from 1 in the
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
//
// The object interfaces: IUnknown, IDispatch and IEnumVARIANT, with the call structures of
// IDispatch::Invoke (DISPPARAMS, EXCEPINFO) and its constants.
//
// Reference counting: every interface pointer handed out (by QueryInterface, a factory, an
// out parameter or a VARIANT) carries one reference that its receiver must Release once.
// AddRef and Release return the new count (for diagnostics only). Objects are destroyed by
// their last Release, never by delete. Interfaces are abstract classes; each names its
// identifier as kIid and the interface it extends as Base, which ComObject uses to answer
// QueryInterface. One thread: none of this is guarded.
#ifndef CLIENTES_PLATFORM_COM_INTERFACES_H_
#define CLIENTES_PLATFORM_COM_INTERFACES_H_

#include <cstdint>

#include "platform/com/bstr.h"
#include "platform/com/guid.h"
#include "platform/com/hresult.h"

namespace clientes::com {

class IUnknown;
class IDispatch;
struct SAFEARRAY;

using VARTYPE = uint16_t;
using VARIANT_BOOL = int16_t;
using DATE = double;  // days since 30 December 1899, time of day as the fraction
using LCID = uint32_t;

inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_NULL = 1;
inline constexpr VARTYPE VT_I2 = 2;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_R4 = 4;
inline constexpr VARTYPE VT_R8 = 5;
inline constexpr VARTYPE VT_CY = 6;
inline constexpr VARTYPE VT_DATE = 7;
inline constexpr VARTYPE VT_BSTR = 8;
inline constexpr VARTYPE VT_DISPATCH = 9;
inline constexpr VARTYPE VT_ERROR = 10;
inline constexpr VARTYPE VT_BOOL = 11;
inline constexpr VARTYPE VT_VARIANT = 12;
inline constexpr VARTYPE VT_UNKNOWN = 13;
inline constexpr VARTYPE VT_DECIMAL = 14;
inline constexpr VARTYPE VT_I1 = 16;
inline constexpr VARTYPE VT_UI1 = 17;
inline constexpr VARTYPE VT_UI2 = 18;
inline constexpr VARTYPE VT_UI4 = 19;
inline constexpr VARTYPE VT_I8 = 20;
inline constexpr VARTYPE VT_UI8 = 21;
inline constexpr VARTYPE VT_INT = 22;
inline constexpr VARTYPE VT_UINT = 23;
inline constexpr VARTYPE VT_PTR = 26;
inline constexpr VARTYPE VT_RECORD = 36;
inline constexpr VARTYPE VT_ARRAY = 0x2000;
inline constexpr VARTYPE VT_BYREF = 0x4000;
inline constexpr VARTYPE VT_TYPEMASK = 0x0FFF;

// Currency: a fixed-point number, the value times 10000.
struct CY {
  int64_t int64;
};

// Decimal: a 96-bit unsigned mantissa (Hi32:Lo64), a power-of-ten scale 0..28 and a sign
// (0 or DECIMAL_NEG). The value is (-1)^sign * mantissa / 10^scale.
struct DECIMAL {
  uint16_t wReserved;
  uint8_t scale;
  uint8_t sign;
  uint32_t Hi32;
  uint64_t Lo64;
};
inline constexpr uint8_t DECIMAL_NEG = 0x80;

// A user-defined record; this layer carries it but never interprets or frees it.
struct VariantRecord {
  void* pvRecord;
  void* pRecInfo;
};

struct VARIANT {
  VARTYPE vt;
  uint16_t wReserved1;
  uint16_t wReserved2;
  uint16_t wReserved3;
  union {
    int8_t cVal;             // VT_I1
    uint8_t bVal;            // VT_UI1
    int16_t iVal;            // VT_I2
    uint16_t uiVal;          // VT_UI2
    int32_t lVal;            // VT_I4
    uint32_t ulVal;          // VT_UI4
    int32_t intVal;          // VT_INT
    uint32_t uintVal;        // VT_UINT
    int64_t llVal;           // VT_I8
    uint64_t ullVal;         // VT_UI8
    float fltVal;            // VT_R4
    double dblVal;           // VT_R8
    CY cyVal;                // VT_CY
    DATE date;               // VT_DATE
    BSTR bstrVal;            // VT_BSTR (owned)
    VARIANT_BOOL boolVal;    // VT_BOOL: VARIANT_TRUE or VARIANT_FALSE
    SCODE scode;             // VT_ERROR
    IUnknown* punkVal;       // VT_UNKNOWN (one reference owned)
    IDispatch* pdispVal;     // VT_DISPATCH (one reference owned)
    SAFEARRAY* parray;       // VT_ARRAY|t (owned)
    DECIMAL decVal;          // VT_DECIMAL
    VariantRecord brecVal;   // VT_RECORD (not owned)
    int8_t* pcVal;           // VT_BYREF|VT_I1
    uint8_t* pbVal;          // VT_BYREF|VT_UI1
    int16_t* piVal;          // VT_BYREF|VT_I2
    uint16_t* puiVal;        // VT_BYREF|VT_UI2
    int32_t* plVal;          // VT_BYREF|VT_I4
    uint32_t* pulVal;        // VT_BYREF|VT_UI4
    int32_t* pintVal;        // VT_BYREF|VT_INT
    uint32_t* puintVal;      // VT_BYREF|VT_UINT
    int64_t* pllVal;         // VT_BYREF|VT_I8
    uint64_t* pullVal;       // VT_BYREF|VT_UI8
    float* pfltVal;          // VT_BYREF|VT_R4
    double* pdblVal;         // VT_BYREF|VT_R8
    CY* pcyVal;              // VT_BYREF|VT_CY
    DATE* pdate;             // VT_BYREF|VT_DATE
    BSTR* pbstrVal;          // VT_BYREF|VT_BSTR
    VARIANT_BOOL* pboolVal;  // VT_BYREF|VT_BOOL
    SCODE* pscode;           // VT_BYREF|VT_ERROR
    IUnknown** ppunkVal;     // VT_BYREF|VT_UNKNOWN
    IDispatch** ppdispVal;   // VT_BYREF|VT_DISPATCH
    SAFEARRAY** pparray;     // VT_BYREF|VT_ARRAY|t
    DECIMAL* pdecVal;        // VT_BYREF|VT_DECIMAL
    VARIANT* pvarVal;        // VT_BYREF|VT_VARIANT, VT_VARIANT alone, VT_BYREF alone
    void* byref;             // VT_PTR, or any VT_BYREF type read generically
  };
};
using VARIANTARG = VARIANT;

// Sets `v` to VT_EMPTY with a zeroed value. `v` must not hold anything owned.
void VariantInit(VARIANT* v) noexcept;

// Frees what `v` owns (BSTR, SAFEARRAY with its contents, one interface reference) and
// leaves it VT_EMPTY. DISP_E_BADVARTYPE, leaving `v` untouched, for a type this layer does
// not know; E_INVALIDARG for nullptr.
HRESULT VariantClear(VARIANT* v) noexcept;

// Clears `dest`, then makes it a deep copy of `src`: BSTRs and SAFEARRAYs are duplicated,
// interfaces get a reference of their own. A VT_BYREF source is copied as the same
// reference (the slot is shared, not owned). On failure (DISP_E_BADVARTYPE,
// E_OUTOFMEMORY, E_INVALIDARG) `dest` is left VT_EMPTY.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) noexcept;

// Currency and decimal to double: exact inputs give the nearest double.
HRESULT VarR8FromCy(CY value, double* out) noexcept;
HRESULT VarR8FromDec(const DECIMAL* value, double* out) noexcept;

// Double to currency (rounded to 4 decimals, half to even) or to decimal (15 significant
// digits, as many decimals as that leaves, at most 28). DISP_E_OVERFLOW when the value
// does not fit (or is not finite).
HRESULT VarCyFromR8(double value, CY* out) noexcept;
HRESULT VarDecFromR8(double value, DECIMAL* out) noexcept;

// --- SAFEARRAY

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

// --- The object interfaces

using DISPID = int32_t;

inline constexpr DISPID DISPID_VALUE = 0;
inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_PROPERTYPUT = -3;
inline constexpr DISPID DISPID_NEWENUM = -4;

inline constexpr uint16_t DISPATCH_METHOD = 1;
inline constexpr uint16_t DISPATCH_PROPERTYGET = 2;
inline constexpr uint16_t DISPATCH_PROPERTYPUT = 4;
inline constexpr uint16_t DISPATCH_PROPERTYPUTREF = 8;

inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;

// Arguments of one Invoke. rgvarg holds cArgs VARIANTs in reverse order: rgvarg[0] is the
// last argument the caller wrote, rgvarg[cArgs - 1] the first. The first cNamedArgs of
// them are named by rgdispidNamedArgs (a property put names rgvarg[0] DISPID_PROPERTYPUT).
// The caller owns everything here; the callee may change only by-reference slots.
struct DISPPARAMS {
  VARIANTARG* rgvarg;
  DISPID* rgdispidNamedArgs;
  uint32_t cArgs;
  uint32_t cNamedArgs;
};

// What a server tells about its failure when Invoke returns DISP_E_EXCEPTION. The BSTRs
// are the caller's to free once filled; ClearExcepInfo frees them and zeroes the rest.
struct EXCEPINFO {
  uint16_t wCode;
  uint16_t wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  uint32_t dwHelpContext;
  SCODE scode;
};

void ClearExcepInfo(EXCEPINFO* info) noexcept;

class IUnknown {
 public:
  using Base = void;
  static constexpr const IID& kIid = IID_IUnknown;

  // On success *object holds the interface `iid` with one added reference; otherwise
  // E_NOINTERFACE and *object is nullptr. E_POINTER when `object` is nullptr.
  virtual HRESULT QueryInterface(const IID& iid, void** object) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

 protected:
  virtual ~IUnknown() = default;
};

class IDispatch : public IUnknown {
 public:
  using Base = IUnknown;
  static constexpr const IID& kIid = IID_IDispatch;

  // Number of type descriptions the object offers; objects of this layer may answer
  // E_NOTIMPL.
  virtual HRESULT GetTypeInfoCount(uint32_t* count) = 0;

  // Maps names[0] (a member) and names[1..count-1] (its parameters) to DISPIDs, for
  // `iid` IID_NULL. An unknown name gets DISPID_UNKNOWN and the call DISP_E_UNKNOWNNAME;
  // another iid gives DISP_E_UNKNOWNINTERFACE.
  virtual HRESULT GetIDsOfNames(const IID& iid, const OLECHAR* const* names, uint32_t count,
                                LCID lcid, DISPID* dispids) = 0;

  // Calls member `dispid` as `flags` says (DISPATCH_*; METHOD|PROPERTYGET lets the object
  // choose). `result` may be nullptr (puts pass none); when given, it is initialised by the
  // caller and receives the result, which the caller then owns. `excepinfo` and `arg_error`
  // may be nullptr; on DISP_E_EXCEPTION the object fills *excepinfo, and on
  // DISP_E_TYPEMISMATCH or DISP_E_PARAMNOTFOUND it sets *arg_error to the rgvarg index of
  // the offending argument.
  virtual HRESULT Invoke(DISPID dispid, const IID& iid, LCID lcid, uint16_t flags,
                         DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepinfo,
                         uint32_t* arg_error) = 0;
};

class IEnumVARIANT : public IUnknown {
 public:
  using Base = IUnknown;
  static constexpr const IID& kIid = IID_IEnumVARIANT;

  // Copies up to `count` next elements into items[0..] (each an initialised VARIANT that
  // the caller then owns) and *fetched (may be nullptr) to how many; S_OK when all
  // `count` were fetched, S_FALSE when the sequence ended first.
  virtual HRESULT Next(uint32_t count, VARIANT* items, uint32_t* fetched) = 0;
  // Skips `count` elements: S_OK, or S_FALSE when the sequence ended first.
  virtual HRESULT Skip(uint32_t count) = 0;
  virtual HRESULT Reset() = 0;
  // A new enumerator over the same sequence at the same position.
  virtual HRESULT Clone(IEnumVARIANT** copy) = 0;
};

}  // namespace clientes::com

#endif  // CLIENTES_PLATFORM_COM_INTERFACES_H_

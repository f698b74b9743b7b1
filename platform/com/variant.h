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
#ifndef CLIENTES_PLATFORM_COM_VARIANT_H_
#define CLIENTES_PLATFORM_COM_VARIANT_H_

#include <cstdint>

#include "platform/com/bstr.h"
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

}  // namespace clientes::com

#endif  // CLIENTES_PLATFORM_COM_VARIANT_H_

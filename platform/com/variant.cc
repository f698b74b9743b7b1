// The VARIANT functions of the COM data model (platform/com/interfaces.h).
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/com/interfaces.h"

namespace clientes::com {
namespace {

// A DECIMAL mantissa has 96 bits, more than any standard integer type holds. `__extension__` keeps
// pedantic builds from warning about the non-standard 128-bit type.
__extension__ using Uint128 = unsigned __int128;

bool IsKnownBaseType(VARTYPE base) noexcept {
  switch (base) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_ERROR:
    case VT_BOOL:
    case VT_VARIANT:
    case VT_UNKNOWN:
    case VT_DECIMAL:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
    case VT_PTR:
    case VT_RECORD:
      return true;
    default:
      return false;
  }
}

// Two stages: a bit outside the mask and the two flags is refused first, so 0x1003 fails although
// its base, VT_I4, is known. The flags are then stripped and the base is looked up. VT_BYREF alone
// passes, because its base is VT_EMPTY.
bool IsKnownType(VARTYPE vt) noexcept {
  if ((vt & ~(VT_TYPEMASK | VT_ARRAY | VT_BYREF)) != 0) return false;
  return IsKnownBaseType(vt & VT_TYPEMASK);
}

// 10^exponent for 0 <= exponent <= 38.
Uint128 PowerOfTen(int exponent) noexcept {
  // 10^38 is the last power of ten below 2^128 (about 3.4 * 10^38); one more step would wrap
  // around silently.
  Uint128 power = 1;
  for (int k = 0; k < exponent; ++k) power *= 10;
  return power;
}

// Exclusive bound: Hi32 and Lo64 together hold at most 2^96 - 1.
constexpr Uint128 kDecimalMantissaLimit = Uint128{1} << 96;
constexpr int kDecimalMaxScale = 28;

}  // namespace

void VariantInit(VARIANT* v) noexcept { *v = VARIANT{}; }

HRESULT VariantClear(VARIANT* v) noexcept {
  if (v == nullptr) return E_INVALIDARG;
  if (!IsKnownType(v->vt)) return DISP_E_BADVARTYPE;
  // The flag must be tested before VT_ARRAY: VT_BYREF|VT_ARRAY has the array bit too, and the
  // address of someone else's slot would otherwise be destroyed as if it were a SAFEARRAY.
  if ((v->vt & VT_BYREF) == 0) {
    if ((v->vt & VT_ARRAY) != 0) {
      HRESULT hr = SafeArrayDestroy(v->parray);
      // On failure `v` keeps its type and its array pointer, since the reset below is not reached.
      if (FAILED(hr)) return hr;
    } else if (v->vt == VT_BSTR) {
      SysFreeString(v->bstrVal);
    } else if (v->vt == VT_DISPATCH) {
      if (v->pdispVal != nullptr) v->pdispVal->Release();
    } else if (v->vt == VT_UNKNOWN) {
      if (v->punkVal != nullptr) v->punkVal->Release();
    }
  }
  // With the type back to VT_EMPTY, a second VariantClear finds nothing to free.
  VariantInit(v);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) noexcept {
  if (dest == nullptr || src == nullptr) return E_INVALIDARG;
  // Clearing `dest` would free the very value about to be copied.
  if (dest == src) return S_OK;
  if (!IsKnownType(src->vt)) return DISP_E_BADVARTYPE;
  HRESULT hr = VariantClear(dest);
  if (FAILED(hr)) return hr;
  // The bitwise copy already suffices for plain values and references; only owned pointers are
  // replaced below. `dest` is written last, so a failed duplication leaves it as VariantClear left
  // it, VT_EMPTY.
  VARIANT copy = *src;
  if ((src->vt & VT_BYREF) == 0) {
    if ((src->vt & VT_ARRAY) != 0) {
      hr = SafeArrayCopy(src->parray, &copy.parray);
      if (FAILED(hr)) return hr;
    } else if (src->vt == VT_BSTR) {
      // A null BSTR stays null, so a null result from the allocation below can only mean that
      // memory ran out.
      if (src->bstrVal != nullptr) {
        copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
        if (copy.bstrVal == nullptr) return E_OUTOFMEMORY;
      }
    } else if (src->vt == VT_DISPATCH) {
      if (copy.pdispVal != nullptr) copy.pdispVal->AddRef();
    } else if (src->vt == VT_UNKNOWN) {
      if (copy.punkVal != nullptr) copy.punkVal->AddRef();
    }
  }
  *dest = copy;
  return S_OK;
}

HRESULT VarR8FromCy(CY value, double* out) noexcept {
  if (out == nullptr) return E_INVALIDARG;
  // Exact for |value| below 2^53 ten-thousandths: one correctly rounded division.
  *out = static_cast<double>(value.int64) / 10000.0;
  return S_OK;
}

HRESULT VarR8FromDec(const DECIMAL* value, double* out) noexcept {
  if (value == nullptr || out == nullptr) return E_INVALIDARG;
  if (value->scale > kDecimalMaxScale) return E_INVALIDARG;
  double magnitude;
  // A double holds every integer up to 2^53 exactly, and 10^22 is the last power of ten it holds
  // exactly, as 5^22 still fits in 53 bits and 5^23 does not.
  if (value->Hi32 == 0 && value->Lo64 < (uint64_t{1} << 53) && value->scale <= 22) {
    // Both operands exact, so the quotient is the nearest double.
    magnitude = static_cast<double>(value->Lo64) / std::pow(10.0, value->scale);
  } else {
    // The constant is 2^64, the weight of one unit of Hi32.
    const long double mantissa = static_cast<long double>(value->Hi32) * 18446744073709551616.0L +
                                 static_cast<long double>(value->Lo64);
    magnitude = static_cast<double>(mantissa / std::pow(10.0L, value->scale));
  }
  *out = (value->sign & DECIMAL_NEG) != 0 ? -magnitude : magnitude;
  return S_OK;
}

HRESULT VarCyFromR8(double value, CY* out) noexcept {
  if (out == nullptr) return E_INVALIDARG;
  const double scaled = std::nearbyint(value * 10000.0);
  // 2^63 is the first value out of range; it and every double above it are exact.
  constexpr double kLimit = 9223372036854775808.0;
  // This check must precede the cast, as converting an out-of-range double to int64_t is
  // undefined. -2^63 itself is a valid int64_t, so the lower bound is inclusive.
  if (!std::isfinite(scaled) || scaled >= kLimit || scaled < -kLimit) return DISP_E_OVERFLOW;
  out->int64 = static_cast<int64_t>(scaled);
  return S_OK;
}

HRESULT VarDecFromR8(double value, DECIMAL* out) noexcept {
  if (out == nullptr) return E_INVALIDARG;
  if (!std::isfinite(value)) return DISP_E_OVERFLOW;
  *out = DECIMAL{};
  if (value == 0.0) return S_OK;
  // Fifteen significant digits, as the double's reliable precision: d.dddddddddddddde+XX.
  char text[32];
  // 1234.5678 prints as 1.23456780000000e+03: digits become 123456780000000 and the exponent 3 -
  // 14 = -11. The scale 11 then falls to 4 as seven trailing zeros are stripped, leaving 12345678.
  std::snprintf(text, sizeof text, "%.14e", std::fabs(value));
  uint64_t digits = 0;
  const char* at = text;
  for (; *at != 'e'; ++at) {
    if (*at != '.') digits = digits * 10 + static_cast<uint64_t>(*at - '0');
  }
  const int exponent = std::atoi(at + 1) - 14;  // value = digits * 10^exponent
  Uint128 mantissa = digits;
  int scale = 0;
  if (exponent >= 0) {
    if (exponent > kDecimalMaxScale + 1) return DISP_E_OVERFLOW;
    mantissa *= PowerOfTen(exponent);
    if (mantissa >= kDecimalMantissaLimit) return DISP_E_OVERFLOW;
  } else {
    scale = -exponent;
    // Fifteen digits shifted more than 16 places past the last decimal round to zero.
    if (scale > kDecimalMaxScale + 16) return S_OK;
    if (scale > kDecimalMaxScale) {
      // Too many decimals: drop the excess in one step, rounding half to even.
      const Uint128 divisor = PowerOfTen(scale - kDecimalMaxScale);
      const Uint128 remainder = mantissa % divisor;
      mantissa /= divisor;
      // The divisor is a power of ten from 10 up, hence even, so half of it is exact and a tie is
      // recognised exactly.
      if (remainder > divisor / 2 || (remainder == divisor / 2 && (mantissa & 1) != 0)) {
        ++mantissa;
      }
      scale = kDecimalMaxScale;
    }
    // Stopping at scale 0 keeps the zeros of whole numbers: 100.0 ends as mantissa 100, scale 0.
    while (scale > 0 && mantissa % 10 == 0) {
      mantissa /= 10;
      --scale;
    }
  }
  // A value rounded away to nothing returns the cleared `out`, so a tiny negative input gives a
  // zero without a sign.
  if (mantissa == 0) return S_OK;
  out->scale = static_cast<uint8_t>(scale);
  out->sign = value < 0 ? DECIMAL_NEG : 0;
  out->Hi32 = static_cast<uint32_t>(mantissa >> 64);
  out->Lo64 = static_cast<uint64_t>(mantissa);
  return S_OK;
}

}  // namespace clientes::com

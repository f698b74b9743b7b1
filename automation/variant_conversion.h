// Conversion between program values and VARIANTs, both ways.
//
// Program value to VARIANT (by value; ArgumentList adds the by-reference forms):
//   nil VT_EMPTY; integer VT_I4 within 32 bits, else VT_I8; floating VT_R8; empty date
//   VT_NULL; date VT_DATE (VariantDateOf); logical VT_BOOL (-1/0);
//   tagged byte string a SAFEARRAY of its tag's type (lower bound 0); other strings VT_BSTR;
//   TOleAuto VT_DISPATCH with a reference added; VTArrayWrapper a SAFEARRAY of its vt;
//   VTWrapper 13 VT_UNKNOWN with a reference added, 0x400D VT_BYREF|VT_UNKNOWN at the
//   wrapper's slot; array a SAFEARRAY of VT_VARIANT (nested arrays nest); pointer VT_PTR.
//   Anything else gives VT_EMPTY and a trace line.
//
// VARIANT to program value: see VariantToValue. VT_I8 and VT_UI8 become 64-bit integers (a
// VT_UI8 above the signed range a floating number of its exact digits). A VT_DECIMAL without
// places that fits 64 bits is that integer; VT_CY and every other VT_DECIMAL a floating number
// whose text shows its exact digits (Value::FromDecimal), so no digit a double cannot hold is
// ever shown wrong.
//
// Values nest at most 64 levels deep (arrays, their dimensions, VARIANTs by reference): a
// VARIANT that refers to itself or an array that holds itself raises one substitutable error
// of the bridge (SubSystem "TOleAuto", GenCode 1001, SubCode 0x57) there; the handler's
// value stands for what lies deeper (a VARIANT gets VT_EMPTY).
//
// Ownership: a VARIANT made here owns what it holds (VariantClear frees it); VariantToValue
// leaves its VARIANT untouched, taking references of its own for the objects it makes.
#ifndef CLIENTES_AUTOMATION_VARIANT_CONVERSION_H_
#define CLIENTES_AUTOMATION_VARIANT_CONVERSION_H_

#include <cstdint>

#include "core/value.h"
#include "platform/com/interfaces.h"

namespace clientes {

// Fills 'out', which must hold nothing (VT_EMPTY), with 'value' by value.
void ValueToVariant(const Value& value, com::VARIANT* out);

// The program value of a VARIANT. VT_VARIANT and VT_BYREF|VT_VARIANT are followed first; a
// VT_BYREF|t converts like t from the referenced data. VT_DISPATCH gives a new TOleAuto
// (nil for a null pointer); VT_UNKNOWN a TOleAuto when it answers IDispatch, else a
// VTWrapper; VT_ARRAY|t SafeArrayToValue (an empty array for a null SAFEARRAY). Types
// without a counterpart give nil and a trace line.
Value VariantToValue(const com::VARIANT& variant);

// The program value of a SAFEARRAY of element type 't'. The array's own element type
// (SafeArrayGetVartype, with its element size) must be 't': otherwise nothing is read and
// the bridge's error (SubCode 8, DISP_E_BADVARTYPE) gives the result. Each dimension becomes an
// array from its lower to its upper bound, dimension 1 outermost; one dimension of VT_I1/VT_UI1
// becomes a byte string tagged 't'; arrays of any type but VT_VARIANT are wrapped in a
// VTArrayWrapper of 't' at every level. An element that cannot be read stays nil.
Value SafeArrayToValue(const com::SAFEARRAY* array, com::VARTYPE t);

// For a value that goes over as a SAFEARRAY (tagged byte string, array, VTArrayWrapper):
// makes the array in *out (owned by the caller) and returns VT_ARRAY|element type. 0, with
// *out nullptr, for any other value.
com::VARTYPE ValueToSafeArray(const Value& value, com::SAFEARRAY** out);

// The VARIANT date of a program date, and the program date of a VARIANT date d: day number
// = integer part of d + 2415019, time of day = its fraction (away from zero before 30
// December 1899) in milliseconds, truncated, plus 1. A NaN, an infinity or a d beyond
// 10^18 days has no program date: nil and a trace line.
com::DATE VariantDateOf(const Date& date) noexcept;
Value DateOfVariantDate(com::DATE d) noexcept;

// An integer as the bridge makes them: width 20 below -999,999,999 or above
// 9,999,999,999, else 10; no decimals.
Value BridgeInteger(int64_t v) noexcept;

}  // namespace clientes

#endif  // CLIENTES_AUTOMATION_VARIANT_CONVERSION_H_

// Interface pointers held as program numbers, the form hObj, pOleEnumerator and the
// pointer functions (OleAddRef, OleReleaseObject, NEW with a number) use.
#ifndef CLIENTES_AUTOMATION_POINTER_NUMBER_H_
#define CLIENTES_AUTOMATION_POINTER_NUMBER_H_

#include <cstdint>

#include "core/value.h"
#include "platform/com/interfaces.h"

namespace clientes {

// The number that stands for 'p' (0 for nullptr).
inline Value PointerNumber(const void* p) noexcept {
  return Value::Integer(static_cast<int64_t>(reinterpret_cast<intptr_t>(p)));
}

// The interface a number (or a pointer value) stands for; nullptr for 0 and for any other
// kind of value. The number is trusted to come from PointerNumber.
inline com::IUnknown* PointerFromNumber(const Value& v) noexcept {
  if (v.IsPointer()) return static_cast<com::IUnknown*>(v.Ptr());
  if (!v.IsNumber()) return nullptr;
  return reinterpret_cast<com::IUnknown*>(static_cast<intptr_t>(v.Int()));
}

}  // namespace clientes

#endif  // CLIENTES_AUTOMATION_POINTER_NUMBER_H_

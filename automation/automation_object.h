// The automation objects (TOleAuto, automation/tole_auto.h) as the value conversions and the
// argument list see them: a program value that wraps an IDispatch interface, and a new one
// made for an interface. TOleAuto provides both (automation/tole_auto.cc); the conversions
// beneath the class know it by this alone.
#ifndef CLIENTES_AUTOMATION_AUTOMATION_OBJECT_H_
#define CLIENTES_AUTOMATION_AUTOMATION_OBJECT_H_

#include <optional>

#include "core/value.h"
#include "platform/com/interfaces.h"

namespace clientes {

// When 'v' is an automation object (a TOleAuto, or of a class derived from it): the
// interface it wraps, no reference added, nullptr when it wraps none. Nothing for any other
// value.
std::optional<com::IDispatch*> WrappedDispatch(const Value& v) noexcept;

// A new automation object for 'dispatch', as NEW(pointer number) makes it: it adds a
// reference of its own (OleAddRef, so OleError() becomes the reference count) and is named
// by the decimal text of the pointer. nil for nullptr.
Value WrapDispatch(com::IDispatch* dispatch);

}  // namespace clientes

#endif  // CLIENTES_AUTOMATION_AUTOMATION_OBJECT_H_

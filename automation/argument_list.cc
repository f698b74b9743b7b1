/*
 * Turns the values of a call into the VARIANT array that IDispatch takes, and carries results back
 * into variables passed by reference. The constructor converts the arguments; for a by-reference
 * one, the slot at the same index remembers the variable and holds the storage its VARIANT points
 * to. After the call, WriteBackAndRelease copies the slots into their variables and then frees
 * everything. A list destroyed without that step frees its content and leaves the variables as
 * they were.
 */
#include "automation/argument_list.h"

#include <limits>
#include <optional>

#include "automation/automation_object.h"
#include "automation/bstr_text.h"
#include "automation/trace_log.h"
#include "automation/var_ref.h"
#include "automation/variant_conversion.h"
#include "core/settings.h"
#include "platform/com/interfaces.h"

namespace clientes {

namespace {
using com::VARIANT;
constexpr com::VARTYPE kByRefArray = com::VT_BYREF | com::VT_ARRAY;

// Both bits must be set: a plain by-reference integer has VT_BYREF too, so a test for a nonzero
// result would take it for an array.
bool IsByRefArray(com::VARTYPE vt) noexcept { return (vt & kByRefArray) == kByRefArray; }

// Frees what a by-reference slot holds after the call, by the VARIANT's type.
void FreeSlotContent(VARIANT& variant) noexcept {
  if (variant.vt == (com::VT_BYREF | com::VT_BSTR)) {
    com::SysFreeString(*variant.pbstrVal);
    *variant.pbstrVal = nullptr;
  } else if (variant.vt == (com::VT_BYREF | com::VT_DISPATCH)) {
    if (*variant.ppdispVal != nullptr) (*variant.ppdispVal)->Release();
    *variant.ppdispVal = nullptr;
  } else if (IsByRefArray(variant.vt)) {
    com::SafeArrayDestroy(*variant.pparray);
    *variant.pparray = nullptr;
  }
}

// The value a by-reference VARIANT carries back into *out; false when its type has no
// write-back (the variable then keeps its value).
bool ReadBack(const VARIANT& variant, Value* out) {
  // The type is read from the VARIANT as it stands after the call, so a type the callee has
  // changed decides the conversion, including types ConvertByReference never produces, such as
  // VT_I2.
  switch (variant.vt) {
    case com::VT_EMPTY:
      *out = Value();
      return true;
    case com::VT_BYREF | com::VT_I2:
      *out = BridgeInteger(*variant.piVal);
      return true;
    case com::VT_BYREF | com::VT_I4:
      *out = BridgeInteger(*variant.plVal);
      return true;
    case com::VT_BYREF | com::VT_I8:
      *out = BridgeInteger(*variant.pllVal);
      return true;
    case com::VT_BYREF | com::VT_R8:
      *out = Value::Float(*variant.pdblVal, DecimalsSetting());
      return true;
    case com::VT_BYREF | com::VT_DATE:
      *out = DateOfVariantDate(*variant.pdate);
      return true;
    case com::VT_BYREF | com::VT_BSTR:
      *out = Value::String(BstrToString(*variant.pbstrVal));
      return true;
    case com::VT_BYREF | com::VT_DISPATCH:
      *out = WrapDispatch(*variant.ppdispVal);
      return true;
    case com::VT_BYREF | com::VT_BOOL:
      *out = Value::Logical(*variant.pboolVal != 0);
      return true;
    default:
      break;
  }
  // The element type is combined with the two flags, so arrays cannot be a case of the switch; the
  // mask strips the flags again.
  if (IsByRefArray(variant.vt)) {
    *out = SafeArrayToValue(*variant.pparray, variant.vt & com::VT_TYPEMASK);
    return true;
  }
  return false;
}
}  // namespace

ArgumentList::ArgumentList(std::span<Value> args) {
  const size_t n = args.size();
  if (n > kInlineArguments) {
    heap_variants_ = std::make_unique<VARIANT[]>(n);
    heap_slots_ = std::make_unique<Slot[]>(n);
  }
  // These pointers may lead into the object itself, so a list in use must stay at its address.
  variants_ = heap_variants_ ? heap_variants_.get() : inline_variants_;
  slots_ = heap_slots_ ? heap_slots_.get() : inline_slots_;
  params_.rgvarg = variants_;
  params_.cArgs = static_cast<uint32_t>(n);
  try {
    // IDispatch expects arguments last to first: of three, args[0] goes to index 2 and args[2] to
    // index 0.
    for (size_t i = 0; i < n; ++i) Convert(args[i], variants_[n - 1 - i], slots_[n - 1 - i]);
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the arguments
    // converted so far are freed here.
    Release();
    throw;
  }
}

ArgumentList::~ArgumentList() { Release(); }

void ArgumentList::Convert(const Value& arg, VARIANT& variant, Slot& slot) {
  if (VarRef* ref = AsVarRef(arg)) {
    ConvertByReference(ref->variable(), variant, slot);
  } else {
    ValueToVariant(arg, &variant);
  }
}

void ArgumentList::ConvertByReference(Value& variable, VARIANT& variant, Slot& slot) {
  // A set variable marks the argument as by reference for both later passes. The pointer is not
  // owned: the variable must outlive the list.
  slot.variable = &variable;
  const Value& value = variable;
  if (value.IsNumber()) {
    const Number& n = value.Num();
    if (!n.is_integer) {
      slot.data.r8 = n.floating;
      // The smallest fitting integer type is chosen: 2147483647 goes as VT_I4, 2147483648 as
      // VT_I8.
      variant.vt = com::VT_BYREF | com::VT_R8;
    } else if (n.integer >= std::numeric_limits<int32_t>::min() &&
               n.integer <= std::numeric_limits<int32_t>::max()) {
      slot.data.i4 = static_cast<int32_t>(n.integer);
      variant.vt = com::VT_BYREF | com::VT_I4;
    } else {
      slot.data.i8 = n.integer;
      variant.vt = com::VT_BYREF | com::VT_I8;
    }
    variant.byref = &slot.data;
    return;
  }
  if (value.IsDate() && !value.DateVal().IsEmpty()) {
    slot.data.r8 = VariantDateOf(value.DateVal());
    variant.vt = com::VT_BYREF | com::VT_DATE;
    variant.byref = &slot.data;
    return;
  }
  if (value.IsLogical()) {
    slot.data.boolean = value.Bool() ? com::VARIANT_TRUE : com::VARIANT_FALSE;
    variant.vt = com::VT_BYREF | com::VT_BOOL;
    variant.byref = &slot.data;
    return;
  }
  // A zero type means that no array was made, and the remaining cases are tried.
  if (com::VARTYPE array_type = ValueToSafeArray(value, &slot.data.array)) {
    variant.vt = com::VT_BYREF | array_type;
    variant.pparray = &slot.data.array;
    return;
  }
  if (value.IsString()) {
    slot.data.bstr = StringToBstr(value.Str());
    variant.vt = com::VT_BYREF | com::VT_BSTR;
    variant.pbstrVal = &slot.data.bstr;
    return;
  }
  if (const std::optional<com::IDispatch*> dispatch = WrappedDispatch(value)) {
    slot.data.dispatch = *dispatch;
    // This reference belongs to the slot and is given up by the Release in FreeSlotContent.
    if (slot.data.dispatch != nullptr) slot.data.dispatch->AddRef();
    variant.vt = com::VT_BYREF | com::VT_DISPATCH;
    variant.ppdispVal = &slot.data.dispatch;
    return;
  }
  // nil, the empty date, wrappers of interfaces, pointers and the rest go as by value.
  ValueToVariant(value, &variant);
}

void ArgumentList::NameLastForPut() noexcept {
  if (params_.cArgs == 0) return;
  // Because of the reversed order the caller's last argument is at index 0, where IDispatch looks
  // for named arguments, so one name marks the value being assigned.
  params_.rgdispidNamedArgs = &put_name_;
  params_.cNamedArgs = 1;
}

void ArgumentList::UnnameLast() noexcept {
  params_.rgdispidNamedArgs = nullptr;
  params_.cNamedArgs = 0;
}

void ArgumentList::WriteBackAndRelease() {
  if (released_) return;
  // If one variable was passed twice, the later argument's value is the one that remains.
  for (size_t i = params_.cArgs; i-- > 0;) {  // in the order the caller wrote the arguments
    VARIANT& variant = variants_[i];
    Slot& slot = slots_[i];
    if (slot.variable == nullptr) {
      if (variant.vt & com::VT_BYREF) TraceUnexpectedType(variant.vt);
      continue;
    }
    Value back;
    if (ReadBack(variant, &back)) {
      *slot.variable = std::move(back);
    } else {
      TraceUnexpectedType(variant.vt);
    }
    // The freed pointer is also nulled, so the second FreeSlotContent in Release finds nothing
    // left. If ReadBack throws, this is skipped and the destructor frees the slot.
    FreeSlotContent(variant);
  }
  Release();
}

void ArgumentList::Release() noexcept {
  if (released_) return;
  released_ = true;
  for (size_t i = 0; i < params_.cArgs; ++i) {
    if (slots_[i].variable != nullptr) FreeSlotContent(variants_[i]);
    // VariantClear is for content the VARIANT owns; a by-reference one only points at its slot.
    if (!(variants_[i].vt & com::VT_BYREF)) com::VariantClear(&variants_[i]);
    variants_[i].vt = com::VT_EMPTY;
  }
}

}  // namespace clientes

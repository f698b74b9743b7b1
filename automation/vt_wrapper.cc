/*
 * Lets program values carry a VARIANT type code next to their value, and answers the messages that
 * read and change the pair. Message functions reach the object through Self and go through SetVt
 * or SetValue, which both end in TakeInterface, so the held interface reference follows the
 * current pair. The array variant adds element access, where a bad index becomes a bound error.
 */
#include "automation/vt_wrapper.h"

#include <utility>

#include "automation/pointer_number.h"
#include "core/raise.h"

namespace clientes {

namespace {
constexpr int64_t kUnknownVt = 13;           // VT_UNKNOWN
constexpr int64_t kUnknownByRefVt = 0x400D;  // VT_BYREF|VT_UNKNOWN

VTWrapper& Self(Object& o) { return static_cast<VTWrapper&>(o); }

Value NewMethod(Object& o, std::span<Value> args) {
  Self(o).SetVt(Arg(args, 0));
  Self(o).SetValue(Arg(args, 1));
  // shared_from_this needs the object to be owned by a shared_ptr already, as the factories below
  // arrange with make_shared.
  return Value::MakeObject(o.shared_from_this());
}
Value VtMethod(Object& o, std::span<Value>) { return Self(o).vt(); }
Value ValueMethod(Object& o, std::span<Value>) { return Self(o).value(); }
Value SetVtMethod(Object& o, std::span<Value> args) {
  Self(o).SetVt(Arg(args, 0));
  return Arg(args, 0);
}
Value SetValueMethod(Object& o, std::span<Value> args) {
  Self(o).SetValue(Arg(args, 0));
  return Arg(args, 0);
}

// Element i (from 1) of the wrapped array, or the bound error when there is none.
Value* Element(const Value& elements, const Value& index) {
  if (!elements.IsArray() || !index.IsNumber()) return nullptr;
  int64_t i = index.Int();
  Array& a = *elements.Arr();
  // With 3 elements, index 3 gives a[2], while 0 and 4 give nullptr. Without the lower test, 0
  // would pass the size check and wrap around in the subtraction.
  if (i < 1 || static_cast<size_t>(i) > a.size()) return nullptr;
  return &a[static_cast<size_t>(i - 1)];
}

Value BoundError(int sub_code, const char* operation, std::span<Value> args) {
  RuntimeError e;
  e.gen_code = 2;
  e.sub_code = sub_code;
  e.operation = operation;
  e.args = Array(args.begin(), args.end());
  return RaiseSubstitutable(std::move(e));
}

Value IndexMethod(Object& o, std::span<Value> args) {
  Value* element = Element(Self(o).value(), Arg(args, 0));
  // The argument count alone picks read or assign, so an empty second argument still assigns. The
  // element pointer leads into the wrapper's own array, so the write changes the stored value.
  if (args.size() < 2) return element ? *element : BoundError(1132, "array access", args);
  if (!element) return BoundError(1133, "array assign", args);
  *element = args[1];
  return args[1];
}
}  // namespace

VTWrapper::VTWrapper(Value vt, Value value) : vt_(std::move(vt)), value_(std::move(value)) {
  TakeInterface();
}

void VTWrapper::SetVt(Value vt) {
  vt_ = std::move(vt);
  TakeInterface();
}

void VTWrapper::SetValue(Value value) {
  value_ = std::move(value);
  TakeInterface();
}

void VTWrapper::TakeInterface() {
  bool carries_interface =
      vt_.IsNumber() && (vt_.Int() == kUnknownVt || vt_.Int() == kUnknownByRefVt);
  com::IUnknown* wanted = carries_interface ? PointerFromNumber(value_) : nullptr;
  // An unchanged pointer keeps its reference, for example when vt goes from 13 to 0x400D. A null
  // pointer drops the old one.
  if (wanted != held_.Get()) held_ = com::ComPtr<com::IUnknown>::Retain(wanted);
}

com::IUnknown** VTWrapper::UnknownSlot() noexcept {
  // Refreshed on each call from held_; a write through the slot leaves held_ untouched.
  slot_ = held_.Get();
  return &slot_;
}

const MethodTable* VTWrapper::Methods() const {
  static const MethodTable table = {
      {"NEW", NewMethod},   {"VT", VtMethod},           {"VALUE", ValueMethod},
      {"_VT", SetVtMethod}, {"_VALUE", SetValueMethod},
  };
  return &table;
}

const MethodTable* VTArrayWrapper::Methods() const {
  // This table replaces the base one, so the shared messages are listed again beside "[]".
  static const MethodTable table = {
      {"NEW", NewMethod},   {"VT", VtMethod},           {"VALUE", ValueMethod},
      {"_VT", SetVtMethod}, {"_VALUE", SetValueMethod}, {"[]", IndexMethod},
  };
  return &table;
}

Value MakeUnknownWrapper(uint16_t vt, com::IUnknown* unknown) {
  return Value::MakeObject(
      std::make_shared<VTWrapper>(Value::Integer(vt), Value::Pointer(unknown)));
}

Value MakeArrayWrapper(uint16_t vt, Value elements) {
  return Value::MakeObject(
      std::make_shared<VTArrayWrapper>(Value::Integer(vt), std::move(elements)));
}

VTWrapper* AsVTWrapper(const Value& v) noexcept {
  // The dynamic_cast also accepts a VTArrayWrapper, since it derives from VTWrapper.
  return v.IsObject() ? dynamic_cast<VTWrapper*>(v.Obj().get()) : nullptr;
}

}  // namespace clientes

/*
 * Carries a program's messages to a wrapped automation interface and turns the answers back into
 * program values. A name found in the method table runs a method of the class; a name that is not
 * goes to OnUnknownMessage, which resolves it to a DISPID and tries the possible kinds of call,
 * first on the object itself and then on its default object. The interface pointer travels as a
 * number in hObj, which the constructors, the destructor and WrapDispatch keep paired with one
 * reference. An object needs a shared_ptr owner before it is sent anything, because handlers
 * answer with Self().
 */
#include "automation/tole_auto.h"

#include <memory>
#include <optional>
#include <string_view>

#include "automation/argument_list.h"
#include "automation/automation_object.h"
#include "automation/ole_bridge.h"
#include "automation/ole_call.h"
#include "automation/pointer_number.h"
#include "automation/send_routine.h"
#include "automation/var_ref.h"
#include "platform/com/com_ptr.h"

namespace clientes {

namespace {

using com::VARIANT;

// Tells the caller where the send's answer comes from: kConverted means the VARIANT result,
// kAssigned means the first argument, and kFailed means the error handler.
enum class Outcome { kFailed, kConverted, kAssigned };

// One pass of the fallback's attempts on 'target', stopping at the first accepted: the put
// of an assignment, the method call, the property get, the put of a plain send with
// arguments. A converted outcome leaves its value in 'result'.
Outcome Attempt(com::IDispatch* target, com::DISPID dispid, bool assignment, ArgumentList& list,
                std::span<Value> args, VARIANT& result) {
  const Value* first = args.empty() ? nullptr : &args[0];
  if (assignment && com::SUCCEEDED(PutProperty(target, dispid, list, first))) {
    return Outcome::kAssigned;
  }
  // The method call goes first, so a member that accepts both kinds is called rather than read.
  // Clearing before each try drops whatever a refused call left in 'result'.
  for (uint16_t flags : {com::DISPATCH_METHOD, com::DISPATCH_PROPERTYGET}) {
    com::VariantClear(&result);
    if (com::SUCCEEDED(InvokeMember(target, dispid, flags, list.params(), &result))) {
      return Outcome::kConverted;
    }
  }
  // Leaves 'result' empty for the assigned and failed outcomes, so the caller has to deal with it
  // only after kConverted.
  com::VariantClear(&result);
  // The !assignment test keeps a put that was already refused at the top from being sent again.
  if (!assignment && !args.empty() && com::SUCCEEDED(PutProperty(target, dispid, list, first))) {
    return Outcome::kAssigned;
  }
  return Outcome::kFailed;
}

// The object the default value of 'target' holds, for a second pass; null when the read
// fails or gives anything else.
com::ComPtr<com::IDispatch> DefaultObject(com::IDispatch* target) {
  VARIANT value{};
  com::DISPPARAMS no_arguments{};
  com::ComPtr<com::IDispatch> object;
  if (com::SUCCEEDED(InvokeMember(target, com::DISPID_VALUE, com::DISPATCH_PROPERTYGET,
                                  &no_arguments, &value))) {
    if (value.vt == com::VT_DISPATCH) {
      // Retain takes a reference of its own, since the VariantClear below gives up the one held by
      // 'value'.
      object = com::ComPtr<com::IDispatch>::Retain(value.pdispVal);
    } else if (value.vt == (com::VT_BYREF | com::VT_DISPATCH)) {
      object = com::ComPtr<com::IDispatch>::Retain(*value.ppdispVal);
    }
  }
  com::VariantClear(&value);
  return object;
}

}  // namespace

TOleAuto::~TOleAuto() {
  if (PointerFromNumber(hObj) != nullptr) OleReleaseObject(hObj);
}

com::IDispatch* TOleAuto::Interface() const noexcept {
  return static_cast<com::IDispatch*>(PointerFromNumber(hObj));
}

Value TOleAuto::New(std::span<Value> args) {
  SendRoutine routine("NEW");
  // The test is for nil, not for a usable pointer: an object whose hObj is 0 also takes this path.
  if (!hObj.IsNil()) return Send(Self(), "_NEW", args);
  const Value x = Arg(args, 0);
  if (x.IsString()) {
    hObj = CreateOleObject(x);
    if (OleError() != 0) return RaiseCreationError(args, "TOLEAUTO:NEW");
    cClassName = x;
  } else if (x.IsNumber()) {
    // The sender keeps its own reference; this added one is what the destructor later releases.
    OleAddRef(x);
    hObj = x;
    const Value name = Arg(args, 1);
    // Without a text as second argument, the reports name the object by its pointer number in
    // decimal digits.
    cClassName = name.IsString() ? name : Value::String(std::to_string(x.Int()));
  } else {
    return RaiseInvalidConstructorArgument(args);
  }
  return Self();
}

Value TOleAuto::OnUnknownMessage(const std::string& upper_name, std::span<Value> args) {
  SendRoutine routine(upper_name);
  com::IDispatch* target = Interface();
  if (target == nullptr) {
    // Nothing to send to (a failed creation whose handler went on, or GetActiveObject given
    // a number): the send fails as a refused call would.
    return RaiseDispatchError(cClassName, upper_name, args, DispatchReport{com::E_FAIL, {}});
  }

  // One list serves every attempt of both passes, and its by-reference values are written back
  // once, after the last attempt.
  ArgumentList list(args);
  MemberName name(upper_name, args.size());
  com::ComPtr<com::IDispatch> default_object;  // the second pass's target, held for it
  VARIANT result{};
  Outcome outcome = Outcome::kFailed;
  DispatchReport report;
  // Take a send of TITLE to an object that lacks it but whose default value is an object: pass 1
  // fails the lookup, 'target' becomes that default object, and pass 2 looks TITLE up again there.
  // The default of the default is never tried.
  for (int pass = 1; pass <= 2; ++pass) {
    com::DISPID dispid = 0;
    bool assignment = false;
    if (com::SUCCEEDED(name.LookUpDispId(target, &dispid, &assignment))) {
      outcome = Attempt(target, dispid, assignment, list, args, result);
      if (outcome != Outcome::kFailed) break;
    }
    // The report keeps this message's own last code and texts: reading the default value
    // must not replace them.
    report = DispatchReport::Current();
    if (pass == 2) break;
    default_object = DefaultObject(target);
    if (!default_object) break;
    target = default_object.Get();
  }

  Value answer;
  if (outcome == Outcome::kConverted) {
    answer = TakeResult(result);
    // An object made from the result carries where it came from into its reports.
    if (TOleAuto* made = AsOleAuto(answer)) {
      // Names grow with each step: FIELDS on "adodb.recordset" gives "adodb.recordset:FIELDS", and
      // ITEM on that gives "adodb.recordset:FIELDS:ITEM". A cClassName that is not text counts as
      // empty, giving ":FIELDS".
      std::string named = cClassName.IsString() ? cClassName.Str() : std::string();
      named += ':';
      named += upper_name;
      made->cClassName = Value::String(std::move(named));
    }
  } else if (outcome == Outcome::kFailed) {
    answer = RaiseDispatchError(cClassName, upper_name, args, report);
  }
  list.WriteBackAndRelease();
  // Read after the write-back, so the answer is the argument as the call left it.
  if (outcome == Outcome::kAssigned) answer = ArgumentValue(args[0]);
  return answer;
}

namespace {
// The class's messages, as plain functions for the method table.
template <Value (TOleAuto::*Method)(std::span<Value>)>
Value Call(Object& o, std::span<Value> args) {
  return (static_cast<TOleAuto&>(o).*Method)(args);
}
template <Value TOleAuto::*Variable>
Value Read(Object& o, std::span<Value>) {
  return static_cast<TOleAuto&>(o).*Variable;
}
template <Value TOleAuto::*Variable>
Value Assign(Object& o, std::span<Value> args) {
  // A plain assignment of the variable. For _HOBJ this means that no reference is added or
  // released, so the sender must keep the count right.
  return static_cast<TOleAuto&>(o).*Variable = Arg(args, 0);
}
template <const char* Op>
Value ApplyOp(Object& o, std::span<Value> args) {
  return static_cast<TOleAuto&>(o).Operator(Op, args);
}
// A string literal cannot be a template argument, so each operator needs a named array with static
// storage to instantiate ApplyOp.
constexpr char kPlus[] = "+", kMinus[] = "-", kTimes[] = "*", kDivide[] = "/", kModulo[] = "%",
               kPower[] = "^", kEqual[] = "=",
               kExactlyEqual[] = "==", kNotEqual[] = "!=", kIncrement[] = "++", kDecrement[] = "--";
}  // namespace

const MethodTable* TOleAuto::Methods() const {
  // Built on first use and shared by all objects. A name added here no longer reaches the wrapped
  // interface as a member of its own.
  static const MethodTable table = {
      {"NEW", Call<&TOleAuto::New>},
      {"GETACTIVEOBJECT", Call<&TOleAuto::GetActiveObject>},
      {"INVOKE", Call<&TOleAuto::CallMethod>},
      {"CALLMETHOD", Call<&TOleAuto::CallMethod>},
      {"GET", Call<&TOleAuto::GetProperty>},
      {"GETPROPERTY", Call<&TOleAuto::GetProperty>},
      {"SET", Call<&TOleAuto::SetProperty>},
      {"SETPROPERTY", Call<&TOleAuto::SetProperty>},
      {"OLEVALUE", Call<&TOleAuto::OleValue>},
      {"_OLEVALUE", Call<&TOleAuto::SetOleValue>},
      {"OLENEWENUMERATOR", Call<&TOleAuto::OleNewEnumerator>},
      {"[]", Call<&TOleAuto::Index>},
      {"HOBJ", Read<&TOleAuto::hObj>},
      {"CCLASSNAME", Read<&TOleAuto::cClassName>},
      {"POLEENUMERATOR", Read<&TOleAuto::pOleEnumerator>},
      {"_HOBJ", Assign<&TOleAuto::hObj>},
      {"_CCLASSNAME", Assign<&TOleAuto::cClassName>},
      {"_POLEENUMERATOR", Assign<&TOleAuto::pOleEnumerator>},
      {kPlus, ApplyOp<kPlus>},
      {kMinus, ApplyOp<kMinus>},
      {kTimes, ApplyOp<kTimes>},
      {kDivide, ApplyOp<kDivide>},
      {kModulo, ApplyOp<kModulo>},
      {kPower, ApplyOp<kPower>},
      {kEqual, ApplyOp<kEqual>},
      {kExactlyEqual, ApplyOp<kExactlyEqual>},
      {kNotEqual, ApplyOp<kNotEqual>},
      {kIncrement, ApplyOp<kIncrement>},
      {kDecrement, ApplyOp<kDecrement>},
  };
  return &table;
}

TOleAuto* AsOleAuto(const Value& v) noexcept {
  return v.IsObject() ? dynamic_cast<TOleAuto*>(v.Obj().get()) : nullptr;
}

// Gives three answers: nullopt when the value is no TOleAuto, a null pointer when it is one
// without an interface, and otherwise the pointer, with no reference added.
std::optional<com::IDispatch*> WrappedDispatch(const Value& v) noexcept {
  const TOleAuto* ole = AsOleAuto(v);
  if (ole == nullptr) return std::nullopt;
  return ole->Interface();
}

// Adds a reference for the new object, so the caller still has to release its own. A null pointer
// gives nil rather than an empty wrapper.
Value WrapDispatch(com::IDispatch* dispatch) {
  if (dispatch == nullptr) return Value();
  auto object = std::make_shared<TOleAuto>();
  Value number = PointerNumber(dispatch);
  OleAddRef(number);
  object->hObj = number;
  object->cClassName = Value::String(std::to_string(number.Int()));
  return Value::MakeObject(std::move(object));
}

Value NewOleAuto(std::span<Value> args) {
  Value object = Value::MakeObject(std::make_shared<TOleAuto>());
  // The answer is what NEW returns, which after a creation error is the handler's value and not
  // the object.
  return Send(object, "NEW", args);
}

Value NewOleAuto(std::initializer_list<Value> args) {
  // Elements of an initializer_list are const, while a send takes a span of mutable values; the
  // copy lives until the send returns.
  Array copy(args);
  return NewOleAuto(std::span<Value>(copy));
}

Value CreateObject(const Value& progid) { return NewOleAuto({progid}); }

Value GetActiveObject(const Value& progid) {
  Value object = Value::MakeObject(std::make_shared<TOleAuto>());
  return Send(object, "GETACTIVEOBJECT", {progid});
}

}  // namespace clientes

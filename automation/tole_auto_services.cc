// TOleAuto's own services (the class is declared in automation/tole_auto.h): binding to a running
// object, explicit calls by member name, the default value, the enumerator, the element index and
// the operators.
#include <optional>

#include "automation/argument_list.h"
#include "automation/ole_bridge.h"
#include "automation/ole_call.h"
#include "automation/pointer_number.h"
#include "automation/send_routine.h"
#include "automation/tole_auto.h"
#include "automation/value_operators.h"
#include "automation/var_ref.h"
#include "core/settings.h"
#include "errors/guarded.h"

namespace clientes {

namespace {

using com::VARIANT;

// "%", "=", "==" and "!=" share 1085, so only the Operation field of the error tells them apart.
// An operator not in the table gives 0.
int OperatorSubCode(std::string_view op) {
  static const std::pair<const char*, int> kCodes[] = {
      {"+", 1081},  {"-", 1082}, {"*", 1083}, {"/", 1084},  {"%", 1085},  {"++", 1086},
      {"--", 1087}, {"^", 1088}, {"=", 1085}, {"==", 1085}, {"!=", 1085},
  };
  for (const auto& [name, code] : kCodes) {
    if (op == name) return code;
  }
  return 0;
}

// The operator error: BASE, GenCode 1, "argument error", substitutable.
Value RaiseOperatorError(std::string_view op, Array operands) {
  return LaunchSubstitutableError({.SubSystem = Value::String("BASE"),
                                   .GenCode = Value::Integer(1),
                                   .SubCode = Value::Integer(OperatorSubCode(op)),
                                   .Operation = Value::String(std::string(op)),
                                   .Description = Value::String("argument error"),
                                   .Args = Value::MakeArray(std::move(operands))});
}

// A send to an object without an interface fails as a refused call does.
const DispatchReport kNoInterface{com::E_FAIL, {}};

}  // namespace

// Works on a new object as well as on one already bound. The old reference goes first, so a failed
// rebinding does not bring the former interface back.
Value TOleAuto::GetActiveObject(std::span<Value> args) {
  SendRoutine routine("GETACTIVEOBJECT");
  const Value x = Arg(args, 0);
  // Rebinding must not leak the interface held so far.
  if (PointerFromNumber(hObj) != nullptr) OleReleaseObject(hObj);
  if (x.IsString()) {
    hObj = GetOleObject(x);
    if (OleError() != 0) {
      // Reports only the first argument, whatever else was sent, where NEW reports its whole
      // argument list.
      return RaiseCreationError(std::span<const Value>(&x, 1), "TOLEAUTO:GETACTIVEOBJECT");
    }
    cClassName = x;
  } else {
    MessageBox(Value::Integer(0),
               Value::String("Invalid parameter type to constructor TOleAuto():GetActiveObject()!"),
               Value::String("OLE Interface"), Value::Integer(0));
    // With 0 the object stays usable but empty: Interface() gives null, later sends fail with
    // E_FAIL and the destructor has nothing to release. As 0 is not nil, a later NEW goes on as
    // "_NEW".
    hObj = Value::Integer(0);
  }
  return Self();
}

// Common path of the three explicit calls: args[0] names the member and the rest are its
// arguments. Unlike the fallback, it makes just the one kind of call given by 'flags' and never
// turns to the default value.
Value TOleAuto::CallMember(std::span<Value> args, uint16_t flags) {
  com::IDispatch* target = Interface();
  if (target == nullptr || args.empty() || !args[0].IsString()) return Value();
  // The member name counts as an argument: "_NAME" is always tried as an assignment.
  MemberName name(args[0].Str(), args.size());
  com::DISPID dispid = 0;
  bool assignment = false;
  if (com::FAILED(name.LookUpDispId(target, &dispid, &assignment))) return Value();
  std::span<Value> rest = args.subspan(1);
  ArgumentList list(rest);
  Value answer;
  if (flags == com::DISPATCH_PROPERTYPUT) {
    // The answer stays nil whether or not the put succeeds, so a caller has to look at OleError()
    // to tell the two apart.
    PutProperty(target, dispid, list, rest.empty() ? nullptr : &rest[0]);
  } else {
    VARIANT result{};
    if (com::SUCCEEDED(InvokeMember(target, dispid, flags, list.params(), &result))) {
      answer = TakeResult(result);
    }
  }
  list.WriteBackAndRelease();
  return answer;
}

// INVOKE and CALLMETHOD both land here, so the trace shows INVOKE for either; GET and SET cover
// their longer names in the same way.
Value TOleAuto::CallMethod(std::span<Value> args) {
  SendRoutine routine("INVOKE");
  return CallMember(args, com::DISPATCH_METHOD);
}

Value TOleAuto::GetProperty(std::span<Value> args) {
  SendRoutine routine("GET");
  return CallMember(args, com::DISPATCH_PROPERTYGET);
}

Value TOleAuto::SetProperty(std::span<Value> args) {
  SendRoutine routine("SET");
  return CallMember(args, com::DISPATCH_PROPERTYPUT);
}

Value TOleAuto::OleValue(std::span<Value> args) {
  SendRoutine routine("OLEVALUE");
  if (!args.empty()) return Value();
  com::IDispatch* target = Interface();
  if (target == nullptr) return RaiseDispatchError(cClassName, "OLEVALUE", args, kNoInterface);
  VARIANT result{};
  com::DISPPARAMS no_arguments{};
  if (com::SUCCEEDED(InvokeMember(target, com::DISPID_VALUE, com::DISPATCH_PROPERTYGET,
                                  &no_arguments, &result))) {
    return TakeResult(result);
  }
  // The report is taken straight after the refused call, before anything else can replace the last
  // code and texts.
  return RaiseDispatchError(cClassName, "OLEVALUE", args, DispatchReport::Current());
}

Value TOleAuto::SetOleValue(std::span<Value> args) {
  SendRoutine routine("_OLEVALUE");
  if (args.empty()) return Value();
  com::IDispatch* target = Interface();
  if (target == nullptr) return RaiseDispatchError(cClassName, "_OLEVALUE", args, kNoInterface);
  ArgumentList list(args);
  com::HRESULT hr = PutProperty(target, com::DISPID_VALUE, list, &args[0]);
  // Captured before the write-back and release below, so that nothing done there can change what
  // the error reports.
  DispatchReport report = com::FAILED(hr) ? DispatchReport::Current() : DispatchReport{};
  list.WriteBackAndRelease();
  if (com::SUCCEEDED(hr)) return ArgumentValue(args[0]);
  return RaiseDispatchError(cClassName, "_OLEVALUE", args, report);
}

Value TOleAuto::OleNewEnumerator(std::span<Value>) {
  com::ComPtr<com::IEnumVARIANT> enumerator;
  Value refused = NewEnumerator(&enumerator);
  // Detach passes the reference on to the number, so the smart pointer does not release it here.
  // Without an enumerator, the answer is nil or the error handler's value.
  return enumerator ? PointerNumber(enumerator.Detach()) : refused;
}

Value TOleAuto::NewEnumerator(com::ComPtr<com::IEnumVARIANT>* enumerator) {
  SendRoutine routine("OLENEWENUMERATOR");
  // Emptied first, so that every path that fails leaves the caller with null and not with an older
  // enumerator.
  enumerator->Reset();
  com::IDispatch* target = Interface();
  if (target == nullptr)
    return RaiseDispatchError(cClassName, "OLENEWENUMERATOR", {}, kNoInterface);
  VARIANT result{};
  com::DISPPARAMS no_arguments{};
  bool answered = false;
  // The property get comes before the method call here, the reverse of the order in the fallback
  // dispatch.
  for (uint16_t flags : {com::DISPATCH_PROPERTYGET, com::DISPATCH_METHOD}) {
    com::VariantClear(&result);
    if (com::SUCCEEDED(InvokeMember(target, com::DISPID_NEWENUM, flags, &no_arguments, &result))) {
      answered = true;
      break;
    }
  }
  if (!answered) {
    com::VariantClear(&result);
    return RaiseDispatchError(cClassName, "OLENEWENUMERATOR", {}, DispatchReport::Current());
  }
  com::IUnknown* unknown = nullptr;
  bool interface_type = true;
  // 'unknown' only borrows the pointer inside 'result'; the by-reference forms hold the address of
  // a pointer and need one more step to reach it.
  switch (result.vt) {
    case com::VT_UNKNOWN:
      unknown = result.punkVal;
      break;
    case com::VT_DISPATCH:
      unknown = result.pdispVal;
      break;
    case com::VT_BYREF | com::VT_UNKNOWN:
      unknown = *result.ppunkVal;
      break;
    case com::VT_BYREF | com::VT_DISPATCH:
      unknown = *result.ppdispVal;
      break;
    default:
      interface_type = false;
      break;
  }
  if (interface_type && unknown != nullptr) {
    // QueryInterface adds the caller's reference, so it must run before 'result' is cleared. Its
    // failure is only recorded for OleError(), not raised; the same goes for a null pointer or
    // another type, recorded as E_FAIL.
    SetOleError(unknown->QueryInterface(com::IID_IEnumVARIANT, enumerator->ReceiveVoid()));
  } else {
    SetOleError(com::E_FAIL);
  }
  com::VariantClear(&result);
  return Value();
}

Value TOleAuto::Index(std::span<Value> args) {
  SendRoutine routine("[]");
  Value self = Self();
  // A read passes its index on unchanged, so a negative one reaches ITEM as it is; only the
  // assignment form below counts from the end.
  if (args.size() < 2) return Send(self, "ITEM", args);
  Value index = args[0];
  if (index.IsNumber() && index.Dbl() < 0) {
    // A negative index counts from the end: -1 is the last element.
    Value count = Send(self, "COUNT");
    // With a COUNT of 5, index -1 becomes -1 + 5 + 1 = 5 and -5 becomes 1. If COUNT gives no
    // number, the negative index is sent as it is.
    if (count.IsNumber()) {
      index = index.Num().is_integer && count.Num().is_integer
                  ? Value::Integer(index.Int() + count.Int() + 1)
                  : Value::Float(index.Dbl() + count.Dbl() + 1, DecimalsSetting());
    }
  }
  Array pair{index, args[1]};
  // A flag is needed because nil can also be a proper answer of _ITEM.
  bool refused = false;
  Value answer = Guarded([&] { return Send(self, "_ITEM", std::span<Value>(pair)); },
                         [&](const ErrorRef&) {
                           refused = true;
                           return Value();
                         });
  if (!refused) return answer;
  // Built afresh because the first send had mutable access to 'pair' and may have changed its
  // elements.
  Array again{index, args[1]};
  return Send(self, "SETITEM", std::span<Value>(again));
}

// Runs the whole computation under one guard, so an error raised while reading the default value,
// computing or assigning ends as the same operator error, with the original one dropped.
Value TOleAuto::Operator(std::string_view op, std::span<Value> args) {
  SendRoutine routine(op);
  Value self = Self();
  const Value operand = Arg(args, 0);
  const bool step = op == "++" || op == "--";
  bool failed = false;
  Value answer = Guarded(
      [&] {
        Value current = OleValue({});
        std::optional<Value> computed =
            step ? ApplyOperator(op == "++" ? "+" : "-", current, Value::Integer(1))
                 : ApplyOperator(op, current, operand);
        // An empty optional means that the operator gave no value for these operands; it raises
        // nothing itself, so the flag is set by hand.
        if (!computed) {
          failed = true;
          return Value();
        }
        if (!step) return *computed;
        // For "++" on a default value of 7, 'computed' is 8; it is assigned here and the object
        // itself is answered, not the 8. A refused assignment raises, which leads to the handler
        // below.
        SetOleValue(std::span<Value>(&*computed, 1));
        return self;
      },
      [&](const ErrorRef&) {
        failed = true;
        return Value();
      });
  if (!failed) return answer;
  // The step operators take no operand, so their error lists the object alone.
  return RaiseOperatorError(op, step ? Array{self} : Array{self, operand});
}

}  // namespace clientes

// TOleAuto: a program object that wraps one automation (IDispatch) interface, so that the
// program sends it messages by name like any of its own objects.
//
// The class answers its own messages (the constructors NEW and GETACTIVEOBJECT, the
// explicit calls INVOKE/CALLMETHOD, GET/GETPROPERTY, SET/SETPROPERTY, the default value
// OLEVALUE/_OLEVALUE, OLENEWENUMERATOR, "[]", the operators, and its instance variables).
// Every other message reaches TOleAuto_OnError, which looks the name up on the interface
// and calls it: for an assignment ("_NAME" with arguments) a property put; then a method
// call; then a property get; then, for a plain send with arguments, a property put. When
// the name is unknown or every attempt is refused, the object's default value is tried
// once as the target of a second pass; after that the dispatch error is raised
// (SubSystem cClassName, GenCode 1001, SubCode the low 16 bits of the result code,
// substitutable: the handler's value is the send's result).
//
// Ownership: the object owns one reference to the interface whose pointer hObj holds (as a
// number) and releases it when destroyed. Each send runs as the routine
// "TOLEAUTO:" + message name of the trace. Arguments are passed by value, or by reference
// for a ByRef(variable) argument (automation/var_ref.h).
#ifndef CLIENTES_AUTOMATION_TOLE_AUTO_H_
#define CLIENTES_AUTOMATION_TOLE_AUTO_H_

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "core/object.h"
#include "core/value.h"
#include "platform/com/com_ptr.h"
#include "platform/com/interfaces.h"

namespace clientes {

class TOleAuto : public Object {
 public:
  TOleAuto() = default;
  // TOleAuto_Release: releases the interface unless hObj is nil or 0.
  ~TOleAuto() override;
  TOleAuto(const TOleAuto&) = delete;
  TOleAuto& operator=(const TOleAuto&) = delete;

  std::string ClassName() const override { return "TOLEAUTO"; }

  // Instance variables, public, initially nil.
  Value hObj;            // the interface pointer as a number; the object owns one reference
  Value cClassName;      // the name in error reports ("adodb.recordset", "adodb.recordset:FIELDS")
  Value pOleEnumerator;  // the IEnumVARIANT pointer (a number) while iterated

  // The wrapped interface (no reference added); nullptr when hObj is nil or 0.
  com::IDispatch* Interface() const noexcept;

  // NEW(x [, name]): from a ProgID or CLSID text, or an interface pointer number (which gets
  // a reference of its own). Returns the object, or the handler's value after the creation
  // error. Sent to an object that already wraps an interface, it goes on as "_NEW".
  Value New(std::span<Value> args);

  // GETACTIVEOBJECT(x): binds to the running instance of a ProgID or CLSID text.
  Value GetActiveObject(std::span<Value> args);

  // INVOKE/GET/SET(member name, arguments...): method call, property get or property put of
  // the member. They raise nothing: on failure the result is nil and OleError() tells why.
  Value CallMethod(std::span<Value> args);
  Value GetProperty(std::span<Value> args);
  Value SetProperty(std::span<Value> args);

  // OLEVALUE(): the default value; _OLEVALUE(a1, ...): assigns it and answers a1. Both raise
  // the dispatch error on failure and do nothing (nil) when called with the wrong arity.
  Value OleValue(std::span<Value> args);
  Value SetOleValue(std::span<Value> args);

  // OLENEWENUMERATOR(): the object's IEnumVARIANT as a pointer number that the caller owns
  // one reference on (release it with OleReleaseObject), or nil.
  Value OleNewEnumerator(std::span<Value> args);
  // The same for C++ callers: the enumerator (with its reference) in *enumerator, null when
  // none was obtained. Returns nil, or the handler's answer to the dispatch error when the
  // object refused DISPID_NEWENUM.
  Value NewEnumerator(com::ComPtr<com::IEnumVARIANT>* enumerator);

  // "[]"(index): sends ITEM(index). "[]"(index, value): a negative index counts from the end
  // (index + COUNT() + 1); sends _ITEM(index, value), or SETITEM(index, value) when that
  // raises an error.
  Value Index(std::span<Value> args);

  // The operators "+", "-", "*", "/", "%", "^", "=", "==", "!=" applied to OleValue() and
  // the operand; "++" and "--" assign OleValue() +/- 1 through _OLEVALUE and answer the
  // object. Any failure becomes the operator error (BASE, GenCode 1, substitutable).
  Value Operator(std::string_view op, std::span<Value> args);

 protected:
  const MethodTable* Methods() const override;
  // TOleAuto_OnError: the fallback dispatch.
  Value OnUnknownMessage(const std::string& upper_name, std::span<Value> args) override;

 private:
  Value Self() { return Value::MakeObject(shared_from_this()); }
  Value CallMember(std::span<Value> args, uint16_t flags);
};

// The TOleAuto a value holds (or of a class derived from it), or nullptr.
TOleAuto* AsOleAuto(const Value& v) noexcept;

// TOleAuto():New(args...): a new object constructed from the arguments.
Value NewOleAuto(std::span<Value> args);
Value NewOleAuto(std::initializer_list<Value> args);

// CreateObject(ProgID): TOleAuto():New(ProgID).
Value CreateObject(const Value& progid);

// GetActiveObject(ProgID): TOleAuto():GetActiveObject(ProgID).
Value GetActiveObject(const Value& progid);

}  // namespace clientes

#endif  // CLIENTES_AUTOMATION_TOLE_AUTO_H_

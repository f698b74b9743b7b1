/*
 * Wraps a variable as an object value and finds it again by dynamic cast, which gives nullptr for
 * objects of other classes.
 */
#include "automation/var_ref.h"

#include <memory>

namespace clientes {

Value ByRef(Value& variable) { return Value::MakeObject(std::make_shared<VarRef>(variable)); }

VarRef* AsVarRef(const Value& v) noexcept {
  return v.IsObject() ? dynamic_cast<VarRef*>(v.Obj().get()) : nullptr;
}

const Value& ArgumentValue(const Value& arg) noexcept {
  VarRef* ref = AsVarRef(arg);
  return ref ? ref->variable() : arg;
}

}  // namespace clientes

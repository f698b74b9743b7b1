// A reference to a program variable, for passing an argument by reference.
//
// An automation call given ByRef(variable) passes the variable's value by reference: the
// callee may change it, and after the call the variable receives the new value. The
// reference points at the caller's variable and holds nothing of its own, so the variable
// must outlive every send the reference is passed to; keep a reference value only for the
// duration of those sends.
#ifndef CLIENTES_AUTOMATION_VAR_REF_H_
#define CLIENTES_AUTOMATION_VAR_REF_H_

#include <string>

#include "core/object.h"
#include "core/value.h"

namespace clientes {

class VarRef : public Object {
 public:
  explicit VarRef(Value& variable) noexcept : variable_(&variable) {}
  std::string ClassName() const override { return "VARREF"; }
  Value& variable() const noexcept { return *variable_; }

 private:
  Value* variable_;
};

// A reference to 'variable' to pass as an argument.
Value ByRef(Value& variable);

// The reference a value holds, or nullptr when it holds anything else.
VarRef* AsVarRef(const Value& v) noexcept;

// The value an argument stands for: a reference's variable, any other value itself.
const Value& ArgumentValue(const Value& arg) noexcept;

}  // namespace clientes

#endif  // CLIENTES_AUTOMATION_VAR_REF_H_

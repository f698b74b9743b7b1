// The steps every automation call of TOleAuto shares: the name lookup, the property put,
// and the dispatch error.
#ifndef CLIENTES_AUTOMATION_OLE_CALL_H_
#define CLIENTES_AUTOMATION_OLE_CALL_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "automation/argument_list.h"
#include "automation/bstr_text.h"
#include "core/value.h"
#include "errors/error_object.h"
#include "platform/com/interfaces.h"

namespace clientes {

// LookUpDispId for one send: the member name and the number of the send's arguments. The
// BSTRs of the name are made once, when first needed, and serve every lookup of the send.
class MemberName {
 public:
  // 'name' must outlive the object.
  MemberName(std::string_view name, size_t argument_count) noexcept
      : name_(name), argument_count_(argument_count) {}

  // "_NAME" with at least one argument is first looked up without its underscore with
  // LCID 0x0800, and counts as an assignment when found; otherwise, or when not found, the
  // name as sent with LCID 0. Each lookup sets the last result code.
  com::HRESULT LookUpDispId(com::IDispatch* target, com::DISPID* dispid, bool* assignment) noexcept;

 private:
  std::string_view name_;
  size_t argument_count_;
  ScopedBstr bare_;  // without the underscore
  ScopedBstr as_sent_;
  bool bare_made_ = false;
  bool as_sent_made_ = false;
};

// PutProperty: names the last argument DISPID_PROPERTYPUT; when 'first' (the send's first
// value argument) is an object, an array or a reference, tries DISPATCH_PROPERTYPUTREF
// first; then DISPATCH_PROPERTYPUT. The list is left without the named argument.
com::HRESULT PutProperty(com::IDispatch* target, com::DISPID dispid, ArgumentList& list,
                         const Value* first) noexcept;

// What the dispatch error reports: a result code and, for DISP_E_EXCEPTION, the server's
// description.
struct DispatchReport {
  int32_t code = 0;
  std::string exception_description;
  // The last result code and exception information as they stand.
  static DispatchReport Current();
};

// Raises the dispatch error of the object named 'class_name' (its cClassName) for the
// message 'operation' and its arguments; returns the handler's substitute value. Raised
// while the program is ending, it ends the program as unrecoverable (9000), as every
// run-time raise does.
Value RaiseDispatchError(const Value& class_name, std::string_view operation,
                         std::span<const Value> args, const DispatchReport& report);

// Makes an error object from 'fields' (Severity 2, substitution allowed, neither retry nor
// default) and launches it with Throw; returns the handler's value.
Value LaunchSubstitutableError(const ErrorNewArgs& fields);

// The creation error of a constructor ('operation' "TOLEAUTO:NEW" or
// "TOLEAUTO:GETACTIVEOBJECT") from the last result code: SubSystem "TOleAuto", GenCode
// 1001, SubCode -1, Description the code's name; for DISP_E_EXCEPTION the server's source
// and description. Launched with Throw; returns the handler's value.
Value RaiseCreationError(std::span<const Value> constructor_args, std::string_view operation);

// The error of NEW given neither text nor a number: as the creation error, with GenCode 0
// and the description "Invalid argument to contrustor!".
Value RaiseInvalidConstructorArgument(std::span<const Value> constructor_args);

// The program value of a result VARIANT, which is cleared afterwards.
Value TakeResult(com::VARIANT& result);

}  // namespace clientes

#endif  // CLIENTES_AUTOMATION_OLE_CALL_H_

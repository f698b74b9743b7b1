/*
 * Carries an automation send from member name to program value or error. A name becomes a dispatch
 * id, a put goes out by reference or by value, and a result VARIANT becomes a Value. Failures are
 * read from the bridge's last result code and exception information, which later COM calls
 * overwrite, so a DispatchReport has to be captured before any further call. Dispatch and creation
 * errors meet in LaunchSubstitutableError, which turns to the run-time raise when no error object
 * can be had.
 */
#include "automation/ole_call.h"

#include "automation/ole_bridge.h"
#include "automation/var_ref.h"
#include "automation/variant_conversion.h"
#include "core/raise.h"
#include "errors/error_object.h"
#include "errors/launch.h"

namespace clientes {

namespace {
constexpr com::LCID kAssignmentLcid = com::LOCALE_SYSTEM_DEFAULT;
constexpr com::LCID kPlainLcid = 0;
constexpr const char* kCreationSubsystem = "TOleAuto";

Value LaunchCreationError(std::span<const Value> args, std::string_view operation, int gen_code,
                          const Value& description, const Value& subsystem) {
  return LaunchSubstitutableError({.SubSystem = subsystem,
                                   .GenCode = Value::Integer(gen_code),
                                   .SubCode = Value::Integer(-1),
                                   .Operation = Value::String(std::string(operation)),
                                   .Description = description,
                                   .Args = Value::MakeArray(Array(args.begin(), args.end()))});
}

// Raises through the run-time raising family, which makes no error object while the program
// is ending or while another one is being made, and ends the program for either.
Value RaiseWithoutErrorObject(const ErrorNewArgs& fields) {
  // Just the three texts cross over; GenCode, SubCode and Args have no place in this raise.
  RuntimeError e;
  e.subsystem = TextOf(fields.SubSystem);
  e.operation = TextOf(fields.Operation);
  e.description = TextOf(fields.Description);
  return RaiseSubstitutable(std::move(e));
}
}  // namespace

Value LaunchSubstitutableError(const ErrorNewArgs& fields) {
  ErrorRef error = ErrorNewAtCurrentLine(fields);
  if (!error) return RaiseWithoutErrorObject(fields);
  error->SetPermissions(kCanSubstitute);
  return Throw(Value::MakeObject(std::move(error)));
}

com::HRESULT MemberName::LookUpDispId(com::IDispatch* target, com::DISPID* dispid,
                                      bool* assignment) noexcept {
  *assignment = false;
  // A lone "_" would leave an empty name, and a send without arguments has no value to assign, so
  // both go straight to the name as sent.
  if (name_.size() >= 2 && name_[0] == '_' && argument_count_ >= 1) {
    if (!bare_made_) {
      bare_.Reset(name_.substr(1));
      bare_made_ = true;
    }
    if (com::SUCCEEDED(LookUpName(target, bare_.get(), kAssignmentLcid, dispid))) {
      *assignment = true;
      // LookUpName has just stored its HRESULT there, so the caller gets the exact success code.
      return OleError();
    }
  }
  // Also reached when the bare name was not found; this lookup's result then replaces that failure
  // as the last result code.
  if (!as_sent_made_) {
    as_sent_.Reset(name_);
    as_sent_made_ = true;
  }
  return LookUpName(target, as_sent_.get(), kPlainLcid, dispid);
}

com::HRESULT PutProperty(com::IDispatch* target, com::DISPID dispid, ArgumentList& list,
                         const Value* first) noexcept {
  list.NameLastForPut();
  com::HRESULT hr = com::E_FAIL;
  // Plain values skip the by-reference attempt. For an object or array a failed PUTREF is followed
  // by a PUT, and the PUT's HRESULT is the one returned and left as the last result code.
  bool by_reference = first != nullptr && (first->IsObject() || first->IsArray());
  if (by_reference) {
    hr = InvokeMember(target, dispid, com::DISPATCH_PROPERTYPUTREF, list.params(), nullptr);
  }
  if (!by_reference || com::FAILED(hr)) {
    hr = InvokeMember(target, dispid, com::DISPATCH_PROPERTYPUT, list.params(), nullptr);
  }
  // Undone on success and failure alike, so the caller can use the same list again for an ordinary
  // call.
  list.UnnameLast();
  return hr;
}

DispatchReport DispatchReport::Current() {
  DispatchReport report;
  report.code = OleError();
  if (report.code == com::DISP_E_EXCEPTION) {
    // Kept as a string of its own, because the bridge frees the BSTR before its next Invoke.
    report.exception_description = BstrToString(LastExceptionInfo().bstrDescription);
  }
  return report;
}

Value RaiseDispatchError(const Value& class_name, std::string_view operation,
                         std::span<const Value> args, const DispatchReport& report) {
  // Keeps the low 16 bits of the HRESULT: DISP_E_UNKNOWNNAME, 0x80020006, is reported as 6.
  const auto sub_code = static_cast<int64_t>(static_cast<uint32_t>(report.code) & 0xFFFFu);
  // The values the message worked on: a reference stands for its variable, which may not
  // outlive the error object.
  Array reported;
  reported.reserve(args.size());
  for (const Value& arg : args) reported.push_back(ArgumentValue(arg));
  std::string description = report.code == com::DISP_E_EXCEPTION
                                ? report.exception_description
                                : std::string(ResultCodeText(report.code));
  const ErrorNewArgs fields{
      .SubSystem = Value::String(class_name.IsString() ? class_name.Str() : ""),
      .GenCode = Value::Integer(1001),
      .SubCode = Value::Integer(sub_code),
      .Operation = Value::String(std::string(operation)),
      .Description = Value::String(std::move(description)),
      .Args = Value::MakeArray(std::move(reported))};
  // The dispatch error is a run-time raise: while the program is ending it is unrecoverable.
  // (The constructors' and operators' errors go by Throw, which then answers nothing.)
  if (QuitRequested()) return RaiseWithoutErrorObject(fields);
  return LaunchSubstitutableError(fields);
}

Value RaiseCreationError(std::span<const Value> constructor_args, std::string_view operation) {
  if (OleError() == com::DISP_E_EXCEPTION) {
    return LaunchCreationError(constructor_args, operation, 1001, OleExceptionDescription(),
                               OleExceptionSource());
  }
  return LaunchCreationError(constructor_args, operation, 1001, Value::String(Ole2TxtError()),
                             Value::String(kCreationSubsystem));
}

Value RaiseInvalidConstructorArgument(std::span<const Value> constructor_args) {
  return LaunchCreationError(constructor_args, "TOLEAUTO:NEW", 0,
                             Value::String("Invalid argument to contrustor!"),
                             Value::String(kCreationSubsystem));
}

Value TakeResult(com::VARIANT& result) {
  // Converted before clearing, since VariantClear frees the string or releases the interface the
  // VARIANT holds.
  Value value = VariantToValue(result);
  com::VariantClear(&result);
  return value;
}

}  // namespace clientes

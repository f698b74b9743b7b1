// The error object: class ERROR, what every run-time failure is described by on its way to
// the current error handler.
//
// Every field is a public Value, so C++ callers read and assign them directly and any code
// holding the object may change them through messages: a field is read by its name
// (DESCRIPTION) and assigned by the underscore form (_DESCRIPTION, one argument, answering
// the value assigned). A handler may assign anything to any field, so readers must not
// assume a field still holds the kind it started with: the typed readers below (FlagOf,
// NumberOf, TextOf) fall back to a plain default for a value of another kind.
//
// Error objects are shared (ErrorRef); one lives until the launch that carries it returns,
// or longer when a handler keeps it.
#ifndef CLIENTES_ERRORS_ERROR_OBJECT_H_
#define CLIENTES_ERRORS_ERROR_OBJECT_H_

#include <cstdint>
#include <memory>
#include <source_location>
#include <span>
#include <string>
#include <string_view>

#include "core/object.h"
#include "core/value.h"

namespace clientes {

class ErrorObject : public Object {
 public:
  // Fields in declaration order, with their start values.
  Value Args;                                // array or nil: the operands the operation worked on
  Value CanDefault = Value::Logical(false);  // the handler may answer false (go on without result)
  Value CanRetry = Value::Logical(false);    // the handler may answer true (attempt again)
  Value CanSubstitute = Value::Logical(false);  // the handler's result becomes the result
  Value Cargo;                                  // free for handlers
  Value Description = Value::String("");
  Value FileName = Value::String("");
  Value GenCode = Value::Integer(0);
  Value Operation = Value::String("");
  Value OsCode = Value::Integer(0);
  Value Severity = Value::Integer(2);  // 2 error; 1 or less a warning
  Value SubCode = Value::Integer(0);
  Value SubSystem = Value::String("");
  Value Tries = Value::Integer(0);  // times a handler answered retry for this object
  Value ProcName;                   // string or nil
  Value ProcLine;                   // number or nil
  Value ModuleName = Value::String("");
  Value aaStack = Value::MakeArray();  // {module, name, line} per routine, innermost first

  std::string ClassName() const override { return "ERROR"; }

  // The three permission flags as one set of bits (kCanRetry, kCanSubstitute, kCanDefault of
  // core/raise.h); a flag that does not hold true counts as off.
  unsigned Permissions() const noexcept;
  void SetPermissions(unsigned bits);

 protected:
  // Field readers and setters, and NEW, which answers the object itself.
  const MethodTable* Methods() const override;
};

using ErrorRef = std::shared_ptr<ErrorObject>;

// One field of the class: its name as declared ("CanRetry") and its member.
struct ErrorField {
  std::string_view name;
  Value ErrorObject::*member;
};
// Every field in declaration order (the error log lists them this way).
std::span<const ErrorField> ErrorFields() noexcept;

// Typed reads of a field that may hold any kind: true only for a logical true; the number
// truncated towards zero, or 'fallback' for a value that is not a number; the string, or
// 'fallback' for a value that is not a string.
bool FlagOf(const Value& field) noexcept;
int64_t NumberOf(const Value& field, int64_t fallback = 0) noexcept;
std::string TextOf(const Value& field, std::string_view fallback = "");

// The error object a value holds, or nullptr when it holds anything else.
ErrorRef AsError(const Value& v) noexcept;

// What ErrorNew stores; a field left nil keeps its start value or default.
// Meant for designated initializers: ErrorNew({.GenCode = Value::Integer(5)}).
struct ErrorNewArgs {
  Value SubSystem{}, GenCode{}, SubCode{}, Operation{}, Description{}, Args{}, ModuleName{},
      ProcName{}, ProcLine{};
};

// Makes a new error object. Every given, non-nil argument is stored in the field of that
// name. ModuleName, ProcName and ProcLine default to those of the calling routine (level 0
// of the trace; its current line moves to the call site first); aaStack receives the trace
// from that routine outward. While one ErrorNew is in progress, a nested call returns
// nullptr (the raising family treats that as unrecoverable).
ErrorRef ErrorNew(const ErrorNewArgs& given = {},
                  std::source_location at = std::source_location::current());
// As ErrorNew, taking the calling routine's current line as it stands: for raisers that have
// already moved it to the failing call.
ErrorRef ErrorNewAtCurrentLine(const ErrorNewArgs& given = {});

// Marks an ErrorNew in progress for its lifetime. ErrorNew holds one while it builds the
// object; code that must keep error objects from being made meanwhile may hold one too.
class ErrorNewInProgress {
 public:
  ErrorNewInProgress() noexcept;
  ~ErrorNewInProgress();
  ErrorNewInProgress(const ErrorNewInProgress&) = delete;
  ErrorNewInProgress& operator=(const ErrorNewInProgress&) = delete;
  static bool Active() noexcept;

 private:
  bool outer_;
};

// The text of a generic code: "Zero divisor" for 5, "" for codes without a text (9, 10, 19,
// 26 to 29, 42 to 45) and for codes outside 0 to 51.
std::string_view GenericErrorText(int64_t gen_code) noexcept;

// The text of the error's Args as reports show it: "" when Args is not an array; otherwise
// per element " [", its position right-aligned in two characters, "] = Type: ", its kind
// letter and, unless it is nil, " Val: " and CStr of it.
std::string Arguments(const ErrorObject& error);

}  // namespace clientes

#endif  // CLIENTES_ERRORS_ERROR_OBJECT_H_

/*
 * Builds error objects and answers the messages sent to them. One table pairs each field name with
 * a member pointer, and both the method table and the field list come from it, so a new row adds a
 * reader, a setter and a listed field at once. Creation runs under a flag in the process-wide
 * error state: it first copies the call trace into the object, then lays the caller's arguments
 * over those defaults. The typed readers check a value's kind before they take its content, since
 * a handler may have stored anything.
 */
#include "errors/error_object.h"

#include <array>
#include <utility>

#include "core/raise.h"
#include "core/trace.h"
#include "core/value_text.h"
#include "errors/error_state.h"

namespace clientes {

namespace {

// ErrorFields hands these rows out as they stand, so their order must follow the declarations in
// the class.
constexpr ErrorField kFields[] = {
    {"Args", &ErrorObject::Args},
    {"CanDefault", &ErrorObject::CanDefault},
    {"CanRetry", &ErrorObject::CanRetry},
    {"CanSubstitute", &ErrorObject::CanSubstitute},
    {"Cargo", &ErrorObject::Cargo},
    {"Description", &ErrorObject::Description},
    {"FileName", &ErrorObject::FileName},
    {"GenCode", &ErrorObject::GenCode},
    {"Operation", &ErrorObject::Operation},
    {"OsCode", &ErrorObject::OsCode},
    {"Severity", &ErrorObject::Severity},
    {"SubCode", &ErrorObject::SubCode},
    {"SubSystem", &ErrorObject::SubSystem},
    {"Tries", &ErrorObject::Tries},
    {"ProcName", &ErrorObject::ProcName},
    {"ProcLine", &ErrorObject::ProcLine},
    {"ModuleName", &ErrorObject::ModuleName},
    {"aaStack", &ErrorObject::aaStack},
};

// Instantiated once per row, so the field is fixed at compile time. The cast is unchecked and
// holds because these functions are entered only in ErrorObject's own method table.
template <size_t I>
Value ReadField(Object& self, std::span<Value>) {
  return static_cast<ErrorObject&>(self).*kFields[I].member;
}

template <size_t I>
Value AssignField(Object& self, std::span<Value> args) {
  Value v = Arg(args, 0);
  static_cast<ErrorObject&>(self).*kFields[I].member = v;
  return v;
}

// shared_from_this needs an object that a shared_ptr already owns, as make_shared in
// ErrorNewAtCurrentLine provides; on a stack object it would throw.
Value AnswerSelf(Object& self, std::span<Value>) {
  return Value::MakeObject(self.shared_from_this());
}

template <size_t... I>
MethodTable BuildMethods(std::index_sequence<I...>) {
  // The first two pack expansions each give one entry per row: CanRetry is read as CANRETRY and
  // assigned as _CANRETRY.
  return MethodTable{{UpperName(kFields[I].name), &ReadField<I>}...,
                     {"_" + UpperName(kFields[I].name), &AssignField<I>}...,
                     {"NEW", &AnswerSelf}};
}

// Generic texts by code, 0 to 51; "" where a code has none.
constexpr std::array<std::string_view, 52> kGenericTexts = {
    "Unknown error",
    "Argument error",
    "Bound error",
    "String overflow",
    "Numeric overflow",
    "Zero divisor",
    "Numeric error",
    "Syntax error",
    "Operation too complex",
    "",
    "",
    "Memory low",
    "Undefined function",
    "No exported method",
    "Variable does not exist",
    "Alias does not exist",
    "No exported variable",
    "Illegal characters in alias",
    "Alias already in use",
    "",
    "Create error",
    "Open error",
    "Close error",
    "Read error",
    "Write error",
    "Print error",
    "",
    "",
    "",
    "",
    "Operation not supported",
    "Limit exceeded",
    "Corruption detected",
    "Data type error",
    "Data width error",
    "Workarea not in use",
    "Workarea not indexed",
    "Exclusive required",
    "Lock required",
    "Write not allowed",
    "Append lock failed",
    "Lock Failure",
    "",
    "",
    "",
    "",
    "array access",
    "array assign",
    "array dimension",
    "not an array",
    "conditional",
    "Invalid self",
};

// An empty string or a zero is not nil, so it does replace the default.
void StoreGiven(Value& field, const Value& given) {
  if (!given.IsNil()) field = given;
}

}  // namespace

unsigned ErrorObject::Permissions() const noexcept {
  return (FlagOf(CanRetry) ? kCanRetry : 0u) | (FlagOf(CanSubstitute) ? kCanSubstitute : 0u) |
         (FlagOf(CanDefault) ? kCanDefault : 0u);
}

// Overwrites all three flags: a bit missing from the set turns its flag off, and other bits are
// ignored.
void ErrorObject::SetPermissions(unsigned bits) {
  CanRetry = Value::Logical((bits & kCanRetry) != 0);
  CanSubstitute = Value::Logical((bits & kCanSubstitute) != 0);
  CanDefault = Value::Logical((bits & kCanDefault) != 0);
}

const MethodTable* ErrorObject::Methods() const {
  static const MethodTable table = BuildMethods(std::make_index_sequence<std::size(kFields)>());
  return &table;
}

std::span<const ErrorField> ErrorFields() noexcept { return kFields; }

bool FlagOf(const Value& field) noexcept { return field.IsLogical() && field.Bool(); }

int64_t NumberOf(const Value& field, int64_t fallback) noexcept {
  return field.IsNumber() ? field.Int() : fallback;
}

std::string TextOf(const Value& field, std::string_view fallback) {
  return field.IsString() ? field.Str() : std::string(fallback);
}

ErrorRef AsError(const Value& v) noexcept {
  return v.IsObject() ? std::dynamic_pointer_cast<ErrorObject>(v.Obj()) : nullptr;
}

// Saving the earlier flag lets guards nest: an inner one that ends while the outer still lives
// puts back true, not false.
ErrorNewInProgress::ErrorNewInProgress() noexcept : outer_(TheErrorState().error_new_active) {
  TheErrorState().error_new_active = true;
}
ErrorNewInProgress::~ErrorNewInProgress() { TheErrorState().error_new_active = outer_; }
bool ErrorNewInProgress::Active() noexcept { return TheErrorState().error_new_active; }

ErrorRef ErrorNew(const ErrorNewArgs& given, std::source_location at) {
  // Must come first, because the trace and ProcLine(0) are read in the call below.
  TraceHere(at);
  return ErrorNewAtCurrentLine(given);
}

ErrorRef ErrorNewAtCurrentLine(const ErrorNewArgs& given) {
  // Tested before the guard is made, since the guard sets the very flag read here.
  if (ErrorNewInProgress::Active()) return nullptr;
  ErrorNewInProgress in_progress;
  auto error = std::make_shared<ErrorObject>();

  std::vector<TraceFrame> frames = TraceFrames();
  Array stack;
  stack.reserve(frames.size());
  // The frames come outermost first, so walking them backwards puts the innermost at the front: A,
  // B, C are stored as C, B, A.
  for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
    stack.push_back(Value::MakeArray(Array{Value::String(ModuleOf(it->module)),
                                           Value::String(it->name), Value::Integer(it->line)}));
  }
  error->aaStack = Value::MakeArray(std::move(stack));
  error->ModuleName = Value::String(ProcFile(0));
  error->ProcName = Value::String(ProcName(0));
  error->ProcLine = Value::Integer(ProcLine(0));

  // The given values are stored after the trace defaults, so that a given ModuleName, ProcName or
  // ProcLine wins over them.
  StoreGiven(error->SubSystem, given.SubSystem);
  StoreGiven(error->GenCode, given.GenCode);
  StoreGiven(error->SubCode, given.SubCode);
  StoreGiven(error->Operation, given.Operation);
  StoreGiven(error->Description, given.Description);
  StoreGiven(error->Args, given.Args);
  StoreGiven(error->ModuleName, given.ModuleName);
  StoreGiven(error->ProcName, given.ProcName);
  StoreGiven(error->ProcLine, given.ProcLine);
  return error;
}

std::string_view GenericErrorText(int64_t gen_code) noexcept {
  // The range is tested while the code is still signed, as -1 cast to size_t would be huge. 51
  // gives the last text, 52 gives "".
  if (gen_code < 0 || gen_code >= static_cast<int64_t>(kGenericTexts.size())) return "";
  return kGenericTexts[static_cast<size_t>(gen_code)];
}

std::string Arguments(const ErrorObject& error) {
  if (!error.Args.IsArray()) return "";
  std::string text;
  int position = 0;
  for (const Value& element : *error.Args.Arr()) {
    std::string number = std::to_string(++position);
    // Pads "1" to " 1" and leaves "10" or "100" alone; the size test also keeps the unsigned
    // subtraction from wrapping.
    if (number.size() < 2) number.insert(0, 2 - number.size(), ' ');
    text += " [" + number + "] = Type: ";
    text += element.Type();
    if (!element.IsNil()) text += " Val: " + CStr(element);
  }
  return text;
}

}  // namespace clientes

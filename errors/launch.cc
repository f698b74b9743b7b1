/*
 * Takes an error from the failing operation to the handler and brings the answer back. Run-time
 * raises arrive through the two installed launcher functions, become error objects in
 * MakeRaisedError and then follow the same path as objects launched directly, through LaunchError
 * or LaunchErrorSubst. Both let CallHandler do the call and then judge the answer by the flags on
 * the object. The handler, depth, exit code and end request live in one shared ErrorState, so
 * nested launches see each other's changes.
 */
#include "errors/launch.h"

#include <limits>
#include <utility>

#include "core/settings.h"
#include "core/trace.h"
#include "errors/error_state.h"
#include "errors/guarded.h"
#include "errors/internal_error.h"

namespace clientes {

namespace {

// Keeps the launch depth right however the handler call ends: normally, by ProgramEnd from a
// nested launch, or by SequenceBreak.
class LaunchDepthScope {
 public:
  LaunchDepthScope() noexcept { ++TheErrorState().depth; }
  ~LaunchDepthScope() { --TheErrorState().depth; }
  LaunchDepthScope(const LaunchDepthScope&) = delete;
  LaunchDepthScope& operator=(const LaunchDepthScope&) = delete;
};

// The steps both protocols share: hands the error to the handler (or to the guarded region)
// and returns the handler's result. Returns false, without calling the handler, when an end
// request is pending.
bool CallHandler(const ErrorRef& error, Value& result) {
  if (TheErrorState().quit) return false;
  // A guarded region stands in for the handler, so it cannot lack one; the loop limit
  // still holds inside it.
  if (!InGuardedRegion() && !TheErrorState().handler.IsCallback()) InternalError(9002);
  // With a limit of 8, the eighth nested launch comes in at depth 7 and passes, while a ninth
  // finds depth 8 and ends the process.
  if (TheErrorState().depth >= ErrorLoopSetting()) InternalError(9003);
  if (InGuardedRegion()) throw SequenceBreak{Value::MakeObject(error)};
  {
    LaunchDepthScope in_handler;
    TheErrorState().last_os_code = NumberOf(error->OsCode);
    Value argument = Value::MakeObject(error);
    // Called directly rather than through Eval: the running routine's line must stay at
    // the failing call, where the reports show it.
    result = TheErrorState().handler.Block()->Call(std::span<Value>(&argument, 1));
  }
  // The end was not pending on entry, so it was requested during this call. Throwing keeps the
  // failed operation from resuming with the handler's result.
  if (TheErrorState().quit) throw ProgramEnd{};
  return true;
}

ErrorRef MakeRaisedError(const RuntimeError& raised) {
  // Settled first, since both unrecoverable reports below quote it.
  std::string description =
      raised.description ? *raised.description : std::string(GenericErrorText(raised.gen_code));
  if (TheErrorState().quit) {
    InternalError(9000, "Error object cannot be made while the program is ending: %s '%s'",
                  raised.operation, description);
  }
  ErrorRef error = ErrorNewAtCurrentLine();
  // A null object means that another is already under construction, and a second cannot be started
  // meanwhile.
  if (!error) {
    InternalError(9000, "Error object cannot be made while another is being made: %s '%s'",
                  raised.operation, description);
  }
  error->ModuleName = Value::String(ProcFile(0));
  error->Severity = Value::Integer(2);
  error->SubSystem = Value::String(raised.subsystem.empty() ? "BASE" : raised.subsystem);
  error->GenCode = Value::Integer(raised.gen_code);
  error->SubCode = Value::Integer(raised.sub_code);
  error->Description = Value::String(std::move(description));
  error->Operation = Value::String(raised.operation);
  error->FileName = Value::String(raised.file_name);
  error->OsCode = Value::Integer(raised.os_code);
  error->SetPermissions(raised.permissions);
  error->ProcName = Value::String(ProcName(0));
  error->ProcLine = Value::Integer(ProcLine(0));
  if (raised.args) error->Args = Value::MakeArray(*raised.args);
  return error;
}

// core/raise.h has set CanSubstitute in the permissions already.
Value LaunchRaisedSubst(const RuntimeError& raised) {
  return LaunchErrorSubst(MakeRaisedError(raised));
}

LaunchAnswer LaunchRaised(const RuntimeError& raised) {
  return LaunchError(MakeRaisedError(raised));
}

}  // namespace

void InstallErrorSystem() noexcept { InstallErrorLauncher({LaunchRaisedSubst, LaunchRaised}); }

void ResetErrorState() noexcept { TheErrorState() = ErrorState{}; }

Value ErrorBlock() { return TheErrorState().handler; }

Value ErrorBlock(const Value& handler) {
  // Taken before the assignment, so a caller can put the old handler back with a second call. A
  // nil previous value cannot be put back this way, since only callbacks are accepted.
  Value previous = TheErrorState().handler;
  if (handler.IsCallback()) TheErrorState().handler = handler;
  return previous;
}

int ErrorLevel() noexcept { return TheErrorState().exit_code; }

int ErrorLevel(int code) noexcept { return std::exchange(TheErrorState().exit_code, code); }

void RequestQuit() noexcept { TheErrorState().quit = true; }
bool QuitRequested() noexcept { return TheErrorState().quit; }
int LaunchDepth() noexcept { return TheErrorState().depth; }
int64_t LastOsErrorCode() noexcept { return TheErrorState().last_os_code; }

LaunchAnswer LaunchError(const ErrorRef& error) {
  Value answer;
  if (!CallHandler(error, answer)) return LaunchAnswer::kBreak;
  // Answers that match no case here fall through to 9001. With CanRetry alone, true counts a try
  // and returns kRetry, but false ends the process.
  if (answer.IsLogical() && !FlagOf(error->CanSubstitute)) {
    if (answer.Bool() && FlagOf(error->CanRetry)) {
      error->Tries = Value::Integer(NumberOf(error->Tries) + 1);
      return LaunchAnswer::kRetry;
    }
    if (!answer.Bool() && FlagOf(error->CanDefault)) return LaunchAnswer::kDefault;
  }
  InternalError(9001);
}

Value LaunchErrorSubst(const ErrorRef& error) {
  Value substitute;
  if (!CallHandler(error, substitute)) return Value();
  if (!FlagOf(error->CanSubstitute)) InternalError(9001);
  return substitute;
}

Value Throw(const Value& error, std::source_location at) {
  TraceHere(at);
  if (ErrorRef object = AsError(error)) return LaunchErrorSubst(object);
  RuntimeError refused;
  refused.gen_code = 1;
  refused.sub_code = 9101;
  refused.operation = "THROW";
  refused.args = Array{error};
  return RaiseSubstitutable(std::move(refused), at);
}

Value Divide(const Value& a, const Value& b, std::source_location at) {
  RuntimeError failure;
  failure.operation = "/";
  failure.args = Array{a, b};
  if (!a.IsNumber() || !b.IsNumber()) {
    failure.gen_code = 1;
    failure.sub_code = 1084;
    return RaiseSubstitutable(std::move(failure), at);
  }
  // Catches an integer zero as well as a floating one, so the remainder taken further down never
  // has a zero divisor.
  if (b.Dbl() == 0.0) {
    failure.gen_code = 5;
    failure.sub_code = 1340;
    return RaiseSubstitutable(std::move(failure), at);
  }
  const Number& x = a.Num();
  const Number& y = b.Num();
  // The quotient of the smallest int64_t and -1 does not fit, and even the remainder would be
  // undefined, so this is tested ahead of the % in the next condition.
  const bool overflows = x.integer == std::numeric_limits<int64_t>::min() && y.integer == -1;
  // 6 / 3 leaves no remainder and stays the integer 2; 7 / 2 goes on to the floating result 3.5.
  if (x.is_integer && y.is_integer && !overflows && x.integer % y.integer == 0) {
    return Value::Integer(x.integer / y.integer);
  }
  return Value::Float(x.AsDouble() / y.AsDouble(), DecimalsSetting());
}

}  // namespace clientes

// Error launching: how an error object reaches the current handler and how the handler's
// answer reaches the failed operation, with the program-wide error state.
//
// State (one of each, single thread, no locking): the current handler (a callback, none at
// start), the launch depth (handler calls in progress), the exit code, the last OS error
// code and the end request. The loop limit is the ERRORLOOP setting (8).
//
// The handler is called with the error object as its only argument. Its answer is judged
// by the protocol:
//   LaunchError       true = retry (only with CanRetry; Tries grows by 1), false = default
//                     (only with CanDefault); anything else, or CanSubstitute on, is 9001.
//   LaunchErrorSubst  any value is the substitute, provided CanSubstitute is on after the
//                     handler returned; otherwise 9001.
// The flags are read after the handler returns, so a handler that changes them changes
// what it may answer.
//
// Ending the program: a handler calls RequestQuit() and returns; the launch then throws
// ProgramEnd (core/raise.h), which unwinds every routine to the process entry. The entry
// runs the ordinary shutdown and exits with ErrorLevel(). A handler that raises again is
// launched nested; when the nested launch ends the program, the outer handler never
// resumes.
//
// Unrecoverable cases end the process through InternalError (never return): no handler
// (9002), the depth at the loop limit (9003), a forbidden answer (9001), a raise while the
// program is ending or while an error object is being made (9000).
//
// Inside a guarded region (errors/guarded.h) a launch below the loop limit does not call the
// handler: it throws SequenceBreak with the error object to the region's recovery.
#ifndef CLIENTES_ERRORS_LAUNCH_H_
#define CLIENTES_ERRORS_LAUNCH_H_

#include <source_location>

#include "core/raise.h"
#include "core/value.h"
#include "errors/error_object.h"

namespace clientes {

// Installs the launcher through which core/raise.h raises run-time errors: each raise
// becomes an error object (SubSystem "BASE" unless given, Severity 2, Description the
// generic code's text unless given, ProcName/ProcLine of the running routine) launched by the
// protocol its permissions call for. The start-up routine calls it once, before installing the
// default handler.
void InstallErrorSystem() noexcept;

// The error state alone back to its start: no handler, depth 0, exit code 0, last OS code
// 0, no end request; for a test that goes on with its console and the rest. Between tests,
// ResetProcessState (core/process_state.h) puts back the whole process.
void ResetErrorState() noexcept;

// Returns the current handler (nil when none). With an argument: a callback becomes the
// current handler, anything else leaves it; the handler before the call is returned.
Value ErrorBlock();
Value ErrorBlock(const Value& handler);

// The exit code; with an argument, the code before it was set.
int ErrorLevel() noexcept;
int ErrorLevel(int code) noexcept;

// Sets the end request to quit. It does not unwind by itself: the launch protocol throws
// ProgramEnd once the handler returns.
void RequestQuit() noexcept;
bool QuitRequested() noexcept;

// The number of handler calls in progress.
int LaunchDepth() noexcept;
// OsCode of the error launched most recently.
int64_t LastOsErrorCode() noexcept;

// The retry and default protocol. With an end request pending the handler is not called
// and the answer is kBreak. Throws ProgramEnd when the handler requested the end, and
// SequenceBreak inside a guarded region.
LaunchAnswer LaunchError(const ErrorRef& error);

// The substitution protocol: returns the handler's result as the substitute value; nil,
// without calling the handler, when an end request is pending. Throws as LaunchError.
Value LaunchErrorSubst(const ErrorRef& error);

// Launches an error object the caller built (fields, CanSubstitute included) with
// LaunchErrorSubst and returns its result. Any other value, an object of another class
// included, raises instead a substitutable BASE error: GenCode 1, SubCode 9101, Operation
// "THROW", Args {value}.
Value Throw(const Value& error, std::source_location at = std::source_location::current());

// a / b. A zero divisor raises BASE GenCode 5 SubCode 1340 Operation "/" Args {a, b},
// substitutable (the default handler answers 0); an operand that is not a number raises
// BASE GenCode 1 SubCode 1084 in the same way. Integers that divide exactly give an integer.
Value Divide(const Value& a, const Value& b,
             std::source_location at = std::source_location::current());

}  // namespace clientes

#endif  // CLIENTES_ERRORS_LAUNCH_H_

// Guarded regions: code that takes the errors raised inside it for itself instead of letting
// the handler answer them (the automation bridge's element assignment and operators).
//
// While Guarded's body runs, every launch (LaunchError, LaunchErrorSubst, Throw and the
// raises of core/raise.h) skips the handler, unless the program is already ending or the
// launch depth is at the loop limit (then the launch protocols' own rules apply, 9003
// included): it throws SequenceBreak with the error object, which unwinds the body
// (destructors run) back to Guarded. Guarded then calls 'recover' with that error object,
// outside the region, so errors raised by the recovery reach the handler as usual. Regions nest;
// the innermost takes the error. ProgramEnd and any other exception pass through untouched.
#ifndef CLIENTES_ERRORS_GUARDED_H_
#define CLIENTES_ERRORS_GUARDED_H_

#include <functional>

#include "core/value.h"
#include "errors/error_object.h"

namespace clientes {

// Runs 'body' as a guarded region and returns its result, or, when an error was launched
// inside it, the result of 'recover' given that error. 'recover' gets nullptr when the
// body threw a SequenceBreak that carries no error object.
Value Guarded(const std::function<Value()>& body,
              const std::function<Value(const ErrorRef&)>& recover);

// True while a guarded region's body runs (the launches check it).
bool InGuardedRegion() noexcept;

}  // namespace clientes

#endif  // CLIENTES_ERRORS_GUARDED_H_

// The run-time errors the browse raises itself (errors of callbacks pass through untouched).
// Each goes to the current error handler through core/raise.h; the handler's answer is not
// used: a handler that lets the program go on finds the browse in the state the raising
// method describes.
#ifndef CLIENTES_BROWSE_BROWSE_ERRORS_H_
#define CLIENTES_BROWSE_BROWSE_ERRORS_H_

#include <source_location>

namespace clientes {

// A list position out of range: BASE, general code 0, sub-code 1132, "Bound error: array
// access".
void RaiseArrayAccessError(std::source_location at = std::source_location::current());

// The layout does not fit the window: TBROWSE, general code 31, sub-code 0, with the
// description given ("Width limit exceeded", "High limit exceeded"); no retry, no default.
void RaiseLimitError(const char* description,
                     std::source_location at = std::source_location::current());

}  // namespace clientes

#endif  // CLIENTES_BROWSE_BROWSE_ERRORS_H_

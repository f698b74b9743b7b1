// The default error handler: what answers every run-time error the program raises, since
// the program installs no handler of its own.
//
// DefError settles four cases silently (a zero divisor answers 0; a lock failure that may be
// retried answers retry; an open error with OS code 32 and an append lock failure that may
// default answer default and set the network-error flag). Every other error is reported: the
// alert box (report/alert.h) with "Quit" and, where the error allows them, "Retry" and
// "Default"; the message and the routine trace on the console; the error log
// (report/error_log.h); exit code 1; and the end request, upon which the launch that called
// the handler ends the program by throwing ProgramEnd. An error raised while a report is
// being made is launched nested and reported in its turn; the outer report is not finished.
#ifndef CLIENTES_REPORT_DEFAULT_HANDLER_H_
#define CLIENTES_REPORT_DEFAULT_HANDLER_H_

#include <string>

#include "core/value.h"
#include "errors/error_object.h"

namespace clientes {

// Installs the default handler with ErrorBlock: a callback ("(b)ERRORSYS") that hands its
// argument to DefError. Seen from inside DefError, level 0 of the trace is DEFERROR, level 1
// the callback and level 2 the routine that was running when the error was launched.
void ErrorSys();

// The default handler. Answers the number 0, true (retry) or false (default); after a
// report it has requested the end of the program and answers nil.
Value DefError(const ErrorRef& error);

// The one-line text of an error: "Error" (Severity above 1) or "Warning", a blank, the
// subsystem ("???" when not a string), "/" and the sub-code ("/???" when not a number), two
// blanks and the description when it is a string, then ": " and the file name, or failing
// that the operation, when not empty.
std::string ErrorMessage(const ErrorObject& error);

// The network-error flag (false at start). With a logical, sets it; answers the flag as it
// was before the call.
bool NetErr(const Value& flag = Value());

}  // namespace clientes

#endif  // CLIENTES_REPORT_DEFAULT_HANDLER_H_

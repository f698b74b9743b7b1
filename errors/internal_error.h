// Unrecoverable errors: the way out when the error system itself cannot go on (no handler,
// too many nested handler calls, a forbidden answer, a raise while the program is ending).
//
// InternalError releases the console first, so that what follows reaches the real error
// output, then writes there: a line break, "Unrecoverable error CODE: TEXT", a line break and
// one "Called from NAME(LINE)" line per active routine, innermost first. Each piece also goes
// to the debug output: the file named by the environment variable CLIENTES_DEBUG_OUTPUT,
// appended to, or nowhere when it is unset. A message box stand-in then shows the title and
// the text on the error output and, when standard input is a terminal, waits for Enter.
// The process ends with exit code 1 at once: the ErrorLevel code is not used and no
// ordinary shutdown runs.
#ifndef CLIENTES_ERRORS_INTERNAL_ERROR_H_
#define CLIENTES_ERRORS_INTERNAL_ERROR_H_

#include <string>
#include <string_view>

namespace clientes {

// Ends the process as above; never returns. When 'text' is given (the 9000 cases), its
// first two "%s" are replaced by par1 and par2 and the result is also written to a new
// "error.log" (replacing an old one, made as errors/fresh_file.h describes). Without a text, the
// code's own text is used: 9001 "Error recovery failure", 9002 "No ERRORBLOCK() for error", 9003
// "Too many recursive error handler calls".
[[noreturn]] void InternalError(int code, std::string_view text = {}, std::string_view par1 = {},
                                std::string_view par2 = {});

// The text InternalError shows: 'text' with its placeholders filled, or the code's own text.
std::string InternalErrorText(int code, std::string_view text, std::string_view par1,
                              std::string_view par2);

}  // namespace clientes

#endif  // CLIENTES_ERRORS_INTERNAL_ERROR_H_

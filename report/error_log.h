// The error log: the plain-text report of one error written to the file named by the
// ERRORLOG setting ("error.log" in the working directory), replacing what the file held.
// The default handler writes it for every error it reports.
//
// The report holds a title, the date and time, facts about the machine and the program, the
// settings, the error's fields, the routine trace and a picture of the screen as it was when
// LogError started. Every line ends with CR LF. Text is code page 850, the system's facts
// (paths, names) converted to it; a control byte within a line is written as "?", so that
// showing the log never drives a terminal.
//
// The file is made afresh (errors/fresh_file.h): only a regular file of one link under the
// name is replaced, and the report takes the name only once it is whole; a device or a FIFO
// is written to as it stands; anything else is refused.
//
// Failures: a file that cannot be created (after one more try under "error.log" when the
// setting names another file), or a name that is refused, means no report and one line on
// the error output (held until the end of the program) that says why. A failing write does
// not stop the report. A field that cannot be joined to its label (a SubSystem that is not a
// string, say) raises BASE/1081 "+" through the current handler, which reports that error in turn.
#ifndef CLIENTES_REPORT_ERROR_LOG_H_
#define CLIENTES_REPORT_ERROR_LOG_H_

#include <string>
#include <string_view>

#include "core/value.h"
#include "errors/error_object.h"

namespace clientes {

// Writes the report for 'error' and returns false. It enters the routine trace as
// LOGERROR; the trace section lists, after the error's own routine, the routines from level
// 4 outward as seen from here (LOGERROR, DEFERROR, the handler callback and the routine that
// was running at the launch come first).
bool LogError(const ErrorObject& error);

// Whether LogError writes the report at all (true at the start). A program that keeps no log
// unless its user asks for one turns it off at its start.
void KeepErrorLog(bool keep) noexcept;

// The text of a value in the log, in upper case: a string itself; a number its default text
// without surrounding blanks; a date in the date format; a logical "ON"/"OFF" when 'on_off',
// else ".T."/".F."; anything else "".
std::string StrValue(const Value& value, bool on_off = false);

// Writes 'text', its control bytes as "?", and CR LF to an open file descriptor; a failing
// write is ignored.
void FWriteLine(int handle, std::string_view text);

// A line of the trace section: the name padded or cut to 21 characters, " : ", the line in
// the picture "999,999", " in Module: " and the module.
std::string TraceLineText(std::string_view name, int64_t line, std::string_view module);

// 'text' centred in 'width' columns between runs of 'fill' (the smaller half before it).
std::string Centred(std::string_view text, int width, char fill);

}  // namespace clientes

#endif  // CLIENTES_REPORT_ERROR_LOG_H_

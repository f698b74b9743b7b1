// The bridge's diagnostic file "trace.log" in the current directory.
//
// Conditions that raise no error (a value or VARIANT type without a counterpart, a class
// the bridge cannot pass, a result code without a name) write one line here. The first line
// written in a run makes the file afresh (errors/fresh_file.h: only a regular file of one
// link under the name is replaced, a device or a FIFO is written to as it stands, anything
// else is left as it is and gets no line); later lines are appended to that file. A control byte in
// a line is written as "?". Writing never fails the caller: when the file cannot be made the line
// is dropped.
#ifndef CLIENTES_AUTOMATION_TRACE_LOG_H_
#define CLIENTES_AUTOMATION_TRACE_LOG_H_

#include <cstdint>
#include <source_location>
#include <string_view>

namespace clientes {

// "Unexpected type %p in: %s(%i)!": a value kind or VARIANT type without a counterpart.
void TraceUnexpectedType(uint32_t type_code,
                         std::source_location at = std::source_location::current()) noexcept;

// "Unexpected VT type %p in: %s(%i)!": a VTWrapper whose vt the bridge cannot pass.
void TraceUnexpectedVtType(uint32_t vt,
                           std::source_location at = std::source_location::current()) noexcept;

// "Class: '%s' not suported!": an object argument of a class the bridge cannot pass.
void TraceClassNotSupported(std::string_view class_name) noexcept;

// "TOleAuto Error %p": a result code that has no name.
void TraceUnnamedResult(int32_t code) noexcept;

// The file name the lines go to, relative to the current directory.
inline constexpr const char* kTraceLogName = "trace.log";

}  // namespace clientes

#endif  // CLIENTES_AUTOMATION_TRACE_LOG_H_

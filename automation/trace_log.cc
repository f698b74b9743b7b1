#include "automation/trace_log.h"

#include <unistd.h>

#include <cstdio>
#include <new>
#include <string>

#include "automation/automation_state.h"
#include "core/control_bytes.h"
#include "core/trace.h"
#include "errors/fresh_file.h"

namespace clientes {

namespace {
void WriteLine(const std::string& line) {
  // Made afresh by the first line of the run, kept for the others.
  int& file = TheAutomationState().trace_file.fd();
  if (file < 0) file = CreateAfresh(kTraceLogName);
  if (file < 0) return;
  const std::string text = WithoutControlBytes(line) + "\n";
  [[maybe_unused]] const ssize_t written = write(file, text.data(), text.size());
}

// Writes the line 'compose' makes; out of memory, the line is dropped and the caller goes on.
template <class Compose>
void WriteComposedLine(const Compose& compose) noexcept {
  try {
    WriteLine(compose());
  } catch (const std::bad_alloc&) {
  }
}

// %p stands for a type or result code as eight upper-case hex digits.
std::string Hex8(uint32_t code) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", code);
  return buf;
}

// %s(%i) names the place in the bridge: its module and line.
std::string Place(const std::source_location& at) {
  return std::string(ModuleOf(at.file_name())) + "(" + std::to_string(at.line()) + ")";
}
}  // namespace

void TraceUnexpectedType(uint32_t type_code, std::source_location at) noexcept {
  WriteComposedLine(
      [&] { return "Unexpected type " + Hex8(type_code) + " in: " + Place(at) + "!"; });
}

void TraceUnexpectedVtType(uint32_t vt, std::source_location at) noexcept {
  WriteComposedLine([&] { return "Unexpected VT type " + Hex8(vt) + " in: " + Place(at) + "!"; });
}

void TraceClassNotSupported(std::string_view class_name) noexcept {
  WriteComposedLine([&] { return "Class: '" + std::string(class_name) + "' not suported!"; });
}

void TraceUnnamedResult(int32_t code) noexcept {
  WriteComposedLine([&] { return "TOleAuto Error " + Hex8(static_cast<uint32_t>(code)); });
}

}  // namespace clientes

#include "automation/trace_log.h"

#include <cstdio>
#include <string>

#include "core/trace.h"

namespace clientes {

namespace {
bool g_written_this_run = false;

void WriteLine(const std::string& line) noexcept {
  std::FILE* f = std::fopen(kTraceLogName, g_written_this_run ? "a" : "w");
  if (!f) return;
  g_written_this_run = true;
  std::fputs(line.c_str(), f);
  std::fputc('\n', f);
  std::fclose(f);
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
  try {
    WriteLine("Unexpected type " + Hex8(type_code) + " in: " + Place(at) + "!");
  } catch (...) {  // out of memory: the line is dropped, the caller goes on
  }
}

void TraceUnexpectedVtType(uint32_t vt, std::source_location at) noexcept {
  try {
    WriteLine("Unexpected VT type " + Hex8(vt) + " in: " + Place(at) + "!");
  } catch (...) {
  }
}

void TraceClassNotSupported(std::string_view class_name) noexcept {
  try {
    WriteLine("Class: '" + std::string(class_name) + "' not suported!");
  } catch (...) {
  }
}

void TraceUnnamedResult(int32_t code) noexcept {
  try {
    WriteLine("TOleAuto Error " + Hex8(static_cast<uint32_t>(code)));
  } catch (...) {
  }
}

void ResetTraceLog() noexcept { g_written_this_run = false; }

}  // namespace clientes

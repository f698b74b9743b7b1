#include "core/trace.h"

#include <cstring>
#include <new>

#include "core/process_state.h"

namespace clientes {

namespace {
// Frames above 'active' are kept, not destroyed, so their name buffers are reused: pushing a
// frame on a hot path allocates nothing once the trace has been that deep.
struct Trace {
  std::vector<TraceFrame> frames;
  size_t active = 0;
};
Trace& TheTrace() noexcept { return ProcessWide<Trace>(); }

const TraceFrame* FrameAt(int level) noexcept {
  const Trace& t = TheTrace();
  if (level < 0 || static_cast<size_t>(level) >= t.active) return nullptr;
  return &t.frames[t.active - 1 - static_cast<size_t>(level)];
}
}  // namespace

std::vector<TraceFrame> TraceFrames() {
  const Trace& t = TheTrace();
  return std::vector<TraceFrame>(t.frames.begin(), t.frames.begin() + static_cast<long>(t.active));
}

void TraceHere(std::source_location at) noexcept {
  Trace& t = TheTrace();
  if (t.active == 0) return;
  TraceFrame& f = t.frames[t.active - 1];
  // Only a site in the routine's own source file is one of its lines; a helper elsewhere
  // (value text, message dispatch) raising on its behalf leaves the line at the call site.
  if (f.module == at.file_name() || std::strcmp(f.module, at.file_name()) == 0) {
    f.line = static_cast<int>(at.line());
  }
}

std::string ProcName(int level) {
  const TraceFrame* f = FrameAt(level);
  return f ? f->name : std::string();
}

int ProcLine(int level) {
  const TraceFrame* f = FrameAt(level);
  return f ? f->line : 0;
}

std::string ProcFile(int level) {
  const TraceFrame* f = FrameAt(level);
  return f ? std::string(ModuleOf(f->module)) : std::string();
}

const char* ModuleOf(const char* file_name) noexcept {
  // Compilers see absolute paths; reports show the path below the project's top folder.
  static const char* const kFolders[] = {"/core/",          "/unicode/", "/console/", "/browse/",
                                         "/automation/",    "/errors/",  "/report/",  "/entry/",
                                         "/record_browse/", "/app/",     "/tabla/",   "/tools/",
                                         "/platform/",      "/testing/", "/bench/",   "/demo/"};
  const char* best = nullptr;
  for (const char* folder : kFolders) {
    const char* hit = nullptr;
    for (const char* p = std::strstr(file_name, folder); p; p = std::strstr(p + 1, folder)) hit = p;
    if (hit && (!best || hit > best)) best = hit;
  }
  return best ? best + 1 : file_name;
}

Routine::Routine(std::string_view name, std::source_location at) noexcept {
  Trace& t = TheTrace();
  depth_ = t.active;
  // Out of memory, the routine still runs: without a frame of its own when the trace cannot
  // grow, under as much of its name as the frame's buffer holds when the name does not fit.
  try {
    if (t.active == t.frames.size()) t.frames.emplace_back();
  } catch (const std::bad_alloc&) {
    return;
  }
  TraceFrame& f = t.frames[t.active++];
  try {
    f.name.assign(name);
  } catch (const std::bad_alloc&) {
    f.name.assign(name.substr(0, f.name.capacity()));
  }
  f.module = at.file_name();  // made readable only when a report asks
  f.line = static_cast<int>(at.line());
}

Routine::~Routine() { TheTrace().active = depth_; }

}  // namespace clientes

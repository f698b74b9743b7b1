// The routine trace: the name, module and current line of every active routine, innermost
// first. Error reports read it (ProcName, ProcLine, ProcFile by level; level 0 is the
// routine that asks).
//
// A routine enters the trace with a Routine guard at its top:
//     Routine r("TBROWSE:FORCESTABLE");
// The guard records its module (the source file) and line. Calls that go through Send, Eval
// and the raising functions first move the caller's current line to the call site, so a
// report names real lines of the code. Pushing a frame allocates nothing once the trace has been
// that deep.
//
// Names: a free function by its name ("MAIN"); a method as class, ":" and message
// ("TBROWSE:FORCESTABLE"); a callback as "(b)" and its maker's name ("(b)MAIN").
//
// Thread safety: the trace is one process-wide stack that belongs to the program's thread;
// nothing here is guarded, so call it from that thread only.
// Signal safety: nothing here is async-signal-safe (frames hold strings). No signal handler
// touches the trace: the terminal's handlers (platform/terminal/terminal_session.h) only set
// flags that the program reads on its own thread, where the reports read the trace.
#ifndef CLIENTES_CORE_TRACE_H_
#define CLIENTES_CORE_TRACE_H_

#include <source_location>
#include <string>
#include <string_view>
#include <vector>

namespace clientes {

struct TraceFrame {
  std::string name;
  const char* module;  // the compiler's source file path (static storage); see ModuleOf
  int line;
};

// A copy of the active routines, outermost first (the back is level 0).
std::vector<TraceFrame> TraceFrames();

// Moves the current routine's line to 'at' (a call site) when 'at' lies in the routine's own
// source file; a site elsewhere is a helper working on the routine's behalf.
void TraceHere(std::source_location at = std::source_location::current()) noexcept;

// Name, line and module of the routine at 'level'; "", 0 and "" above the outermost.
std::string ProcName(int level = 0);
int ProcLine(int level = 0);
std::string ProcFile(int level = 0);

// Turns a compiler file path into the project-relative module name ("browse/tbrowse.cc").
const char* ModuleOf(const char* file_name) noexcept;

class Routine {
 public:
  explicit Routine(std::string_view name,
                   std::source_location at = std::source_location::current()) noexcept;
  ~Routine();
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;

 private:
  size_t depth_;
};

}  // namespace clientes

#endif  // CLIENTES_CORE_TRACE_H_

// What the process keeps for its whole run, and the one way back to its start.
//
// What the program must keep for the whole process is kept in structs reached through
// ProcessWide<T>() (or enlisted here), never in a loose global or function static. These
// are all of them:
//   core      the settings table, the routine trace, the error launcher, the program text
//             encoding and the program's arguments;
//   console   the installed console and the cancel flag;
//   errors    the error handler, launch depth, exit code, end request, guarded regions;
//   report    the no-alert flag, the network-error flag, whether the error log is kept;
//   automation  the bridge's initialised flag, last result code and exception, trace.log;
//   platform/com  the class registry and the running objects.
// What the terminal's signal handlers share (platform/terminal/terminal_session.cc) stays
// apart: a handler may touch lock-free atomics and sig_atomic_t flags only. Constant tables
// built once (key sequences, method tables) and a buffer reused between calls that holds
// nothing from one to the next (automation/send_routine.h) are no state.
//
// ResetProcessState() makes every such struct fresh again, the one made last first, so the
// process is as it was at start. Tests call it between cases; the program never does.
//
// Thread safety: the program's thread only, as everything the structs hold.
#ifndef CLIENTES_CORE_PROCESS_STATE_H_
#define CLIENTES_CORE_PROCESS_STATE_H_

#include <functional>

namespace clientes {

// Records how to make one struct fresh again; ProcessWide does it for its own. For a struct
// that must outlive the process's static objects (and so is never destroyed), its owner
// enlists it itself.
void EnlistProcessState(std::function<void()> make_fresh);

// The struct T of the whole process, made on first use (T's default constructor gives its
// start state) and ended with the process's static objects. REQUIRES: T is move-assignable
// and its move assignment gives up whatever the old value held.
template <typename T>
T& ProcessWide() {
  struct Enlisted {
    Enlisted() {
      EnlistProcessState([this] { state = T(); });
    }
    T state;
  };
  static Enlisted enlisted;
  return enlisted.state;
}

// Puts every struct made through ProcessWide (or enlisted) back to its start state.
void ResetProcessState();

}  // namespace clientes

#endif  // CLIENTES_CORE_PROCESS_STATE_H_

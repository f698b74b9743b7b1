// What the process keeps for its whole run, and the one way back to its start.
//
// What the program must keep for the whole process is kept in structs reached through
// ProcessWide<T>() or LastingProcessWide<T>(), never in a loose global or function static.
// These are all of them:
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
#include <utility>

namespace clientes {

namespace process_state_internal {
// Records how to make one struct fresh again.
void Enlist(std::function<void()> make_fresh);

// What the old state held goes once the fresh one stands, whatever its destructors call.
template <typename T>
void MakeFresh(T& state) {
  [[maybe_unused]] T old = std::exchange(state, T());
}
}  // namespace process_state_internal

// The struct T of the whole process, made on first use (T's default constructor gives its
// start state) and ended with the process's static objects. REQUIRES: T is movable.
template <typename T>
T& ProcessWide() {
  struct Enlisted {
    Enlisted() {
      process_state_internal::Enlist([this] { process_state_internal::MakeFresh(state); });
    }
    T state;
  };
  static Enlisted enlisted;
  return enlisted.state;
}

// As ProcessWide, for a struct that what the process's static objects release at exit may
// still use: it is never destroyed.
template <typename T>
T& LastingProcessWide() {
  static T* const state = [] {
    T* made = new T();
    process_state_internal::Enlist([made] { process_state_internal::MakeFresh(*made); });
    return made;
  }();
  return *state;
}

// Puts every struct made through ProcessWide or LastingProcessWide back to its start state.
void ResetProcessState();

}  // namespace clientes

#endif  // CLIENTES_CORE_PROCESS_STATE_H_

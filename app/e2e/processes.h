// Test support: processes seen from outside, through /proc: a process's state, a field of
// its status, its first child. For the end-to-end tests, which look at the program and at
// the processes it starts.
#ifndef CLIENTES_APP_E2E_PROCESSES_H_
#define CLIENTES_APP_E2E_PROCESSES_H_

#include <optional>
#include <string>

namespace clientes::e2e {

// The state letter of a process ('S' sleeping, 'T' stopped, 'Z' ended but not reaped, ...),
// or 0 when it is gone.
char ProcessState(int pid);

// Waits up to ten seconds for the process to be in `state`; false when it was not.
bool WaitForState(int pid, char state);

// The text of a field of /proc/PID/status ("voluntary_ctxt_switches", "SigCgt", ...), without
// the blanks around it; empty when there is no such field or process.
std::string StatusField(int pid, const std::string& name);

// The first child of a process, once it has one (waiting up to ten seconds).
std::optional<int> ChildOf(int pid);

}  // namespace clientes::e2e

#endif  // CLIENTES_APP_E2E_PROCESSES_H_

// Test support: processes seen from outside, through /proc (a process's state, a field of its
// status, its first child), and programs run to their end with what they wrote read back. For
// the end-to-end tests and the benchmarks, which run the programs and look at them and at the
// processes they start.
#ifndef CLIENTES_TESTING_TERMINAL_PROCESSES_H_
#define CLIENTES_TESTING_TERMINAL_PROCESSES_H_

#include <optional>
#include <string>
#include <vector>

namespace clientes::e2e {

// The fields of /proc/PID/stat after the command name, the state first (field 3 of proc(5)
// is [0], utime [11]); none when the process is gone.
std::vector<std::string> StatFields(int pid);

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

// This process's environment ("NAME=value" entries) with `changes` in place of the entries of
// the same names, and without the variables named in `removed`.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& changes,
                                         const std::vector<std::string>& removed = {});

// What a program run to its end did: its exit code (128 + n when signal n ended it, -1 when
// it could not be started) and everything it wrote to its standard output and error output.
struct ProgramRun {
  int exit_code = -1;
  std::string out, err;
};

// Runs the program argv[0] (looked up on PATH when the name holds no "/") with the
// arguments `argv` and exactly the environment `environment`, its standard input /dev/null.
// No shell reads the arguments.
ProgramRun RunProgram(const std::vector<std::string>& argv,
                      const std::vector<std::string>& environment = EnvironmentWith({}));

}  // namespace clientes::e2e

#endif  // CLIENTES_TESTING_TERMINAL_PROCESSES_H_

/*
 * Reads the state of other processes from /proc and runs programs to their end. The readers go
 * through ProcFile, which gives an empty text for a process that is gone, so each of them has a
 * plain answer for that case; the two waits poll every 10 ms for up to ten seconds. RunProgram
 * starts a program with posix_spawnp, lets ReadBoth collect both outputs and only then reaps it.
 */
#include "testing/terminal/processes.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <thread>

extern char** environ;

namespace clientes::e2e {
namespace {

std::string ProcFile(int pid, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string_view NameOf(std::string_view entry) { return entry.substr(0, entry.find('=')); }

// Reads both pipes to their ends together, so that a program filling one while the other
// waits is never stuck; closes them.
void ReadBoth(int out_fd, int err_fd, std::string* out, std::string* err) {
  pollfd fds[] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* texts[] = {out, err};
  char buffer[65536];
  for (int open = 2; open > 0;) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int k = 0; k < 2; ++k) {
      // A closed pipe may report POLLHUP without POLLIN, so any event leads to a read; at the end
      // read gives 0 and the pipe is closed. Its fd of -1 makes poll skip it from then on.
      if (fds[k].fd < 0 || fds[k].revents == 0) continue;
      const ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n > 0) {
        texts[k]->append(buffer, static_cast<size_t>(n));
      } else {
        close(fds[k].fd);
        fds[k].fd = -1;
        --open;
      }
    }
  }
  for (const pollfd& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
}

}  // namespace

std::vector<std::string> StatFields(int pid) {
  const std::string stat = ProcFile(pid, "stat");
  // In "7 (a) b) S 1" the last ") " is the one before S, so the fields are S and 1.
  const size_t close = stat.rfind(") ");  // the command name may hold blanks and parentheses
  std::vector<std::string> fields;
  if (close == std::string::npos) return fields;
  std::istringstream rest(stat.substr(close + 2));
  for (std::string field; rest >> field;) fields.push_back(field);
  return fields;
}

char ProcessState(int pid) {
  const std::vector<std::string> fields = StatFields(pid);
  return fields.empty() ? '\0' : fields[0][0];
}

// Passing '\0' waits for the process to be gone, as that is what ProcessState gives then.
bool WaitForState(int pid, char state) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (ProcessState(pid) != state) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

std::string StatusField(int pid, const std::string& name) {
  std::istringstream status(ProcFile(pid, "status"));
  for (std::string line; std::getline(status, line);) {
    if (!line.starts_with(name + ":")) continue;
    // For the name State and the line "State:\tS (sleeping)" the search starts at 6, past the
    // colon, and the text is "S (sleeping)".
    const size_t start = line.find_first_not_of(" \t", name.size() + 1);
    return start == std::string::npos
               ? ""
               : line.substr(start, line.find_last_not_of(" \t") + 1 - start);
  }
  return "";
}

// The children file of the main thread's task lists only the children that thread started.
std::optional<int> ChildOf(int pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    std::istringstream children(ProcFile(pid, "task/" + std::to_string(pid) + "/children"));
    int child = 0;
    if (children >> child) return child;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& changes,
                                         const std::vector<std::string>& removed) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view name = NameOf(*entry);
    const auto named = [&](std::string_view other) { return NameOf(other) == name; };
    // An entry is kept only when neither list names it: with the change LANG=C, an inherited
    // LANG=es is dropped here and LANG=C is added below. A removed name needs no "=", since NameOf
    // gives the whole text then.
    if (std::none_of(changes.begin(), changes.end(), named) &&
        std::none_of(removed.begin(), removed.end(), named)) {
      result.emplace_back(*entry);
    }
  }
  result.insert(result.end(), changes.begin(), changes.end());
  return result;
}

ProgramRun RunProgram(const std::vector<std::string>& argv,
                      const std::vector<std::string>& environment) {
  ProgramRun run;
  int out_pipe[2], err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0) return run;
  if (pipe2(err_pipe, O_CLOEXEC) != 0) {
    close(out_pipe[0]);
    close(out_pipe[1]);
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::vector<char*> args, env;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : environment) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  // Unless the parent closes its writing ends, ReadBoth never sees the end of the outputs.
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (spawned != 0) {
    close(out_pipe[0]);
    close(err_pipe[0]);
    return run;
  }
  // Reading comes before waiting: a program that fills a pipe blocks until it is read and would
  // never end.
  ReadBoth(out_pipe[0], err_pipe[0], &run.out, &run.err);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return run;
  }
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

}  // namespace clientes::e2e

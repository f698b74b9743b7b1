// For the end-to-end tests: runs a program as a job of its own in the foreground of this
// terminal, as a shell with job control does, but leaves the terminal alone when the job
// stops, where an interactive shell would put its own modes back. While the job is stopped
// the terminal is in whatever modes the job gave it back in, and the job stays in the
// foreground for whoever continues it. Exits with the job's status (128 + n after signal n).
// Usage: job_parent PROGRAM [ARGUMENTS...]
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  signal(SIGTTOU, SIG_IGN);  // handing the terminal over is done from the background
  const pid_t job = fork();
  if (job < 0) return 2;
  if (job == 0) {
    setpgid(0, 0);
    tcsetpgrp(STDIN_FILENO, getpid());
    signal(SIGTTOU, SIG_DFL);
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  setpgid(job, job);
  tcsetpgrp(STDIN_FILENO, job);
  for (;;) {
    int status = 0;
    if (waitpid(job, &status, WUNTRACED) < 0) {
      if (errno == EINTR) continue;
      return 2;
    }
    if (WIFSTOPPED(status)) continue;  // it stays stopped until someone continues it
    tcsetpgrp(STDIN_FILENO, getpgrp());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
}

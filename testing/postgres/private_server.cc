/*
 * Runs a throwaway PostgreSQL cluster for a test binary, and the programs that talk to it. The
 * constructor makes a folder, starts the watcher, runs initdb, writes the settings and starts the
 * server; the destructor undoes this in an order that lets the watcher end by itself. Server tools
 * go through AsServerUser and SQL through Psql, and both end in RunCommand, which collects the
 * outputs and the exit code. running_ tells the teardown whether there is a server to stop.
 */
#include "testing/postgres/private_server.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <fstream>

namespace clientes::testing {
namespace {

namespace fs = std::filesystem;

// The server's programs (pg_config --bindir at configure time).
fs::path Tool(const std::string& name) { return fs::path(CLIENTES_POSTGRES_BINDIR) / name; }

fs::path RunuserPath() {
  for (const char* path : {"/usr/sbin/runuser", "/sbin/runuser"}) {
    if (fs::exists(path)) return path;
  }
  return "runuser";
}

bool AsRoot() { return geteuid() == 0; }

// The words in front of a command that run it as the server's user.
std::vector<std::string> ServerUserPrefix() {
  if (!AsRoot()) return {};
  return {RunuserPath().string(), "-u", "postgres", "--"};
}

// The pointers are borrowed from `words`, which must stay alive and unchanged until the exec. The
// closing nullptr is what ends the list for exec.
std::vector<char*> ArgvOf(std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return argv;
}

// In the child: stdin from /dev/null, the outputs to /dev/null, the folder "/".
void QuietChild() {
  const int null = open("/dev/null", O_RDWR);
  // _exit, not exit: the child is a copy of the test process and must not run its exit handlers or
  // flush its buffers a second time.
  if (null < 0) _exit(127);
  dup2(null, 0);
  dup2(null, 1);
  dup2(null, 2);
  if (null > 2) close(null);
  if (chdir("/") != 0) _exit(127);
}

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Set between SetUp and TearDown only; SharedServer dereferences it, so it may be called just in
// that time.
std::unique_ptr<PrivateServer> g_shared;

}  // namespace

Captured RunCommand(const std::vector<std::string>& argv, const std::string& input) {
  Captured captured;
  std::array<int, 2> in{}, out{}, err{};
  if (pipe2(in.data(), O_CLOEXEC) != 0 || pipe2(out.data(), O_CLOEXEC) != 0 ||
      pipe2(err.data(), O_CLOEXEC) != 0) {
    ADD_FAILURE() << "no pipes for " << argv[0];
    return captured;
  }
  std::vector<std::string> words = argv;
  std::vector<char*> child_argv = ArgvOf(words);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    if (chdir("/") != 0) _exit(127);
    execvp(child_argv[0], child_argv.data());
    _exit(127);
  }
  // The parent gives up the child's ends: while it held a writing end, the reads below would never
  // meet the end of the output.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (pid < 0) {
    close(in[1]);
    close(out[0]);
    close(err[0]);
    ADD_FAILURE() << "cannot start " << argv[0];
    return captured;
  }
  size_t written = 0;
  int to_child = in[1];
  if (input.empty()) {
    close(to_child);
    to_child = -1;
  }
  std::array<int, 2> from_child = {out[0], err[0]};
  std::array<std::string*, 2> into = {&captured.out, &captured.err};
  // A descriptor set to -1 is skipped by poll and reports no events, so a finished stream drops
  // out of the polling. The loop ends when both outputs are closed, even if some input was not
  // taken.
  while (from_child[0] >= 0 || from_child[1] >= 0) {
    std::array<pollfd, 3> polled{};
    polled[0] = {from_child[0], POLLIN, 0};
    polled[1] = {from_child[1], POLLIN, 0};
    polled[2] = {to_child, POLLOUT, 0};
    if (poll(polled.data(), polled.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (size_t i = 0; i < 2; ++i) {
      if (from_child[i] < 0 || polled[i].revents == 0) continue;
      std::array<char, 65536> buffer;
      const ssize_t n = read(from_child[i], buffer.data(), buffer.size());
      if (n > 0) {
        into[i]->append(buffer.data(), static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(from_child[i]);
        from_child[i] = -1;
      }
    }
    if (to_child >= 0 && polled[2].revents != 0) {
      const ssize_t n = write(to_child, input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      if (n < 0 || written == input.size()) {
        close(to_child);
        to_child = -1;
      }
    }
  }
  if (to_child >= 0) close(to_child);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  captured.exit_code = ExitCodeOf(status);
  return captured;
}

// One pass over the text: the line a,"",\N(null) gives the text a, an empty text and a NULL. A
// quoted field is always a text, even when it reads like kCsvNull. An empty line gives a row with
// one empty text, which is how a single empty column looks.
std::vector<CsvRow> ParseCsv(const std::string& csv) {
  std::vector<CsvRow> rows;
  CsvRow row;
  std::string field;
  bool quoted = false;  // the field was quoted (so it is a text, perhaps empty)
  size_t at = 0;
  const auto end_field = [&] {
    if (!quoted && field == kCsvNull) {
      row.emplace_back(std::nullopt);
    } else {
      row.emplace_back(field);
    }
    field.clear();
    quoted = false;
  };
  while (at < csv.size()) {
    const char c = csv[at];
    if (c == '"') {
      quoted = true;
      for (++at; at < csv.size(); ++at) {
        if (csv[at] == '"') {
          // A doubled quote stands for one: "a""b" reads as a"b. A single one closes the quoted
          // part, and the commas and line ends before it belong to the text.
          if (at + 1 < csv.size() && csv[at + 1] == '"') {
            field += '"';
            ++at;
          } else {
            ++at;
            break;
          }
        } else {
          field += csv[at];
        }
      }
      continue;
    }
    if (c == ',') {
      end_field();
    } else if (c == '\n') {
      end_field();
      rows.push_back(std::move(row));
      row.clear();
    } else if (c != '\r') {
      field += c;
    }
    ++at;
  }
  // The last row may lack its line end; the test of `quoted` keeps a last row that is only "".
  if (!row.empty() || !field.empty() || quoted) {
    end_field();
    rows.push_back(std::move(row));
  }
  return rows;
}

PrivateServer::PrivateServer() {
  std::string pattern = "/tmp/clientes-pg-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "no folder for the server under /tmp";
    return;
  }
  folder_ = pattern;
  data_ = folder_ / "data";
  if (AsRoot()) {
    const passwd* user = getpwnam("postgres");
    if (user == nullptr || chown(folder_.c_str(), user->pw_uid, user->pw_gid) != 0) {
      ADD_FAILURE() << "the tests run as root, and the postgres system user cannot have "
                    << folder_;
      return;
    }
  }
  // Started before initdb, so that the folder is removed even if the test process dies while the
  // cluster is being made.
  StartWatcher();
  const Captured made =
      AsServerUser({Tool("initdb").string(), "-D", data_.string(), "-U", kSuperuser, "-A", "trust",
                    "-E", "UTF8", "--locale=C.UTF-8", "--no-sync"});
  if (made.exit_code != 0) {
    ADD_FAILURE() << "initdb failed:\n" << made.out << made.err;
    return;
  }
  {
    // Appended, because PostgreSQL takes the last value given for a setting. The braces close both
    // files, which writes them out before Start has the server read them.
    std::ofstream conf(data_ / "postgresql.conf", std::ios::app);
    conf << "\nlisten_addresses = ''\n"
         << "unix_socket_directories = '" << folder_.string() << "'\n"
         << "fsync = off\nsynchronous_commit = off\nfull_page_writes = off\n"
         << "max_connections = 60\n";
    // The password role signs in with its password; everyone else is trusted.
    std::ofstream hba(data_ / "pg_hba.conf", std::ios::trunc);
    // The first line that matches a connection decides, so the role's own line must come before
    // the one for all.
    hba << "local all " << kPasswordRole << " scram-sha-256\n"
        << "local all all trust\n";
  }
  Start();
  if (running_) {
    Sql(std::string("CREATE ROLE ") + kPasswordRole + " LOGIN PASSWORD '" + kPassword + "'");
  }
}

// The background psql goes first, as ending its session needs a running server. The pipe is closed
// only after the folder is gone: the watcher then finds no postmaster.pid, has nothing left to
// stop and exits, and waitpid reaps it. Waiting before the close would hang.
PrivateServer::~PrivateServer() {
  StopBackground();
  if (running_) {
    AsServerUser({Tool("pg_ctl").string(), "-D", data_.string(), "-m", "fast", "-w", "stop"});
  }
  std::error_code ignored;
  if (!folder_.empty()) fs::remove_all(folder_, ignored);
  if (watcher_pipe_ >= 0) close(watcher_pipe_);
  if (watcher_ > 0) waitpid(watcher_, nullptr, 0);
}

void PrivateServer::StartWatcher() {
  std::array<int, 2> ends{};
  if (pipe2(ends.data(), O_CLOEXEC) != 0) return;
  // When the test process goes, however it goes, the watcher reads the end of its input and
  // stops the server (if it still runs) and removes its folder.
  const std::string script =
      "read -r _; if [ -f \"$2/postmaster.pid\" ]; then $4 \"$3\" -D \"$2\" -m immediate -w "
      "stop; fi; rm -rf \"$1\"";
  // The script's $4 is left unquoted so that the shell splits this prefix into words; when it is
  // empty it vanishes and "$3", pg_ctl, becomes the command.
  std::string prefix;
  for (const std::string& word : ServerUserPrefix()) prefix += word + " ";
  std::vector<std::string> words = {
      "/bin/sh", "-c", script, "sh", folder_.string(), data_.string(), Tool("pg_ctl").string(),
      prefix};
  std::vector<char*> argv = ArgvOf(words);
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    QuietChild();
    // Done after QuietChild, which put /dev/null on 0. The writing end closes at exec, here and in
    // the other programs started, so it is the test process that keeps it open, and the watcher's
    // input ends when that process does.
    dup2(ends[0], 0);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(ends[0]);
  watcher_ = pid;
  watcher_pipe_ = ends[1];
}

Captured PrivateServer::AsServerUser(std::vector<std::string> argv) const {
  std::vector<std::string> words = ServerUserPrefix();
  words.insert(words.end(), argv.begin(), argv.end());
  return RunCommand(words);
}

void PrivateServer::Start() {
  // The log file matters to RunCommand too: without -l the server would inherit the captured
  // outputs and hold them open, and the read to their end would not return while it runs.
  const Captured started =
      AsServerUser({Tool("pg_ctl").string(), "-D", data_.string(), "-l",
                    (folder_ / "server.log").string(), "-w", "-t", "60", "start"});
  running_ = started.exit_code == 0;
  if (!running_) ADD_FAILURE() << "the server did not start:\n" << started.out << started.err;
}

void PrivateServer::StopImmediately() {
  const Captured stopped = AsServerUser(
      {Tool("pg_ctl").string(), "-D", data_.string(), "-m", "immediate", "-w", "stop"});
  if (stopped.exit_code != 0) ADD_FAILURE() << "the server did not stop:\n" << stopped.err;
  running_ = false;
}

// Runs as the tests' own user, since the socket trusts kSuperuser whoever asks. -X leaves out
// psqlrc files, and ON_ERROR_STOP makes psql stop at the first failing statement with a non-zero
// code; without it a script read from standard input goes on and ends with 0.
Captured PrivateServer::Psql(const std::string& sql, const std::string& database,
                             const std::vector<std::string>& options) {
  std::vector<std::string> argv = {
      Tool("psql").string(), "-X", "-q",       "-v", "ON_ERROR_STOP=1", "-h",
      folder_.string(),      "-U", kSuperuser, "-d", database};
  argv.insert(argv.end(), options.begin(), options.end());
  return RunCommand(argv, sql);
}

void PrivateServer::Sql(const std::string& sql, const std::string& database) {
  const Captured ran = Psql(sql, database);
  if (ran.exit_code != 0) ADD_FAILURE() << "psql failed: " << ran.err << "on:\n" << sql;
}

std::vector<CsvRow> PrivateServer::Csv(const std::string& query, const std::string& database) {
  const Captured ran =
      Psql(query, database, {"--csv", "-t", "-P", std::string("null=") + kCsvNull});
  if (ran.exit_code != 0) ADD_FAILURE() << "psql failed: " << ran.err << "on:\n" << query;
  return ParseCsv(ran.out);
}

std::string PrivateServer::Uri(const std::string& database, const std::string& user) const {
  return "postgresql://" + user + "@/" + database + "?host=" + folder_.string();
}

std::string PrivateServer::KeywordList(const std::string& database, const std::string& user) const {
  return "host=" + folder_.string() + " dbname=" + database + " user=" + user;
}

void PrivateServer::StartBackground(const std::string& sql, const std::string& database) {
  // One background session at a time. The call returns right after the fork, so a caller that
  // counts on a lock being held must first wait to see it.
  StopBackground();
  std::vector<std::string> words = {Tool("psql").string(),
                                    "-X",
                                    "-q",
                                    "-h",
                                    folder_.string(),
                                    "-U",
                                    kSuperuser,
                                    "-d",
                                    database,
                                    "-c",
                                    sql};
  std::vector<char*> argv = ArgvOf(words);
  background_ = fork();
  if (background_ == 0) {
    QuietChild();
    // libpq takes the application name from here; StopBackground finds the session in
    // pg_stat_activity by the same text, so the two must agree.
    setenv("PGAPPNAME", "clientes-test-background", 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
}

void PrivateServer::StopBackground() {
  // Also keeps kill from getting -1, which would signal every process this user may signal.
  if (background_ <= 0) return;
  // Its session may be waiting on the server, which would keep what it holds: ended there.
  if (running_) {
    Psql(
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
        "WHERE application_name = 'clientes-test-background'");
  }
  kill(background_, SIGTERM);
  waitpid(background_, nullptr, 0);
  background_ = -1;
}

void ServerEnvironment::SetUp() { g_shared = std::make_unique<PrivateServer>(); }

void ServerEnvironment::TearDown() { g_shared.reset(); }

PrivateServer& SharedServer() { return *g_shared; }

}  // namespace clientes::testing

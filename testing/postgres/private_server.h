// Test support: a PostgreSQL server of the tests' own, and the programs that talk to it.
//
// PrivateServer makes a fresh cluster with initdb in a new folder under /tmp and starts it
// with pg_ctl -w, listening on a Unix socket in that folder only (no TCP port). Every local
// sign-in is trusted except the role kPasswordRole, which must give kPassword. PostgreSQL
// refuses to run as root, so when the tests run as root the server runs as the `postgres`
// system user that the package creates, the folder made theirs. The server is stopped and
// its folder removed when the object goes, and also when the test process ends any other
// way (a crash, a kill): a watcher started with it waits for the process to go and then
// stops the server itself. Nothing here touches the system's own cluster.
//
// ServerEnvironment is the gtest Environment that gives a whole test binary one server
// (SharedServer()); register it in main or with ::testing::AddGlobalTestEnvironment.
// Failures of the server's own tools are test failures (ADD_FAILURE with what they said).
#ifndef CLIENTES_TESTING_POSTGRES_PRIVATE_SERVER_H_
#define CLIENTES_TESTING_POSTGRES_PRIVATE_SERVER_H_

#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace clientes::testing {

inline constexpr char kSuperuser[] = "postgres";
// The role that signs in with a password, and its password.
inline constexpr char kPasswordRole[] = "cajero";
inline constexpr char kPassword[] = "s3cr3t-Kw9";

// What a program wrote and how it ended.
struct Captured {
  int exit_code = -1;  // 128 + n after signal n
  std::string out, err;
};

// Runs `argv` (no shell) with `input` on its standard input and waits for it.
Captured RunCommand(const std::vector<std::string>& argv, const std::string& input = "");

// One row of psql's CSV output: a field's text, or none for a NULL.
using CsvRow = std::vector<std::optional<std::string>>;

// What psql prints for a NULL in the CSV that Csv reads (psql writes an empty text as
// nothing, unquoted, as it writes a NULL by default).
inline constexpr char kCsvNull[] = "\\N(null)";

// Reads psql --csv output printed with kCsvNull for a NULL.
std::vector<CsvRow> ParseCsv(const std::string& csv);

class PrivateServer {
 public:
  PrivateServer();
  ~PrivateServer();
  PrivateServer(const PrivateServer&) = delete;
  PrivateServer& operator=(const PrivateServer&) = delete;

  // The folder of the server's socket (its host name for libpq).
  const std::filesystem::path& socket_directory() const { return folder_; }
  bool running() const { return running_; }

  // Runs SQL with psql as the superuser in `database`; a failure fails the test.
  void Sql(const std::string& sql, const std::string& database = "postgres");
  // A query's rows as `psql --csv` prints them, without the heading.
  std::vector<CsvRow> Csv(const std::string& query, const std::string& database = "postgres");
  // psql's run of `sql` as it ended (nothing checked).
  Captured Psql(const std::string& sql, const std::string& database = "postgres",
                const std::vector<std::string>& options = {});

  // How libpq's clients name this server: "postgresql://USER@/DATABASE?host=FOLDER", and
  // the keyword list "host=FOLDER dbname=DATABASE user=USER".
  std::string Uri(const std::string& database, const std::string& user = kSuperuser) const;
  std::string KeywordList(const std::string& database, const std::string& user = kSuperuser) const;

  // Stops the server at once, as a crash would (pg_ctl stop -m immediate), and starts it
  // again.
  void StopImmediately();
  void Start();

  // Starts psql in the background on `sql` (which may hold a session open, with a lock,
  // say); it is killed when the tests call StopBackground or the server goes.
  void StartBackground(const std::string& sql, const std::string& database);
  void StopBackground();

 private:
  // Runs a server tool as the user the server runs as.
  Captured AsServerUser(std::vector<std::string> argv) const;
  void StartWatcher();

  std::filesystem::path folder_;
  std::filesystem::path data_;
  bool running_ = false;
  pid_t watcher_ = -1;
  int watcher_pipe_ = -1;  // its other end is the watcher's input
  pid_t background_ = -1;
};

class ServerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;
};

// The server of this test binary's ServerEnvironment. REQUIRES: the environment is set up.
PrivateServer& SharedServer();

}  // namespace clientes::testing

#endif  // CLIENTES_TESTING_POSTGRES_PRIVATE_SERVER_H_

// One session with a PostgreSQL server through libpq, shared by the Database and every
// ResultSet made from it.
//
// The session is read-only (default_transaction_read_only), names itself to the server
// (application_name, unless the user's parameters name it) and gives every statement a time
// limit (kStatementSeconds) and a shorter one for waiting on another session's lock
// (kLockSeconds); its dates are ISO, its floats shortest-exact, its bytea hex, its text
// UTF-8. Every statement (or script of statements) runs in a transaction of its own that ends
// with it: nothing is held on the server between calls, so a browse left open for a day keeps
// nothing from being cleaned up. A scan of a whole table always starts at its first page (no
// synchronized scans), so a query without ORDER BY gives its rows in the same order each time
// its plan is the same. While a statement runs the session asks the program's wait watch
// (wait_watch.h) whether to go on, about every kWaitWatchInterval, and cancels it on the
// server when the answer is no; the time limits stay, for a statement waiting on the server
// holds up others.
//
// When the connection turns out lost (the server restarted, the network dropped), the
// statement's run connects once more, quietly, and runs it again; when that fails too, the
// failure is a DataError. Every failure is a DataError with a sentence naming the server and
// what was being done; none holds the password.
#ifndef CLIENTES_PLATFORM_POSTGRES_POSTGRES_SESSION_H_
#define CLIENTES_PLATFORM_POSTGRES_POSTGRES_SESSION_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/postgres/libpq.h"
#include "platform/postgres/server_name.h"

namespace clientes {

inline constexpr int kStatementSeconds = 60;
inline constexpr int kLockSeconds = 5;

// A result of the server's, freed when it goes.
class PgResult {
 public:
  explicit PgResult(PGresult* result) : result_(result) {}
  PGresult* get() const { return result_.get(); }

  int rows() const { return Libpq().PQntuples(result_.get()); }
  int columns() const { return Libpq().PQnfields(result_.get()); }
  bool null(int row, int column) const {
    return Libpq().PQgetisnull(result_.get(), row, column) != 0;
  }
  std::string_view text(int row, int column) const {
    return {Libpq().PQgetvalue(result_.get(), row, column),
            static_cast<size_t>(Libpq().PQgetlength(result_.get(), row, column))};
  }

 private:
  struct Clear {
    void operator()(PGresult* result) const noexcept { Libpq().PQclear(result); }
  };
  std::unique_ptr<PGresult, Clear> result_;
};

// A statement's parameters, as text (none: NULL).
using Parameters = std::vector<std::optional<std::string>>;

// How the server may carry out a statement. Parallel workers that share a scan hand their
// rows on as each finds them, so the rows of a plan that uses them come in no fixed order:
// kOneProcess keeps the plan to one process, whose order is the same each time; kParallel
// lets the server's own settings decide (a count goes faster shared); kUnchanged leaves it
// as the statement before had it.
enum class Plan : uint8_t { kUnchanged, kParallel, kOneProcess };

class PostgresSession {
 public:
  // Connects. Throws DataError when the server cannot be reached, refuses the sign-in (a
  // wrong or missing password), or has no such database.
  explicit PostgresSession(ServerParameters parameters);
  ~PostgresSession();
  PostgresSession(const PostgresSession&) = delete;
  PostgresSession& operator=(const PostgresSession&) = delete;

  // Runs one statement with `parameters` ($1, $2, ...) and answers its rows. `doing` names
  // the work in failures ("read the table \"Clientes\""). Throws DataError: the statement
  // failed, took longer than the time limit, waited too long for a lock, was stopped at the
  // user's request, or the connection was lost and could not be made again.
  PgResult Run(const std::string& sql, const Parameters& parameters, std::string_view doing,
               Plan plan = Plan::kUnchanged);

  // Runs `script`, statements without parameters separated by semicolons, as one round: one
  // transaction that ends with its last statement (or its first failure), so nothing it made,
  // a cursor say, outlives the call. Hands each statement's result to `take` as it comes; a
  // query's rows come one at a time, each a result of its own (PGRES_SINGLE_TUPLE) before
  // the query's own result with none, so that no more than one row is held at once. When the
  // connection is lost on the way and made again, the script runs again from its start,
  // `restart` called first. Throws as Run.
  void RunScript(const std::string& script, std::string_view doing,
                 const std::function<void()>& restart, const std::function<void(PgResult)>& take);

  // The columns a statement would give (its rows' description, nothing run). Throws as Run.
  PgResult Describe(const std::string& sql, std::string_view doing);

  // The server as the sentences name it ("db.example.org:5432"), the database and the user.
  const std::string& server() const { return server_; }
  const std::string& database() const { return database_; }
  const std::string& user() const { return user_; }

 private:
  // How the results of what was sent ended: all of them came (each good one handed on), or
  // the first failure (nothing after it is handed on), or the connection was lost.
  struct Answer {
    bool complete = false;
    PgResult failure{nullptr};
  };

  void Connect();
  void Prepare();
  // Keeps the plans of the statements sent next to `plan` (kUnchanged: as they are). False
  // when the connection was lost on the way; throws DataError when the server refuses.
  bool UsePlan(Plan plan);
  // Sends with `send` (under `plan`) and hands each result to `take` as it comes, `restart`
  // called before each sending; reconnects once, and sends again, when the connection was
  // lost on the way.
  void Exchange(const std::function<int()>& send, Plan plan, const std::function<void()>& restart,
                const std::function<void(PgResult)>& take, std::string_view doing);
  // Waits for the results of what was sent, stoppable, handing each good one to `take`.
  Answer Await(bool* stopped, const std::function<void(PgResult)>& take);
  [[noreturn]] void FailOn(const PgResult& result, bool stopped, std::string_view doing) const;
  bool Lost() const;

  ServerParameters parameters_;
  PGconn* connection_ = nullptr;
  std::string server_;
  std::string database_;
  std::string user_;
  Plan plan_ = Plan::kParallel;  // as the session's settings now keep it
};

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_POSTGRES_POSTGRES_SESSION_H_

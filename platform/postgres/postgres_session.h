// One session with a PostgreSQL server through libpq, shared by the Database and every
// ResultSet made from it.
//
// The session is read-only (default_transaction_read_only), names itself to the server
// (application_name, unless the user's parameters name it) and gives every statement a time
// limit (kStatementSeconds) and a shorter one for waiting on another session's lock
// (kLockSeconds); its dates are ISO, its floats shortest-exact, its bytea hex, its text
// UTF-8. Every statement runs alone, in a transaction of its own that ends with it: nothing is
// held on the server between calls, so a browse left open for a day keeps nothing from being
// cleaned up. While a statement runs the session asks StopRequested() (stop_request.h) a few
// times a second, and cancels it on the server when the answer is yes.
//
// When the connection turns out lost (the server restarted, the network dropped), the
// statement's run connects once more, quietly, and runs it again; when that fails too, the
// failure is a DataError. Every failure is a DataError with a sentence naming the server and
// what was being done; none holds the password.
#ifndef CLIENTES_PLATFORM_POSTGRES_POSTGRES_SESSION_H_
#define CLIENTES_PLATFORM_POSTGRES_POSTGRES_SESSION_H_

#include <libpq-fe.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/postgres/server_name.h"

namespace clientes {

inline constexpr int kStatementSeconds = 60;
inline constexpr int kLockSeconds = 5;

// A result of the server's, freed when it goes.
class PgResult {
 public:
  explicit PgResult(PGresult* result) : result_(result) {}
  PGresult* get() const { return result_.get(); }

  int rows() const { return PQntuples(result_.get()); }
  int columns() const { return PQnfields(result_.get()); }
  bool null(int row, int column) const { return PQgetisnull(result_.get(), row, column) != 0; }
  std::string_view text(int row, int column) const {
    return {PQgetvalue(result_.get(), row, column),
            static_cast<size_t>(PQgetlength(result_.get(), row, column))};
  }

 private:
  struct Clear {
    void operator()(PGresult* result) const noexcept { PQclear(result); }
  };
  std::unique_ptr<PGresult, Clear> result_;
};

// A statement's parameters, as text (none: NULL).
using Parameters = std::vector<std::optional<std::string>>;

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
  PgResult Run(const std::string& sql, const Parameters& parameters, std::string_view doing);

  // The columns a statement would give (its rows' description, nothing run). Throws as Run.
  PgResult Describe(const std::string& sql, std::string_view doing);

  // The server as the sentences name it ("db.example.org:5432"), the database and the user.
  const std::string& server() const { return server_; }
  const std::string& database() const { return database_; }
  const std::string& user() const { return user_; }

 private:
  void Connect();
  void Prepare();
  // Sends with `send`, waits for the answer and checks it; reconnects once when the
  // connection was lost on the way.
  template <class Send>
  PgResult Exchange(const Send& send, std::string_view doing);
  // The last result of the statement sent, stoppable; nullptr when the connection was lost.
  PgResult Await(bool* stopped);
  [[noreturn]] void FailOn(const PgResult& result, bool stopped, std::string_view doing) const;
  bool Lost() const;

  ServerParameters parameters_;
  PGconn* connection_ = nullptr;
  std::string server_;
  std::string database_;
  std::string user_;
};

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_POSTGRES_POSTGRES_SESSION_H_

/*
 * Runs SQL over one libpq connection and turns failures into DataError sentences. Connect opens
 * the connection and Prepare applies the session settings, which a reset makes necessary again.
 * Run, RunScript and Describe give Exchange a function that sends; Exchange sets the plan, sends,
 * lets Await read the results, and then returns, reconnects and sends once more, or throws. They
 * share connection_ and plan_, and plan_ has to match what the server was last told.
 */
#include "platform/postgres/postgres_session.h"

#include <poll.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/data/data_error.h"
#include "platform/data/wait_watch.h"
#include "platform/postgres/libpq.h"

namespace clientes {
namespace {

// How long a connection may take to be made, unless the user's parameters say.
constexpr char kConnectSeconds[] = "10";

// SQLSTATEs the sentences tell apart.
constexpr std::string_view kQueryCanceled = "57014";
constexpr std::string_view kLockNotAvailable = "55P03";

// Sent as one string, the SETs share one implicit transaction: if one is refused, none takes
// effect. The limits come out as '60s' and '5s'. Code that reads values relies on these formats,
// as ReadByteaHex does on hex.
std::string SessionSettings() {
  return "SET default_transaction_read_only = on; SET statement_timeout = '" +
         std::to_string(kStatementSeconds) + "s'; SET lock_timeout = '" +
         std::to_string(kLockSeconds) +
         "s'; SET DateStyle = 'ISO, YMD'; SET IntervalStyle = 'postgres'; "
         "SET extra_float_digits = 1; SET bytea_output = 'hex'; SET synchronize_seqscans = off";
}

// Final periods go because callers end the sentence themselves: " timed out.\n" becomes "timed
// out". Text of only blanks and periods comes back empty.
std::string Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  while (!text.empty() &&
         (std::isspace(static_cast<unsigned char>(text.back())) || text.back() == '.')) {
    text.remove_suffix(1);
  }
  return std::string(text);
}

// libpq's account of a failed connection in one line: each attempt's reason without the
// "connection to server ... failed:" before it or the "FATAL:" severity, joined by dashes
// (an alert box takes a semicolon for the end of a line).
std::string ConnectionReason(const PGconn* connection) {
  if (connection == nullptr) return "out of memory";
  // True only when the server wanted a password and libpq had none to send; a wrong password is
  // told by the loop below in the server's words.
  if (Libpq().PQconnectionNeedsPassword(connection) != 0) {
    return "the server asks for a password, and none was given (in the name, PGPASSWORD or "
           "~/.pgpass)";
  }
  std::string reasons;
  std::string_view text = Libpq().PQerrorMessage(connection);
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    // This goes before the severity, which is looked for only at the start of what is left: "...
    // port 5432 failed: FATAL:  no such role" ends as "no such role". 9 is the length of " failed:
    // ".
    if (const size_t failed = line.find(" failed: "); failed != std::string_view::npos) {
      line.remove_prefix(failed + 9);
    }
    for (std::string_view severity : {"FATAL:", "ERROR:"}) {
      if (line.starts_with(severity)) line.remove_prefix(severity.size());
    }
    std::string reason = Trim(line);
    // Attempts at several addresses of one host often fail alike. The test is for a substring, so
    // a reason contained in an earlier, longer one is dropped too.
    if (reason.empty() || reasons.find(reason) != std::string::npos) continue;
    reasons += (reasons.empty() ? "" : " - ") + reason;
  }
  return reasons.empty() ? "no reason given" : reasons;
}

std::string ServerOf(const PGconn* connection) {
  const char* host = connection ? Libpq().PQhost(connection) : nullptr;
  const char* port = connection ? Libpq().PQport(connection) : nullptr;
  std::string server = host != nullptr && *host != '\0' ? host : "localhost";
  if (port != nullptr && *port != '\0') server += std::string(":") + port;
  return server;
}

// The view points into `result` and lasts no longer than it. A null result or an absent field
// gives an empty view.
std::string_view Field(const PGresult* result, int field) {
  const char* text = result ? Libpq().PQresultErrorField(result, field) : nullptr;
  return text ? text : "";
}

}  // namespace

PostgresSession::PostgresSession(ServerParameters parameters) : parameters_(std::move(parameters)) {
  Connect();
}

PostgresSession::~PostgresSession() { Libpq().PQfinish(connection_); }

void PostgresSession::Connect() {
  std::vector<const char*> keywords, values;
  // Keeps pointers, not copies, so each string has to live until PQconnectdbParams returns. That
  // is why the keywords and values below are named locals: a literal passed straight in would
  // become a temporary and leave a dangling pointer.
  const auto add = [&](const std::string& keyword, const std::string& value) {
    keywords.push_back(keyword.c_str());
    values.push_back(value.c_str());
  };
  // First what the user's parameters may replace, last what they may not.
  const std::string application = "fallback_application_name";
  const std::string program = program_invocation_short_name;
  const std::string timeout = "connect_timeout", seconds = kConnectSeconds;
  add(application, program);
  // libpq ranks a parameter above its environment variable, so adding the default regardless would
  // override the user's PGCONNECT_TIMEOUT.
  if (std::getenv("PGCONNECT_TIMEOUT") == nullptr) add(timeout, seconds);
  // Over TCP, a peer that went silent (a dropped network) is found out within a minute.
  const std::string idle = "keepalives_idle", idle_seconds = "30";
  const std::string interval = "keepalives_interval", interval_seconds = "10";
  // 30 idle seconds and 3 unanswered probes 10 seconds apart: 30 + 3 * 10 = 60.
  const std::string count = "keepalives_count", probes = "3";
  add(idle, idle_seconds);
  add(interval, interval_seconds);
  add(count, probes);
  // Of a repeated keyword libpq takes the last value that is not empty, so these replace the
  // defaults above and client_encoding below replaces theirs.
  for (const auto& [keyword, value] : parameters_.keywords) add(keyword, value);
  const std::string encoding = "client_encoding", utf8 = "UTF8";
  add(encoding, utf8);
  keywords.push_back(nullptr);
  values.push_back(nullptr);
  // With expand_dbname libpq unfolds the first dbname when it is a URI or a keyword list, which is
  // where ParametersOf puts one.
  connection_ = Libpq().PQconnectdbParams(keywords.data(), values.data(), /*expand_dbname=*/1);
  server_ = ServerOf(connection_);
  database_ = connection_ && Libpq().PQdb(connection_) ? Libpq().PQdb(connection_) : "";
  user_ = connection_ && Libpq().PQuser(connection_) ? Libpq().PQuser(connection_) : "";
  if (connection_ == nullptr || Libpq().PQstatus(connection_) != CONNECTION_OK) {
    const std::string reason = ConnectionReason(connection_);
    // Freed here because the constructor is about to throw, and then no destructor runs. The names
    // and `reason` are copied before this, since libpq's strings go with the connection.
    Libpq().PQfinish(connection_);
    connection_ = nullptr;
    throw DataError("Cannot connect to the database " + Quoted(database_) +
                    " on the PostgreSQL server " + Quoted(server_) + ": " + reason + ".");
  }
  // The server's notices (a warning as it shuts down) are no concern of the user's.
  Libpq().PQsetNoticeProcessor(
      connection_, [](void*, const char*) {}, nullptr);
  Prepare();
}

void PostgresSession::Prepare() {
  PgResult settings(Libpq().PQexec(connection_, SessionSettings().c_str()));
  if (Libpq().PQresultStatus(settings.get()) != PGRES_COMMAND_OK) {
    throw DataError("The PostgreSQL server " + Quoted(server_) +
                    " refused this program's session settings: " +
                    Trim(Libpq().PQerrorMessage(connection_)) + ".");
  }
  // A new session has the server's own parallel setting. A kOneProcess remembered from the old one
  // would make UsePlan skip a SET that is needed.
  plan_ = Plan::kParallel;
}

// Costs a round trip only when the plan changes: two kOneProcess statements in a row send one SET.
// plan_ moves only after the server has agreed.
bool PostgresSession::UsePlan(Plan plan) {
  if (plan == Plan::kUnchanged || plan == plan_) return true;
  PgResult set(Libpq().PQexec(connection_, plan == Plan::kOneProcess
                                               ? "SET max_parallel_workers_per_gather = 0"
                                               : "RESET max_parallel_workers_per_gather"));
  if (Libpq().PQresultStatus(set.get()) == PGRES_COMMAND_OK) {
    plan_ = plan;
    return true;
  }
  // False leads Exchange to reconnect, and its second attempt asks for the plan again.
  if (Lost()) return false;
  throw DataError("The PostgreSQL server " + Quoted(server_) +
                  " refused this program's session settings: " +
                  Trim(Libpq().PQerrorMessage(connection_)) + ".");
}

// libpq marks a connection bad only once reading or writing has failed, so a server gone since the
// last call still looks connected. Exchange therefore asks again after an attempt.
bool PostgresSession::Lost() const {
  return connection_ == nullptr || Libpq().PQstatus(connection_) == CONNECTION_BAD;
}

// Reads until PQgetResult gives null, which means the command is over and the connection can take
// another. `*stopped` says that a cancel was sent, not that it worked: a statement that finishes
// first still succeeds.
PostgresSession::Answer PostgresSession::Await(bool* stopped,
                                               const std::function<void(PgResult)>& take) {
  Answer answer;
  const WaitWatch* watch = InstalledWaitWatch();
  const auto sent = std::chrono::steady_clock::now();
  for (;;) {
    // PQgetResult would block while the connection is busy; waiting in poll, one interval at a
    // time, gives the watch its turns.
    while (Libpq().PQisBusy(connection_) != 0) {
      pollfd ready{Libpq().PQsocket(connection_), POLLIN, 0};
      const int polled = poll(&ready, 1, static_cast<int>(kWaitWatchInterval.count()));
      if (polled < 0 && errno != EINTR) return answer;
      const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - sent);
      if (polled == 0 && !*stopped && watch != nullptr && !(*watch)(WaitReason::kWorking, waited)) {
        // The server answers the cancel with the statement's failure, which ends the wait.
        std::array<char, 256> error{};
        PGcancel* cancel = Libpq().PQgetCancel(connection_);
        Libpq().PQcancel(cancel, error.data(), static_cast<int>(error.size()));
        Libpq().PQfreeCancel(cancel);
        *stopped = true;
      }
      // Without this PQisBusy would not change, and poll would return at once for the same unread
      // bytes.
      if (Libpq().PQconsumeInput(connection_) == 0) return answer;
    }
    PgResult next(Libpq().PQgetResult(connection_));
    if (next.get() == nullptr) {
      answer.complete = true;
      return answer;
    }
    // The first failure is the statement's; nothing after it counts.
    if (answer.failure.get() != nullptr) continue;
    const ExecStatusType status = Libpq().PQresultStatus(next.get());
    if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK || status == PGRES_SINGLE_TUPLE) {
      take(std::move(next));
    } else {
      answer.failure = std::move(next);
    }
  }
}

void PostgresSession::Exchange(const std::function<int()>& send, Plan plan,
                               const std::function<void()>& restart,
                               const std::function<void(PgResult)>& take, std::string_view doing) {
  for (int attempt = 0;; ++attempt) {
    bool stopped = false;
    // The order matters: no plan is set on a lost connection, and nothing is sent before its plan
    // holds. A zero from send() takes the same path as a loss.
    if (!Lost() && UsePlan(plan) && send() != 0) {
      // Comes after the send but before any result is read, so what `take` gathered in a lost
      // first attempt is dropped before the second fills it.
      restart();
      const Answer answer = Await(&stopped, take);
      if (answer.complete && answer.failure.get() == nullptr) return;
      // On a live connection the failure is the statement's own, and FailOn throws; sending again
      // would not be for a loss.
      if (!Lost()) FailOn(answer.failure, stopped, doing);
    }
    // The connection is lost: made again once, quietly, and the statement sent again.
    if (attempt == 0 && !stopped && connection_ != nullptr) {
      // Connects with the same parameters as before. A statement the user stopped does not get
      // here, so it is not run a second time.
      Libpq().PQreset(connection_);
      if (Libpq().PQstatus(connection_) == CONNECTION_OK) {
        Prepare();
        continue;
      }
    }
    throw DataError("The connection to the PostgreSQL server " + Quoted(server_) +
                    " was lost and cannot be made again (" + ConnectionReason(connection_) +
                    "), so this program cannot " + std::string(doing) + ".");
  }
}

PgResult PostgresSession::Run(const std::string& sql, const Parameters& parameters,
                              std::string_view doing, Plan plan) {
  std::vector<const char*> values;
  values.reserve(parameters.size());
  for (const std::optional<std::string>& parameter : parameters) {
    // A null pointer is SQL NULL, while an empty string stays an empty string. The pointers reach
    // into `parameters`, which outlives both attempts.
    values.push_back(parameter ? parameter->c_str() : nullptr);
  }
  PgResult last(nullptr);
  Exchange(
      [&] {
        return Libpq().PQsendQueryParams(connection_, sql.c_str(), static_cast<int>(values.size()),
                                         nullptr, values.data(), nullptr, nullptr, 0);
      },
      plan, [&] { last = PgResult(nullptr); }, [&](PgResult result) { last = std::move(result); },
      doing);
  return last;
}

void PostgresSession::RunScript(const std::string& script, std::string_view doing,
                                const std::function<void()>& restart,
                                const std::function<void(PgResult)>& take) {
  Exchange(
      [&] {
        const int sent = Libpq().PQsendQuery(connection_, script.c_str());
        // libpq accepts this mode only between the send and the first result, so it is set here,
        // where a second sending sets it again.
        if (sent != 0) Libpq().PQsetSingleRowMode(connection_);
        return sent;
      },
      Plan::kUnchanged, restart, take, doing);
}

// Prepares the unnamed statement, then asks for its description, whose result replaces that of the
// preparing. The next unnamed statement, such as Run's, takes its place, so nothing is
// deallocated.
PgResult PostgresSession::Describe(const std::string& sql, std::string_view doing) {
  PgResult description(nullptr);
  const auto keep = [&](PgResult result) { description = std::move(result); };
  const auto forget = [&] { description = PgResult(nullptr); };
  Exchange([&] { return Libpq().PQsendPrepare(connection_, "", sql.c_str(), 0, nullptr); },
           Plan::kUnchanged, forget, keep, doing);
  Exchange([&] { return Libpq().PQsendDescribePrepared(connection_, ""); }, Plan::kUnchanged,
           forget, keep, doing);
  return description;
}

void PostgresSession::FailOn(const PgResult& result, bool stopped, std::string_view doing) const {
  const std::string_view state = Field(result.get(), PG_DIAG_SQLSTATE);
  const std::string on = " on the PostgreSQL server " + Quoted(server_);
  // A cancel and the statement time limit both report 57014; only `stopped` tells them apart, so
  // this test comes first.
  if (stopped && state == kQueryCanceled) {
    throw DataError("Stopped at the user's request: this program did not " + std::string(doing) +
                    ".");
  }
  if (state == kQueryCanceled) {
    throw DataError("Cannot " + std::string(doing) + on + ": it took longer than the " +
                    std::to_string(kStatementSeconds) + " seconds a statement may take.");
  }
  if (state == kLockNotAvailable) {
    throw DataError("Cannot " + std::string(doing) + on +
                    ": another session holds a lock on it, and " + std::to_string(kLockSeconds) +
                    " seconds have passed.");
  }
  std::string reason = Trim(Field(result.get(), PG_DIAG_MESSAGE_PRIMARY));
  // Also covers an empty `result`, left when the wait broke off before the server reported a
  // failure.
  if (reason.empty()) reason = Trim(Libpq().PQerrorMessage(connection_));
  throw DataError("Cannot " + std::string(doing) + on + ": " + reason + ".");
}

}  // namespace clientes

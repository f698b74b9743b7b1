#include "platform/postgres/postgres_session.h"

#include <poll.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/data/data_error.h"
#include "platform/data/stop_request.h"

namespace clientes {
namespace {

// How often a statement that has not answered asks whether the user wants it stopped.
constexpr int kStopPollMilliseconds = 100;
// How long a connection may take to be made, unless the user's parameters say.
constexpr char kConnectSeconds[] = "10";

// SQLSTATEs the sentences tell apart.
constexpr std::string_view kQueryCanceled = "57014";
constexpr std::string_view kLockNotAvailable = "55P03";

std::string SessionSettings() {
  return "SET default_transaction_read_only = on; SET statement_timeout = '" +
         std::to_string(kStatementSeconds) + "s'; SET lock_timeout = '" +
         std::to_string(kLockSeconds) +
         "s'; SET DateStyle = 'ISO, YMD'; SET IntervalStyle = 'postgres'; "
         "SET extra_float_digits = 1; SET bytea_output = 'hex'";
}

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
  if (PQconnectionNeedsPassword(connection) != 0) {
    return "the server asks for a password, and none was given (in the name, PGPASSWORD or "
           "~/.pgpass)";
  }
  std::string reasons;
  std::string_view text = PQerrorMessage(connection);
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (const size_t failed = line.find(" failed: "); failed != std::string_view::npos) {
      line.remove_prefix(failed + 9);
    }
    for (std::string_view severity : {"FATAL:", "ERROR:"}) {
      if (line.starts_with(severity)) line.remove_prefix(severity.size());
    }
    std::string reason = Trim(line);
    if (reason.empty() || reasons.find(reason) != std::string::npos) continue;
    reasons += (reasons.empty() ? "" : " - ") + reason;
  }
  return reasons.empty() ? "no reason given" : reasons;
}

std::string ServerOf(const PGconn* connection) {
  const char* host = connection ? PQhost(connection) : nullptr;
  const char* port = connection ? PQport(connection) : nullptr;
  std::string server = host != nullptr && *host != '\0' ? host : "localhost";
  if (port != nullptr && *port != '\0') server += std::string(":") + port;
  return server;
}

std::string_view Field(const PGresult* result, int field) {
  const char* text = result ? PQresultErrorField(result, field) : nullptr;
  return text ? text : "";
}

}  // namespace

PostgresSession::PostgresSession(ServerParameters parameters) : parameters_(std::move(parameters)) {
  Connect();
}

PostgresSession::~PostgresSession() { PQfinish(connection_); }

void PostgresSession::Connect() {
  std::vector<const char*> keywords, values;
  const auto add = [&](const std::string& keyword, const std::string& value) {
    keywords.push_back(keyword.c_str());
    values.push_back(value.c_str());
  };
  // First what the user's parameters may replace, last what they may not.
  const std::string application = "fallback_application_name";
  const std::string program = program_invocation_short_name;
  const std::string timeout = "connect_timeout", seconds = kConnectSeconds;
  add(application, program);
  if (std::getenv("PGCONNECT_TIMEOUT") == nullptr) add(timeout, seconds);
  // Over TCP, a peer that went silent (a dropped network) is found out within a minute.
  const std::string idle = "keepalives_idle", idle_seconds = "30";
  const std::string interval = "keepalives_interval", interval_seconds = "10";
  const std::string count = "keepalives_count", probes = "3";
  add(idle, idle_seconds);
  add(interval, interval_seconds);
  add(count, probes);
  for (const auto& [keyword, value] : parameters_.keywords) add(keyword, value);
  const std::string encoding = "client_encoding", utf8 = "UTF8";
  add(encoding, utf8);
  keywords.push_back(nullptr);
  values.push_back(nullptr);
  connection_ = PQconnectdbParams(keywords.data(), values.data(), /*expand_dbname=*/1);
  server_ = ServerOf(connection_);
  database_ = connection_ && PQdb(connection_) ? PQdb(connection_) : "";
  user_ = connection_ && PQuser(connection_) ? PQuser(connection_) : "";
  if (connection_ == nullptr || PQstatus(connection_) != CONNECTION_OK) {
    const std::string reason = ConnectionReason(connection_);
    PQfinish(connection_);
    connection_ = nullptr;
    throw DataError("Cannot connect to the database " + Quoted(database_) +
                    " on the PostgreSQL server " + Quoted(server_) + ": " + reason + ".");
  }
  // The server's notices (a warning as it shuts down) are no concern of the user's.
  PQsetNoticeProcessor(
      connection_, [](void*, const char*) {}, nullptr);
  Prepare();
}

void PostgresSession::Prepare() {
  PgResult settings(PQexec(connection_, SessionSettings().c_str()));
  if (PQresultStatus(settings.get()) != PGRES_COMMAND_OK) {
    throw DataError(
        "The PostgreSQL server " + Quoted(server_) +
        " refused this program's session settings: " + Trim(PQerrorMessage(connection_)) + ".");
  }
}

bool PostgresSession::Lost() const {
  return connection_ == nullptr || PQstatus(connection_) == CONNECTION_BAD;
}

PgResult PostgresSession::Await(bool* stopped) {
  PgResult last(nullptr);
  for (;;) {
    while (PQisBusy(connection_) != 0) {
      pollfd ready{PQsocket(connection_), POLLIN, 0};
      const int polled = poll(&ready, 1, kStopPollMilliseconds);
      if (polled < 0 && errno != EINTR) return PgResult(nullptr);
      if (polled == 0 && !*stopped && StopRequested()) {
        // The server answers the cancel with the statement's failure, which ends the wait.
        std::array<char, 256> error{};
        PGcancel* cancel = PQgetCancel(connection_);
        PQcancel(cancel, error.data(), static_cast<int>(error.size()));
        PQfreeCancel(cancel);
        *stopped = true;
      }
      if (PQconsumeInput(connection_) == 0) return PgResult(nullptr);
    }
    PGresult* next = PQgetResult(connection_);
    if (next == nullptr) return last;
    // The first failure is the statement's; nothing after it replaces it.
    const ExecStatusType status = PQresultStatus(last.get());
    if (last.get() == nullptr || (status != PGRES_FATAL_ERROR && status != PGRES_BAD_RESPONSE)) {
      last = PgResult(next);
    } else {
      PQclear(next);
    }
  }
}

template <class Send>
PgResult PostgresSession::Exchange(const Send& send, std::string_view doing) {
  for (int attempt = 0;; ++attempt) {
    bool stopped = false;
    if (!Lost() && send() != 0) {
      PgResult result = Await(&stopped);
      const ExecStatusType status = PQresultStatus(result.get());
      if (result.get() != nullptr && (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK)) {
        return result;
      }
      if (!Lost()) FailOn(result, stopped, doing);
    }
    // The connection is lost: made again once, quietly, and the statement sent again.
    if (attempt == 0 && !stopped && connection_ != nullptr) {
      PQreset(connection_);
      if (PQstatus(connection_) == CONNECTION_OK) {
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
                              std::string_view doing) {
  std::vector<const char*> values;
  values.reserve(parameters.size());
  for (const std::optional<std::string>& parameter : parameters) {
    values.push_back(parameter ? parameter->c_str() : nullptr);
  }
  return Exchange(
      [&] {
        return PQsendQueryParams(connection_, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                 values.data(), nullptr, nullptr, 0);
      },
      doing);
}

PgResult PostgresSession::Describe(const std::string& sql, std::string_view doing) {
  Exchange([&] { return PQsendPrepare(connection_, "", sql.c_str(), 0, nullptr); }, doing);
  return Exchange([&] { return PQsendDescribePrepared(connection_, ""); }, doing);
}

void PostgresSession::FailOn(const PgResult& result, bool stopped, std::string_view doing) const {
  const std::string_view state = Field(result.get(), PG_DIAG_SQLSTATE);
  const std::string on = " on the PostgreSQL server " + Quoted(server_);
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
  if (reason.empty()) reason = Trim(PQerrorMessage(connection_));
  throw DataError("Cannot " + std::string(doing) + on + ": " + reason + ".");
}

}  // namespace clientes

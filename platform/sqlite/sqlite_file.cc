#include "platform/sqlite/sqlite_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <utility>

#include "platform/data/data_error.h"
#include "platform/sqlite/sqlite_text_search.h"

namespace clientes {
namespace {

// How long a read waits for another process's lock before it gives up.
constexpr int kBusyTimeoutMs = 1000;
// How long one operation (opening, running a query, reading rows) may take: a damaged or
// hostile file (an endless recursive view, say) is interrupted rather than left to hang.
constexpr std::chrono::milliseconds kOperationTimeLimit{4000};
// SQLite asks every kProgressSteps virtual-machine steps whether to interrupt.
constexpr int kProgressSteps = 10000;

}  // namespace

std::string QuotedIdentifier(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

// A copy of a database file (and its write-ahead log, when it has one) in a private
// directory of its own, removed with everything in it when the copy goes.
class PrivateCopy {
 public:
  explicit PrivateCopy(const std::filesystem::path& original) {
    std::error_code error;
    std::string pattern =
        (std::filesystem::temp_directory_path(error) / "clientes-XXXXXX").string();
    if (error || mkdtemp(pattern.data()) == nullptr) Refuse(original, std::strerror(errno));
    directory_ = pattern;
    file_ = directory_ / "database";
    std::filesystem::copy_file(original, file_, error);
    const std::filesystem::path log = original.string() + "-wal";
    if (!error && std::filesystem::exists(log)) {
      std::filesystem::copy_file(log, file_.string() + "-wal", error);
    }
    if (error) {
      Remove();
      Refuse(original, error.message());
    }
  }
  ~PrivateCopy() { Remove(); }
  PrivateCopy(const PrivateCopy&) = delete;
  PrivateCopy& operator=(const PrivateCopy&) = delete;

  const std::filesystem::path& file() const { return file_; }

 private:
  [[noreturn]] static void Refuse(const std::filesystem::path& original, const std::string& why) {
    throw DataError("The database file " + Quoted(original.string()) +
                    " is kept with a write-ahead log and could not be copied to a private "
                    "place to be read without changing its folder (" +
                    why + ").");
  }
  void Remove() {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }

  std::filesystem::path directory_;
  std::filesystem::path file_;
};

SqliteFile::SqliteFile(std::filesystem::path path, StopCheck stop)
    : path_(std::move(path)), stop_(std::move(stop)) {
  if (IsWalFile() && !HasOpenLog()) copy_ = std::make_shared<PrivateCopy>(path_);
  const std::string name = copy_ ? copy_->file().string() : path_.string();
  const int code = Open(name);
  if (code == SQLITE_OK && !copy_) header_fd_ = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (code != SQLITE_OK) {
    const std::string message = Message(code);
    Close();
    throw DataError(message);
  }
}

SqliteFile::SqliteFile(SiblingOf sibling)
    : path_(sibling.original->path_), copy_(sibling.original->copy_), long_operation_(true) {
  const int code = Open(copy_ ? copy_->file().string() : path_.string());
  if (code != SQLITE_OK) {
    const std::string message = Message(code);
    Close();
    throw DataError(message);
  }
}

std::shared_ptr<SqliteFile> SqliteFile::OpenSibling() const {
  return std::shared_ptr<SqliteFile>(new SqliteFile(SiblingOf{this}));
}

SqliteFile::~SqliteFile() {
  Close();
  if (header_fd_ >= 0) close(header_fd_);
}

std::string SqliteFile::Message(int code, std::string_view doing) const {
  const std::string file = Quoted(path_.string());
  const char* detail = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
  if (code == SQLITE_READONLY_ROLLBACK) {
    return "The database file " + file + " has an unfinished transaction, left in " +
           Quoted(path_.string() + "-journal") +
           " by a program that stopped while writing "
           "it. Open it once with the program that wrote it, or with sqlite3, to recover it; "
           "this program does not change the file.";
  }
  switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return "The database file " + file + " is locked by another process.";
    case SQLITE_NOTADB:
      return "The file " + file + " is not a database of a known format.";
    case SQLITE_INTERRUPT:
      return "Reading the database file " + file + " took longer than " +
             std::to_string(kOperationTimeLimit.count() / 1000) +
             " seconds; the file is damaged or the query too slow.";
    case SQLITE_CORRUPT:
      return "The database file " + file + " is damaged (" + detail + ").";
    default:
      return "Could not " + std::string(doing) + " the database file " + file + " (" + detail +
             ").";
  }
}

void SqliteFile::Fail(int code, std::string_view doing) const {
  if ((code & 0xff) == SQLITE_INTERRUPT && stopped_) throw DataStopped();
  throw DataError(Message(code, doing));
}

void SqliteFile::StartClock() {
  deadline_ = std::chrono::steady_clock::now() + kOperationTimeLimit;
  long_operation_ = false;
  stopped_ = false;
}

void SqliteFile::StartLongOperation() {
  long_operation_ = true;
  stopped_ = false;
}

void SqliteFile::Execute(const std::string& sql) const {
  const int code = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
  if (code != SQLITE_OK) Fail(sqlite3_extended_errcode(db_), "read");
}

Statement SqliteFile::Prepare(const std::string& sql) const {
  sqlite3_stmt* statement = nullptr;
  const int code =
      sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr);
  Statement owned(statement);
  if (code != SQLITE_OK) Fail(code, "read");
  return owned;
}

Statement SqliteFile::TryPrepare(const std::string& sql) const {
  sqlite3_stmt* statement = nullptr;
  const int code =
      sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr);
  Statement owned(statement);
  if (code == SQLITE_OK) return owned;
  // A lock, a damaged file or the time limit is the file's failure, not the statement's.
  const int primary = code & 0xff;
  if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_CORRUPT ||
      primary == SQLITE_NOTADB || primary == SQLITE_INTERRUPT || primary == SQLITE_NOMEM) {
    Fail(code, "read");
  }
  return nullptr;
}

std::optional<int64_t> SqliteFile::ScalarInteger(sqlite3_stmt* statement) const {
  StatementRun run(statement);
  const int code = sqlite3_step(statement);
  if (code != SQLITE_ROW) Fail(code, "read");
  if (sqlite3_column_type(statement, 0) == SQLITE_NULL) return std::nullopt;
  return sqlite3_column_int64(statement, 0);
}

void SqliteFile::MakeRoomForLargeRecords() {
  if (large_records_) return;
  large_records_ = true;
  sqlite3_exec(db_, "PRAGMA cache_size = -16384", nullptr, nullptr, nullptr);
}

// Whether the header marks the file as one kept with a write-ahead log.
bool SqliteFile::IsWalFile() const {
  std::ifstream in(path_, std::ios::binary);
  char versions[2] = {0, 0};
  in.seekg(18);
  in.read(versions, 2);
  return in && versions[0] == 2 && versions[1] == 2;
}

// Whether another connection has the database's log open: its log and its index are
// there (a log without its index, or the other way round, is what a crash leaves).
bool SqliteFile::HasOpenLog() const {
  std::error_code error;
  return std::filesystem::exists(path_.string() + "-wal", error) &&
         std::filesystem::exists(path_.string() + "-shm", error);
}

int SqliteFile::Open(const std::string& name) {
  int code = sqlite3_open_v2(name.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr);
  if (code != SQLITE_OK) return code;
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  // The file's views and triggers may not call functions with side effects.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_progress_handler(db_, kProgressSteps, &SqliteFile::PastDeadline, this);
  code = RegisterTextSearch(db_);
  if (code != SQLITE_OK) return code;
  // The time limit of the first operation (a sibling's operations have none).
  deadline_ = std::chrono::steady_clock::now() + kOperationTimeLimit;
  // Reading the schema proves the file is a readable database, and meets a lock now.
  code = sqlite3_exec(db_, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
  if (code != SQLITE_OK) return code;
  sqlite3_stmt* encoding = nullptr;
  if (sqlite3_prepare_v2(db_, "PRAGMA encoding", -1, &encoding, nullptr) == SQLITE_OK &&
      sqlite3_step(encoding) == SQLITE_ROW) {
    utf8_ = sqlite3_stricmp(reinterpret_cast<const char*>(sqlite3_column_text(encoding, 0)),
                            "UTF-8") == 0;
  }
  sqlite3_finalize(encoding);
  return SQLITE_OK;
}

void SqliteFile::Close() {
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

int SqliteFile::PastDeadline(void* file) {
  auto* self = static_cast<SqliteFile*>(file);
  if (self->abandoned_.load(std::memory_order_relaxed)) return 1;
  if (!self->long_operation_ && std::chrono::steady_clock::now() > self->deadline_) return 1;
  if (self->stop_.Requested()) {
    self->stopped_ = true;
    return 1;
  }
  return 0;
}

bool WalksOneBtree(const SqliteFile& file, const std::string& sql) {
  Statement plan = file.TryPrepare("EXPLAIN QUERY PLAN " + sql);
  if (!plan) return false;
  StatementRun run(plan.get());
  int steps = 0;
  bool walk = true;
  int code;
  while ((code = sqlite3_step(plan.get())) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(plan.get(), 3));
    const std::string_view detail = text ? text : "";
    walk = walk && (detail.starts_with("SCAN ") || detail.starts_with("SEARCH ")) &&
           detail.find("TEMP B-TREE") == std::string_view::npos;
    ++steps;
  }
  if (code != SQLITE_DONE) file.Fail(code, "read");
  return walk && steps == 1;
}

ChangeWatch::ChangeWatch(const SqliteFile& file)
    : file_(file), statement_(file.Prepare("PRAGMA data_version")), state_(State()) {}

bool ChangeWatch::Changed() {
  std::string now = State();
  const bool changed = now != state_;
  state_ = std::move(now);
  return changed;
}

std::string ChangeWatch::State() const {
  if (file_.private_copy()) return "";
  // Bytes 18 and 19 are the format versions (2: a write-ahead log), 24 to 39 the change
  // counter, the page count and the free list.
  constexpr size_t kFirst = 18, kEnd = 40;
  std::array<char, kEnd - kFirst> bytes{};
  const ssize_t read = pread(file_.header_fd(), bytes.data(), bytes.size(), kFirst);
  if (read != static_cast<ssize_t>(bytes.size())) return "unreadable";
  if (bytes[0] != 2 && bytes[1] != 2) {
    return std::string(bytes.data() + (24 - kFirst), bytes.data() + bytes.size());
  }
  return "log " + std::to_string(file_.ScalarInteger(statement_.get()).value_or(0));
}

}  // namespace clientes

#include "platform/sqlite/sqlite_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <utility>

#include "platform/data/data_error.h"
#include "platform/data/wait_watch.h"
#include "platform/sqlite/sqlite_log_reader.h"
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
// With a wait watch, how long a read sleeps between two looks at another process's lock.
constexpr int kBusySleepMs = 20;

}  // namespace

std::string QuotedIdentifier(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

namespace {

// An SQLite URI naming `path`: "file:" and the path, with %, ? and # escaped and one slash
// before an absolute path (two would name a host).
std::string UriOf(const std::filesystem::path& path) {
  std::string name = std::filesystem::absolute(path).string();
  while (name.size() > 1 && name[0] == '/' && name[1] == '/') name.erase(0, 1);
  std::string uri = "file:";
  for (const char c : name) {
    if (c == '%') {
      uri += "%25";
    } else if (c == '?') {
      uri += "%3f";
    } else if (c == '#') {
      uri += "%23";
    } else {
      uri += c;
    }
  }
  return uri;
}

// What the system tells of a file (its identity, size and times), or "-" (and *st all
// zeros) when it is not there.
std::string Stated(const std::string& name, struct stat* st) {
  if (stat(name.c_str(), st) != 0) {
    *st = {};
    return "-";
  }
  return std::to_string(st->st_dev) + ":" + std::to_string(st->st_ino) + " " +
         std::to_string(st->st_size) + " " + std::to_string(st->st_mtim.tv_sec) + "." +
         std::to_string(st->st_mtim.tv_nsec) + " " + std::to_string(st->st_ctim.tv_sec) + "." +
         std::to_string(st->st_ctim.tv_nsec);
}

// A log of fewer bytes than its header holds no record of any change.
constexpr off_t kLogHeaderBytes = 32;

}  // namespace

SqliteFile::SqliteFile(std::filesystem::path path) : path_(std::move(path)) {
  OpenAs(LookAtFiles());
}

SqliteFile::SqliteFile(SiblingOf sibling)
    : path_(sibling.original->path_), long_operation_(true), asks_user_(false) {
  Files files;
  files.way = sibling.original->way_;
  files.state = sibling.original->files_;
  OpenAs(files);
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
      return "The database file " + file + " is locked by another process" +
             (stopped_ ? "; the wait for it was stopped." : ".");
    case SQLITE_NOTADB:
      return "The file " + file + " is not a database of a known format.";
    case SQLITE_INTERRUPT:
      if (stopped_) return "Reading the database file " + file + " was stopped.";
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
  if ((code & 0xff) == SQLITE_INTERRUPT && stopped_) throw DataStopped(Message(code, doing));
  throw DataError(Message(code, doing));
}

void SqliteFile::StartClock() {
  started_ = std::chrono::steady_clock::now();
  deadline_ = started_ + kOperationTimeLimit;
  long_operation_ = false;
  stopped_ = false;
}

void SqliteFile::StartLongOperation() {
  started_ = std::chrono::steady_clock::now();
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

bool SqliteFile::StepRow(sqlite3_stmt* statement, std::string_view doing) const {
  const int code = sqlite3_step(statement);
  if (code == SQLITE_DONE) return false;
  if (code != SQLITE_ROW) Fail(code, doing);
  return true;
}

void SqliteFile::MakeRoomForLargeRecords() {
  if (large_records_) return;
  large_records_ = true;
  sqlite3_exec(db_, "PRAGMA cache_size = -16384", nullptr, nullptr, nullptr);
}

std::string SqliteFile::FilesState(struct stat* log, struct stat* index) const {
  struct stat file {};
  const std::string name = path_.string();
  return Stated(name, &file) + " | " + Stated(name + "-wal", log) + " | " +
         Stated(name + "-shm", index);
}

SqliteFile::Files SqliteFile::LookAtFiles() const {
  Files files;
  struct stat log {
  }, index{};
  files.state = FilesState(&log, &index);
  // Bytes 18 and 19 of the header are the format versions: 2 for a write-ahead log.
  char versions[2] = {0, 0};
  std::ifstream in(path_, std::ios::binary);
  in.seekg(18);
  in.read(versions, 2);
  if (!in || versions[0] != 2 || versions[1] != 2) return files;  // read as any file
  const bool has_log = log.st_nlink > 0, has_index = index.st_nlink > 0;
  if (has_log && has_index) {
    files.way = Way::kShared;
  } else if (has_log && log.st_size >= kLogHeaderBytes) {
    files.way = Way::kLogWithoutIndex;
  } else {
    files.way = Way::kImmutable;
  }
  return files;
}

void SqliteFile::OpenAs(const Files& files) {
  way_ = files.way;
  files_ = files.state;
  const int code = Open(way_);
  if (code != SQLITE_OK) {
    const std::string message = Message(code);
    Close();
    throw DataError(message);
  }
  header_fd_ = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
}

bool SqliteFile::Reopen() {
  if (way_ == Way::kShared) return false;
  struct stat log {
  }, index{};
  if (FilesState(&log, &index) == files_) return false;
  const Files files = LookAtFiles();
  Close();
  if (header_fd_ >= 0) close(header_fd_);
  header_fd_ = -1;
  ++generation_;
  OpenAs(files);
  return true;
}

int SqliteFile::Open(Way way) {
  int code = SQLITE_OK;
  switch (way) {
    case Way::kShared:
      code = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr);
      break;
    case Way::kImmutable:
      code = sqlite3_open_v2((UriOf(path_) + "?immutable=1").c_str(), &db_,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
      break;
    case Way::kLogWithoutIndex: {
      const char* vfs = LogWithoutIndexVfs();
      if (vfs == nullptr) return SQLITE_CANTOPEN;
      code = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READONLY, vfs);
      break;
    }
  }
  if (code != SQLITE_OK) return code;
  sqlite3_extended_result_codes(db_, 1);
  if (InstalledWaitWatch() != nullptr) {
    sqlite3_busy_handler(db_, &SqliteFile::WaitForLock, this);
  } else {
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  }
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
  const auto now = std::chrono::steady_clock::now();
  if (const WaitWatch* watch = self->asks_user_ ? InstalledWaitWatch() : nullptr) {
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - self->started_);
    if ((*watch)(WaitReason::kWorking, waited)) return 0;
    self->stopped_ = true;
    return 1;
  }
  return !self->long_operation_ && now > self->deadline_;
}

int SqliteFile::WaitForLock(void* file, int tries) {
  auto* self = static_cast<SqliteFile*>(file);
  const WaitWatch* watch = self->asks_user_ ? InstalledWaitWatch() : nullptr;
  if (tries == 0) self->lock_wait_started_ = std::chrono::steady_clock::now();
  sqlite3_sleep(kBusySleepMs);
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - self->lock_wait_started_);
  // A connection that may not ask the watch (a sibling at work on another thread) waits as
  // long as it would without one.
  if (watch == nullptr) return waited < std::chrono::milliseconds(kBusyTimeoutMs) ? 1 : 0;
  if ((*watch)(WaitReason::kLocked, waited)) return 1;
  self->stopped_ = true;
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

ChangeWatch::ChangeWatch(SqliteFile& file) : file_(file), state_(State()) {}

bool ChangeWatch::Changed() {
  file_.Reopen();
  std::string now = State();
  const bool changed = now != state_;
  state_ = std::move(now);
  return changed;
}

std::string ChangeWatch::State() {
  std::string state = std::to_string(file_.generation()) + " ";
  if (!file_.sqlite_watches()) return state;
  // Bytes 18 and 19 are the format versions (2: a write-ahead log), 24 to 39 the change
  // counter, the page count and the free list.
  constexpr size_t kFirst = 18, kEnd = 40;
  std::array<char, kEnd - kFirst> bytes{};
  const ssize_t read = pread(file_.header_fd(), bytes.data(), bytes.size(), kFirst);
  if (read != static_cast<ssize_t>(bytes.size())) return state + "unreadable";
  if (bytes[0] != 2 && bytes[1] != 2) {
    return state + std::string(bytes.data() + (24 - kFirst), bytes.data() + bytes.size());
  }
  if (!statement_ || generation_ != file_.generation()) {
    statement_ = file_.Prepare("PRAGMA data_version");
    generation_ = file_.generation();
  }
  return state + "log " + std::to_string(file_.ScalarInteger(statement_.get()).value_or(0));
}

}  // namespace clientes

// One open SQLite database file, shared by the Database and every ResultSet made from it,
// and the helpers its readers share: statements that finalise themselves, quoted names, and
// the file's sentences for SQLite's failure codes.
//
// The file is opened read-only, so SQLite never writes it and never rolls back a transaction
// a crashed writer left in its journal: such a file is refused. A database kept with a
// write-ahead log makes every reader create the log and its index (-wal, -shm) beside it when
// they are missing; while another connection has it open they are there, and the file is
// read through them. When the index is missing nobody has the database open, and a private
// copy of the file and its log is read instead, which shows the last committed data and
// leaves the folder as it was. A lock held by another process is waited for about a second;
// every operation started with StartClock is interrupted after a few seconds (a damaged or
// hostile file, an endless recursive view). An operation the user started and may stop
// (StartLongOperation) has no time limit; every operation asks the file's StopCheck now and
// then, and one the user stopped fails with DataStopped. The file's views and triggers may
// not call functions with side effects.
//
// A sibling (OpenSibling) is a second connection to what this one reads, for work done on
// another thread while this one goes on reading (an order computed while its first rows are
// read here): it has no time limit and no StopCheck, and Abandon, from any thread, interrupts
// what it runs. Each connection has its own temporary database, where the temporary tables
// of this program's own go; the file itself is never written.
#ifndef CLIENTES_PLATFORM_SQLITE_SQLITE_FILE_H_
#define CLIENTES_PLATFORM_SQLITE_SQLITE_FILE_H_

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/data/stop_check.h"

namespace clientes {

struct StatementDeleter {
  void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// Resets a statement when it goes, which ends its read at once: no lock is held between
// calls.
class StatementRun {
 public:
  explicit StatementRun(sqlite3_stmt* statement) noexcept : statement_(statement) {}
  ~StatementRun() { sqlite3_reset(statement_); }
  StatementRun(const StatementRun&) = delete;
  StatementRun& operator=(const StatementRun&) = delete;

 private:
  sqlite3_stmt* statement_;
};

// An SQL identifier in double quotes, inner quotes doubled.
std::string QuotedIdentifier(std::string_view name);

class PrivateCopy;

class SqliteFile {
 public:
  // Throws DataError when the file is locked, damaged, not an SQLite database or has an
  // unfinished transaction, or when a copy it needs cannot be made.
  explicit SqliteFile(std::filesystem::path path, StopCheck stop = {});
  ~SqliteFile();
  SqliteFile(const SqliteFile&) = delete;
  SqliteFile& operator=(const SqliteFile&) = delete;

  const std::filesystem::path& path() const { return path_; }
  sqlite3* handle() const { return db_; }
  // What is read is a private copy, which nothing else changes.
  bool private_copy() const { return copy_ != nullptr; }
  // A descriptor of the file read, open as long as this object, for looking at its header.
  int header_fd() const { return header_fd_; }
  // Whether the file's text is UTF-8, as incremental I/O gives it.
  bool utf8() const { return utf8_; }

  // The sentence for a failure code of this file; `doing` names the operation.
  std::string Message(int code, std::string_view doing = "open") const;
  [[noreturn]] void Fail(int code, std::string_view doing) const;

  // Gives the next operation its time limit.
  void StartClock();
  // The next operation has none: the user started it and may stop it.
  void StartLongOperation();
  // Whether the user asked to stop (for a wait of this program's own; StopCheck).
  bool StopRequested() { return stop_.Requested(); }

  // A second connection to what this one reads (see above). Throws DataError as the
  // constructor does.
  std::shared_ptr<SqliteFile> OpenSibling() const;
  // Interrupts what this connection runs now and everything it runs from now on. Safe from
  // any thread.
  void Abandon() { abandoned_.store(true, std::memory_order_relaxed); }

  // Runs statements of this program's own that return no rows (the temporary tables);
  // throws DataError.
  void Execute(const std::string& sql) const;

  // A statement of this program's own; throws DataError when it cannot be prepared.
  Statement Prepare(const std::string& sql) const;
  // A statement that may not fit this file (a column or a plan that is not there); none
  // when it cannot be prepared.
  Statement TryPrepare(const std::string& sql) const;
  // Runs a statement that yields one integer (or NULL, as none).
  std::optional<int64_t> ScalarInteger(sqlite3_stmt* statement) const;

  // Gives the page cache room for the pages of a few records of very large fields, once
  // such a field is met: reading a field that follows a large one walks that one's pages
  // again. Until then the cache stays small, so reading a whole table (a count) leaves the
  // program's memory as it was.
  void MakeRoomForLargeRecords();

 private:
  bool IsWalFile() const;
  bool HasOpenLog() const;
  int Open(const std::string& name);
  void Close();
  static int PastDeadline(void* file);

  std::filesystem::path path_;
  struct SiblingOf {
    const SqliteFile* original;
  };
  SqliteFile(SiblingOf sibling);

  std::shared_ptr<PrivateCopy> copy_;  // what is read of a WAL database nobody has open
  sqlite3* db_ = nullptr;
  // Closed only after the database: closing a descriptor of a file drops the process's locks
  // on it, SQLite's included.
  int header_fd_ = -1;
  bool utf8_ = true;
  bool large_records_ = false;
  std::chrono::steady_clock::time_point deadline_;
  bool long_operation_ = false;
  StopCheck stop_;
  bool stopped_ = false;  // the operation running was stopped by the user
  std::atomic<bool> abandoned_{false};
};

// Whether SQLite's plan for `sql` walks one b-tree in order: one step, a scan or a search,
// and no sort. Throws DataError when the file cannot be read.
bool WalksOneBtree(const SqliteFile& file, const std::string& sql);

// Tells whether another connection has committed a change to the file since it last looked.
// A file with a rollback journal says so in its header, whose change counter every commit
// advances (the bytes SQLite itself compares when a read starts): one read of 16 bytes. A
// file kept with a write-ahead log is asked for its data version, which takes a read of its
// own. Throws DataError when the file cannot be read.
class ChangeWatch {
 public:
  explicit ChangeWatch(const SqliteFile& file);
  bool Changed();
  // What tells this state of the file from any later one, without looking at it for Changed.
  std::string State() const;

 private:
  const SqliteFile& file_;
  Statement statement_;  // PRAGMA data_version
  std::string state_;
};

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_SQLITE_SQLITE_FILE_H_

// One open SQLite database file, shared by the Database and every ResultSet made from it,
// and the helpers its readers share: statements that finalise themselves, quoted names, and
// the file's sentences for SQLite's failure codes.
//
// The file is opened read-only, so SQLite never writes it and never rolls back a transaction
// a crashed writer left in its journal: such a file is refused. A database kept with a
// write-ahead log is read where it is, and no file is ever made beside it (nor anywhere
// else): while another connection has it open, its log and index (-wal, -shm) are there and
// the file is read through them, SQLite noticing each commit; at rest (no log) it is read as
// the immutable file it then is; a log without its index (a copy of both, or a writer that
// stopped) is read through an index in memory (sqlite_log_reader.h). In those last two ways
// SQLite looks for no change, so the files are looked at instead: when the file, its log or
// its index change, appear or go, the file is opened again (a new connection: statements
// made before are made again, see generation()). A lock held by another process is waited
// for about a second; every operation started with StartClock is interrupted after a few
// seconds (a damaged or hostile file, an endless recursive view). Where the program has
// installed a wait watch (wait_watch.h) there are no such limits: a lock is waited for, and
// an operation goes on, until the watch says to stop; one the watch stopped fails with
// DataStopped (stop_check.h). An operation the user started and may stop
// (StartLongOperation) has no time limit either. The file's views and triggers may not call
// functions with side effects.
//
// A sibling (OpenSibling) is a second connection to the file, read the same way, for work
// done on another thread while this one goes on reading (an order computed while its first
// rows are read here), or for tables of this program's own that must outlive this
// connection's being opened again: it has no time limit, asks the wait watch only while told
// to (AskUserToStop), and Abandon, from any thread, interrupts what it runs. Each connection
// has its own temporary database, where this program's temporary tables go; the file itself
// is never written.
#ifndef CLIENTES_PLATFORM_SQLITE_SQLITE_FILE_H_
#define CLIENTES_PLATFORM_SQLITE_SQLITE_FILE_H_

#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdint>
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

class SqliteFile {
 public:
  // Throws DataError when the file is locked, damaged, not an SQLite database or has an
  // unfinished transaction.
  explicit SqliteFile(std::filesystem::path path);
  ~SqliteFile();
  SqliteFile(const SqliteFile&) = delete;
  SqliteFile& operator=(const SqliteFile&) = delete;

  const std::filesystem::path& path() const { return path_; }
  sqlite3* handle() const { return db_; }
  // Counts the connections the file has been read through: a statement made on an earlier
  // one is to be made again.
  uint64_t generation() const { return generation_; }
  // Whether SQLite itself notices other connections' commits (as it does but for a file read
  // at rest or through an index in memory).
  bool sqlite_watches() const { return way_ == Way::kShared; }
  // A descriptor of the file read, for looking at its header; it follows the connection.
  int header_fd() const { return header_fd_; }

  // Where SQLite does not look for changes: opens the file again when it, its log or its
  // index have changed, appeared or gone since it was opened; whether it did. Throws
  // DataError when the file cannot be opened again.
  bool Reopen();
  // Whether the file's text is UTF-8, as incremental I/O gives it.
  bool utf8() const { return utf8_; }

  // The sentence for a failure code of this file; `doing` names the operation.
  std::string Message(int code, std::string_view doing = "open") const;
  [[noreturn]] void Fail(int code, std::string_view doing) const;

  // Gives the next operation its time limit.
  void StartClock();
  // The next operation has none: the user started it and may stop it.
  void StartLongOperation();
  // Whether the user asked to stop (for a wait of this program's own; stop_check.h).
  bool StopRequested() { return stop_.Requested(); }

  // A second connection to the file, read the same way (see above). Throws DataError as the
  // constructor does.
  std::shared_ptr<SqliteFile> OpenSibling() const;
  // Interrupts what this connection runs now and everything it runs from now on. Safe from
  // any thread.
  void Abandon() { abandoned_.store(true, std::memory_order_relaxed); }
  // Whether a sibling's operations ask the user whether to stop: only while it runs on the
  // program's thread.
  void AskUserToStop(bool ask) { asks_user_ = ask; }

  // Runs statements of this program's own that return no rows (its temporary tables);
  // throws DataError.
  void Execute(const std::string& sql) const;

  // A statement of this program's own; throws DataError when it cannot be prepared.
  Statement Prepare(const std::string& sql) const;
  // A statement that may not fit this file (a column or a plan that is not there); none
  // when it cannot be prepared.
  Statement TryPrepare(const std::string& sql) const;
  // Runs a statement that yields one integer (or NULL, as none).
  std::optional<int64_t> ScalarInteger(sqlite3_stmt* statement) const;
  // Steps `statement` to its next row: true at a row, false past the last; any other outcome
  // fails as Fail does, saying what was `doing`.
  bool StepRow(sqlite3_stmt* statement, std::string_view doing) const;

  // Gives the page cache room for the pages of a few records of very large fields, once
  // such a field is met: reading a field that follows a large one walks that one's pages
  // again. Until then the cache stays small, so reading a whole table (a count) leaves the
  // program's memory as it was.
  void MakeRoomForLargeRecords();

 private:
  // How the file is read: as any file, through the log and index another connection keeps
  // (kShared); at rest, with no log (kImmutable); through a log without its index.
  enum class Way { kShared, kImmutable, kLogWithoutIndex };

  // The file, its log and its index as the system shows them, and the way that fits.
  struct Files {
    std::string state;
    Way way = Way::kShared;
  };
  Files LookAtFiles() const;
  // The state of the file, its log and its index (Files::state); *log and *index are what
  // the system tells of those two (a link count of 0 when they are not there).
  std::string FilesState(struct stat* log, struct stat* index) const;
  // Opens the connection the way `files` says; throws DataError when it cannot.
  void OpenAs(const Files& files);
  int Open(Way way);
  void Close();
  static int PastDeadline(void* file);
  static int WaitForLock(void* file, int tries);

  struct SiblingOf {
    const SqliteFile* original;
  };
  explicit SqliteFile(SiblingOf sibling);

  std::filesystem::path path_;
  Way way_ = Way::kShared;
  std::string files_;  // the state of the files when the connection was opened
  uint64_t generation_ = 0;
  sqlite3* db_ = nullptr;
  // Closed only after the database: closing a descriptor of a file drops the process's locks
  // on it, SQLite's included.
  int header_fd_ = -1;
  bool utf8_ = true;
  bool large_records_ = false;
  std::chrono::steady_clock::time_point started_;  // of the operation StartClock began
  std::chrono::steady_clock::time_point deadline_;
  std::chrono::steady_clock::time_point lock_wait_started_;
  bool long_operation_ = false;
  bool asks_user_ = true;  // whether the wait watch is asked (never on another thread)
  StopCheck stop_;
  bool stopped_ = false;  // the wait watch stopped the operation
  std::atomic<bool> abandoned_{false};
};

// Whether SQLite's plan for `sql` walks one b-tree in order: one step, a scan or a search,
// and no sort. Throws DataError when the file cannot be read.
bool WalksOneBtree(const SqliteFile& file, const std::string& sql);

// Tells whether another connection has committed a change to the file since it last looked.
// A file with a rollback journal says so in its header, whose change counter every commit
// advances (the bytes SQLite itself compares when a read starts): one read of 16 bytes. A
// file read through another connection's write-ahead log is asked for its data version,
// which takes a read of its own. A file read at rest or through an index in memory changes
// only by being opened again. Throws DataError when the file cannot be read.
class ChangeWatch {
 public:
  explicit ChangeWatch(SqliteFile& file);
  // Opens the file again first where SQLite does not look for changes (SqliteFile::Reopen).
  bool Changed();
  // What tells this state of the file from any later one, without looking at it for Changed.
  std::string State();

 private:
  SqliteFile& file_;
  Statement statement_;  // PRAGMA data_version, on the connection of generation_
  uint64_t generation_ = 0;
  std::string state_;
};

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_SQLITE_SQLITE_FILE_H_

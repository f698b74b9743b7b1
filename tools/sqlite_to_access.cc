/*
 * Reads the rows of one SQLite table through a prepared statement and appends them one by one to
 * an Access file at a working path, which reaches the target only in a last step. The columns are
 * described before any output name is examined, so a field with no Jet type ends the copy before a
 * file exists. Each later failure is an exception that unwinds through WrittenFile, whose
 * destructor removes the working file. The order matters: the writer finishes and goes out of
 * scope before Deliver renames or reads what it wrote.
 */
#include "tools/sqlite_to_access.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <vector>

#include "core/output_file.h"
#include "platform/data/data_error.h"
#include "platform/jet/access_writer.h"
#include "platform/sqlite/sqlite_values.h"

namespace clientes {
namespace {

// Counted against a column's defined size: a size of 255 still gives Text, 256 gives Memo.
constexpr int64_t kLongestText = 255;

// sqlite3_close refuses to close a connection that still has unfinalized statements, so the
// statement's owner must be destroyed before the connection's.
struct DatabaseCloser {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

// The table's name as an SQL identifier.
std::string Identifier(const std::string& name) {
  std::string quoted = "\"";
  // A double quote within the name is doubled so that it cannot end the identifier: a"b becomes
  // "a""b".
  for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// `declared_type` serves the error message alone and may be null, which is how SQLite reports a
// column without a declared type; the choice itself rests on `column.kind`.
JetColumn JetColumnFor(const ColumnInfo& column, const char* declared_type) {
  switch (column.kind) {
    case FieldKind::kBoolean:
      return {column.name, JetType::kBoolean};
    case FieldKind::kByte:
      return {column.name, JetType::kByte};
    case FieldKind::kInt16:
      return {column.name, JetType::kInteger};
    case FieldKind::kInt32:
      return {column.name, JetType::kLong};
    case FieldKind::kCurrency:
      return {column.name, JetType::kCurrency};
    case FieldKind::kDouble:
      return {column.name, JetType::kDouble};
    case FieldKind::kDate:
      return {column.name, JetType::kDateTime};
    case FieldKind::kText:
      if (column.defined_size <= kLongestText) {
        return {column.name, JetType::kText, static_cast<int>(column.defined_size)};
      }
      return {column.name, JetType::kMemo};
    case FieldKind::kMemo:
      return {column.name, JetType::kMemo};
    default:
      throw AccessWriteError(
          "The field " + Quoted(column.name) + " cannot be written to an Access file: " +
          (declared_type ? "its type " + Quoted(declared_type) + " has no Access field here"
                         : std::string("it has no declared type")) +
          ".");
  }
}

// Where the Access file is written before the target gets it: beside the target (a name
// that is missing or a regular file of one link), renamed over it once whole; or, for a
// device or a FIFO, in a temporary file of its own whose bytes then go to the target as it
// stands. The file is removed when this goes, unless it has become the target.
class WrittenFile {
 public:
  explicit WrittenFile(const std::filesystem::path& target) : target_(target) {
    const OutputName name = ExamineOutputName(target.string());
    if (name.way == OutputWay::kRefused) {
      throw AccessWriteError("The Access file is not written to " + Quoted(target.string()) + ": " +
                             name.refusal + ", and only a regular file is ever replaced.");
    }
    in_place_ = name.way == OutputWay::kInPlace;
    if (!in_place_) {
      // Staying in the target's directory keeps both names on one file system, which rename needs.
      // The process id keeps two running copies apart: process 812 writes taller.mdb.partial-812.
      path_ = target.string() + ".partial-" + std::to_string(getpid());
      return;
    }
    std::error_code error;
    std::string pattern =
        (std::filesystem::temp_directory_path(error) / "sqlite-to-access-XXXXXX").string();
    // mkstemp replaces the X's within `pattern` itself, so the string holds the real name
    // afterwards.
    const int fd = error ? -1 : mkstemp(pattern.data());
    if (fd < 0) {
      throw AccessWriteError("No temporary file can be made for the Access file written to " +
                             Quoted(target.string()) + ": " + std::strerror(errno) + ".");
    }
    close(fd);
    // Set only once the file exists, since a constructor that throws runs no destructor to remove
    // it.
    path_ = pattern;
  }
  ~WrittenFile() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing while another exception unwinds;
    // a file that was never created is no error either.
    if (!path_.empty()) std::filesystem::remove(path_, ignored);
  }
  WrittenFile(const WrittenFile&) = delete;
  WrittenFile& operator=(const WrittenFile&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Gives the target the whole file.
  void Deliver() {
    if (!in_place_) {
      std::error_code error;
      std::filesystem::rename(path_, target_, error);
      if (error) throw CannotDeliver(error.message());
      // The old name no longer exists, and the empty path tells the destructor so. After a failed
      // rename the path stays set and the working file is removed.
      path_.clear();
      return;
    }
    const int out = OpenInPlace(target_.string());
    if (out < 0) throw CannotDeliver(std::strerror(errno));
    const int in = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    bool written = in >= 0;
    char buffer[65536];
    for (ssize_t n; written && (n = read(in, buffer, sizeof buffer)) != 0;) {
      written = n > 0;
      // A device or FIFO may take fewer bytes than offered: if 4096 of 65536 are written, the next
      // turn offers the other 61440 from `at`. An interrupted write is tried again from the same
      // place.
      for (ssize_t at = 0; written && at < n;) {
        const ssize_t put = write(out, buffer + at, static_cast<size_t>(n - at));
        if (put < 0 && errno == EINTR) continue;
        written = put > 0;
        if (written) at += put;
      }
    }
    // Kept before the closes, which may change errno.
    const int why = errno;
    if (in >= 0) close(in);
    close(out);
    if (!written) throw CannotDeliver(std::strerror(why));
  }

 private:
  AccessWriteError CannotDeliver(const std::string& why) const {
    return AccessWriteError("The Access file cannot be written to " + Quoted(target_.string()) +
                            ": " + why + ".");
  }

  std::filesystem::path target_;
  std::filesystem::path path_;
  bool in_place_ = false;
};

}  // namespace

void CopySqliteTableToAccess(const std::filesystem::path& source, const std::string& table,
                             const std::filesystem::path& target) {
  std::error_code ignored;
  // Compares the files, not the spelling of their paths, so another path to the source is caught
  // too. A target that does not exist yet gives false with an error, which is ignored, and the
  // copy goes on.
  if (std::filesystem::equivalent(source, target, ignored)) {
    throw AccessWriteError("The Access file cannot replace the SQLite database " +
                           Quoted(source.string()) + " it is copied from.");
  }
  sqlite3* opened = nullptr;
  const int status = sqlite3_open_v2(source.c_str(), &opened, SQLITE_OPEN_READONLY, nullptr);
  // Takes ownership before the status is checked, because SQLite usually hands back a connection
  // to close even when opening fails.
  const std::unique_ptr<sqlite3, DatabaseCloser> db(opened);
  if (status != SQLITE_OK) {
    throw AccessWriteError("The SQLite database " + Quoted(source.string()) +
                           " cannot be opened: " + sqlite3_errstr(status) + ".");
  }
  // Reads the connection's latest error when called, so it must be called before another SQLite
  // call on that connection replaces the message.
  const auto failure = [&] {
    return AccessWriteError("The table " + Quoted(table) + " of " + Quoted(source.string()) +
                            " cannot be read: " + sqlite3_errmsg(db.get()) + ".");
  };
  sqlite3_stmt* prepared = nullptr;
  const std::string query = "SELECT * FROM " + Identifier(table);
  if (sqlite3_prepare_v2(db.get(), query.c_str(), -1, &prepared, nullptr) != SQLITE_OK) {
    throw failure();
  }
  // Declared after `db` and so destroyed before it, as closing the connection requires.
  const std::unique_ptr<sqlite3_stmt, StatementFinalizer> statement(prepared);

  const int count = sqlite3_column_count(prepared);
  std::vector<ColumnInfo> columns;
  std::vector<JetColumn> jet_columns;
  for (int i = 0; i < count; ++i) {
    columns.push_back(DescribeSqliteColumn(prepared, i));
    jet_columns.push_back(JetColumnFor(columns.back(), sqlite3_column_decltype(prepared, i)));
  }

  WrittenFile written(target);
  {
    // The writer lives in a block of its own so that it is gone before Deliver takes the file.
    AccessFileWriter writer(written.path(), table, std::move(jet_columns));
    std::vector<FieldValue> values(columns.size());
    int step;
    while ((step = sqlite3_step(prepared)) == SQLITE_ROW) {
      for (int i = 0; i < count; ++i) values[i] = ReadSqliteValue(prepared, i, columns[i].kind);
      writer.Append(values);
    }
    // The loop also ends on an error; without this check, the rows read up to then would be
    // delivered as the whole table.
    if (step != SQLITE_DONE) throw failure();
    writer.Finish();
  }
  written.Deliver();
}

}  // namespace clientes

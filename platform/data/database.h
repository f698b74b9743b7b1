// The engine interface behind the automation objects: a database file opened read-only and
// the result sets of its queries, read a few rows at a time. Each engine implements it
// (platform/sqlite, platform/access); platform/ado/open_database.h chooses the engine for a
// file.
//
// A ResultSet holds no rows of its own and needs nothing proportional to the size of its
// result: the record set asks it for the rows next to a row
// it already has, in the query's order, and keeps only a window of them. Each row comes with
// its RowKey, the engine's own name for the row's place in the result (SQLite: the row id or
// the primary key's values; Access: a data page and a row number on it; a query that has no
// key: the row's ordinal). A key is opaque to everyone but the ResultSet that made it, stays
// valid for as long as that ResultSet lives. A key of a keyed result still names the same
// place after another program has changed the file: reading next to a key whose row has since
// been deleted gives the rows next to where it was (an ordinal names the place of that number).
//
// Nothing here counts or reads the whole result unless asked to (Count, reading from the end
// of a result that cannot be read backwards, or a reshaped result whose order the engine must
// compute). No read holds a lock on the file between
// calls, so another program may change it at any time; Changed tells, cheaply, that it may
// have. A ResultSet keeps whatever it needs of its database alive, so it may outlive the
// Database object that made it. Every failure is a DataError with a sentence for the user.
#ifndef CLIENTES_PLATFORM_DATA_DATABASE_H_
#define CLIENTES_PLATFORM_DATA_DATABASE_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/field_value.h"

namespace clientes {

// A row's place in its result, as the engine that made it knows it. Its parts mean nothing
// outside that engine; two keys of one result are equal exactly when they name one place.
struct RowKey {
  std::vector<FieldValue> parts;
  friend bool operator==(const RowKey&, const RowKey&) = default;
};

struct Row {
  RowKey key;
  std::vector<FieldValue> values;  // one per column
  // By column (empty when every value is whole): true where `values` holds only the start of
  // a long text or binary value, or nothing of it; ReadField reads more.
  std::vector<bool> partial;
};

enum class Direction : uint8_t { kForward, kBackward };

// Which rows ReadRows gives: up to `count` rows in `direction` from `from`, nearest first,
// after passing over `skip` rows. With no `from`, reading starts at that end of the result
// (forward: at its first row; backward: at its last). `include_from` makes the row at `from`
// the first one met, when it is still there.
struct RowRequest {
  Direction direction = Direction::kForward;
  const RowKey* from = nullptr;
  bool include_from = false;
  int64_t skip = 0;
  size_t count = 1;
  // A text longer than this many characters, or bytes longer than this many bytes, may come
  // partial: cut to this length, or with nothing of it when it is very large (0: every
  // value whole).
  size_t held_length = 0;
};

struct RowBatch {
  std::vector<Row> rows;  // nearest first
  // No row lies beyond the last of `rows` in the direction read (or beyond `from`, when there
  // are none). An engine may give fewer rows than asked without having reached the end (to
  // keep a batch of very large values small).
  bool reached_end = false;
};

// Which row FindRow looks for: the first one met in `direction` from `from` (from that end
// of the result when there is none; the row at `from` itself counts with `include_from`)
// whose field `column` shows `text`.
struct FindRequest {
  Direction direction = Direction::kForward;
  const RowKey* from = nullptr;
  bool include_from = false;
  size_t column = 0;
  std::string text;  // UTF-8, not empty
};

struct FoundRow {
  RowKey key;
  // Moves from `from` to the row (0 when it is `from` itself), or, from an end, the row's
  // place counted from that end (1 for the first row met).
  int64_t steps = 0;
};

// One key of an order: a column, and whether it runs from the greatest value to the least.
// Nulls come before every value going up and after every value going down; texts go by their
// characters' code points.
struct SortKey {
  size_t column = 0;
  bool descending = false;
  friend bool operator==(const SortKey&, const SortKey&) = default;
};

// A condition a row must meet to stay in a reshaped result.
struct RowCondition {
  enum class Kind : uint8_t {
    kHolds,   // field `column` shows `text` (find_text.h), as FindRow finds it
    kEquals,  // field `column` equals `value` (a null equals a null)
    kEngine,  // `text` is a condition in the engine's own language (SQL, for SQLite)
  };
  Kind kind = Kind::kHolds;
  size_t column = 0;
  std::string text{};
  // For kEquals: the value as the engine compares it (ResultSet::StoredValue).
  FieldValue value{};
  friend bool operator==(const RowCondition&, const RowCondition&) = default;
};

// What a reshaped result gives of the rows of the result it is made from: those that meet
// every condition, in the order of `order` (rows that tie keep the result's own order, or
// its reverse where the last key runs down), or in the result's own order when it is empty.
// With `group`, it gives instead each distinct value of that column among those rows, with
// the number of rows that hold it: two columns, the column itself and "Count" (kInt64), the
// greatest number first and equal numbers by value; `order` is then empty.
struct ResultShape {
  std::vector<RowCondition> conditions{};
  std::vector<SortKey> order{};
  std::optional<size_t> group{};
  bool Plain() const { return conditions.empty() && order.empty() && !group; }
};

class ResultSet {
 public:
  virtual ~ResultSet() = default;

  virtual const std::vector<ColumnInfo>& Columns() const = 0;

  // The rows `request` asks for. REQUIRES request.from, when given, is a key this ResultSet
  // made. Throws DataError when the file can no longer be read (locked, damaged, past the
  // time limit).
  virtual RowBatch ReadRows(const RowRequest& request) = 0;

  // One field of the row at `key`: whole (longest 0), or at least its first `longest`
  // characters or bytes; an engine that can read a long value's start alone does so. None
  // when that row is no longer there. REQUIRES column < Columns().size(). Throws DataError
  // as ReadRows does.
  virtual std::optional<FieldValue> ReadField(const RowKey& key, size_t column, size_t longest) = 0;

  // The number of rows. It may read the whole result, so only what needs the number (the
  // last record's position, RecordCount) asks. Throws DataError as ReadRows does.
  virtual int64_t Count() = 0;

  // The number of rows before the row at `key` in the result's order, where the engine can
  // count them without handing them over (it costs what Count costs); none where it cannot
  // (the default). REQUIRES key is a key this ResultSet made. Throws DataError as ReadRows
  // does.
  virtual std::optional<int64_t> CountBefore(const RowKey& key);

  // Whether another program may have changed the file since this ResultSet was made or this
  // was last asked. Cheap enough to ask before every move.
  virtual bool Changed() = 0;

  // The nearest row in `request.direction` whose field shows the text (find_text.h; an engine
  // that searches on a database server folds case as the server does), searched for by the
  // engine without handing the rows it passes over to anyone; none when no row does. The
  // default answers that this result cannot be searched (DataError). REQUIRES request.from,
  // when given, is a key this ResultSet made, and request.column < Columns().size(). Throws
  // DataError as ReadRows does.
  virtual std::optional<FoundRow> FindRow(const FindRequest& request);

  // A result of this one's rows as `shape` says (not Plain()), which lives on its own: this
  // one may go first. The rows the engine can read in that order by an index come at once;
  // an order or a grouping it must compute costs one pass over the rows, once, and it keeps
  // what it computed for the later reads (never in the program's memory). A pass asks now
  // and then whether the user wants it stopped (stop_check.h), and throws DataStopped when
  // the user stopped it. The
  // default answers that this result cannot be reshaped (DataError), as does a result that
  // is itself reshaped. REQUIRES every column the shape names < Columns().size(). Throws
  // DataError for a condition the engine cannot take (its reason), and as ReadRows does.
  virtual std::unique_ptr<ResultSet> Reshape(const ResultShape& shape);

  // The value of field `column` of the row at `key` as the engine compares it, for a kEquals
  // condition (a long text whole); none when that row is no longer there. The default reads
  // it with ReadField. Throws DataError as ReadRows does.
  virtual std::optional<FieldValue> StoredValue(const RowKey& key, size_t column);
};

// A table or view of a database file.
struct TableEntry {
  std::string name;  // UTF-8, as the file names it
  bool view = false;
  size_t field_count = 0;
  // The number of records where the file states it without their being counted.
  std::optional<int64_t> stated_rows;
  // Why a view cannot be run, in the engine's words; empty when it can.
  std::string fault{};
  // A database server's estimate of the number of records, where it has one and states
  // none exactly (what its planner reckons with: shown as an estimate, never as the count).
  std::optional<int64_t> estimated_rows = std::nullopt;
};

class Database {
 public:
  virtual ~Database() = default;

  // Prepares a query and reads nothing of its rows beyond what tells whether it can be run.
  // Throws DataError naming the query's table or the engine's complaint.
  virtual std::unique_ptr<ResultSet> Query(std::string_view query) = 0;

  // The file's user tables and views (no system table), in the order of its catalogue, each
  // of which "SELECT * FROM" and its name opens. Counts no records. Throws DataError when the
  // catalogue cannot be read.
  virtual std::vector<TableEntry> Tables() = 0;
};

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_DATA_DATABASE_H_

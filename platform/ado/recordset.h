// The record set object, ProgID "adodb.recordset": the rows of one query as a keyset
// cursor, read a window at a time (record_window.h).
//
// Properties: LockType, CursorType, Source and ActiveConnection (assignable while closed;
// ActiveConnection takes a connection object, by reference or by value, or a connection
// string), State, EOF, BOF, AbsolutePosition (read and assign), RecordCount, Sort, Filter and
// Fields (without an argument the fields collection; with one, the field of that 0-based
// index or name) and Bookmark (read: a number that names the current record; assigned one of
// these: back to that record, by its key, whatever others changed in the file meanwhile).
// Methods: Open([Source [, ActiveConnection [, CursorType [, LockType [, Options]]]]]), Close,
// MoveFirst, MoveLast, MoveNext, MovePrevious, Move(n), Find(Criteria [, SkipRecords [,
// SearchDirection [, Start]]]), and this data source's own FilterHolding, FilterEqual,
// FilterWhere, RemoveFilter, Frequencies and SaveCsv. There is no default member.
//
// Find looks for the record whose field shows a text (find_criteria.h: "Field LIKE
// '*text*'"), searched for by the engine: forward (SearchDirection 1) or backward (-1) from
// the current record (Start 0), the first (1) or the last (2), the record it starts at
// included when SkipRecords is 0 and passed over when it is 1 (n: n - 1 more). When none is
// found the record set is after its last record (EOF) or before its first (BOF); a move back
// to where it was (AbsolutePosition) then reads nothing again.
//
// Sort and Filter reshape the record set's rows (the engine sorts and filters: database.h),
// which then start again at the first record; a record set made by OpenSchema or Frequencies
// is not reshaped. Sort (read and assign) is ADO's: field names, each followed by ASC or
// DESC and separated by commas ("[Last name] DESC, City"); "" goes back to the query's own
// order. Filter reads as the conditions in force joined by AND ("" for none); assigning ""
// or 0 (adFilterNone) removes them all. This data source's own members add a condition to
// those in force: FilterHolding(Field, Text) keeps the records whose field shows the text
// (as Find finds it), FilterEqual(Field [, Source [, SourceField]]) those whose field equals
// the one of the current record (of the record set Source, in its field SourceField, or its
// first), null equal to null, FilterWhere(Condition) those for which a condition in the
// engine's own language holds (SQL for SQLite files: the user's own, run as it stands in the
// read-only connection; Access files take none); RemoveFilter takes the last one off.
// Frequencies(Field) gives a new record set of the distinct values of the field among the
// records of the filter, with their numbers: fields Field and Count, the greatest count
// first. SaveCsv(Path, Replace, Field...) writes the records of the filter in their order, the
// fields given (0-based indexes, all of them when none), as CSV (csv_export.h) to a new file
// Path, refusing one that exists unless Replace is true; the file appears whole or not at all,
// and the record set's place stays as it was. A long sort, filter, count or save stops when
// the user asks (platform/data/stop_request.h), with a DataError that says so; the record
// set is then as it was before.
//
// Positions: 0 is before the first row (BOF), 1..N the rows in the query's order, N+1 after
// the last (EOF); an empty result is both BOF and EOF. Move past either end stops just
// beyond it; moving further that way, moving an empty result, MoveFirst/MoveLast on an empty
// result and reading a field without a current record are failures, as is any cursor
// operation while the record set is closed. RecordCount counts the records, and so may read
// the whole result. Failures are DataErrors reported as automation exceptions
// (data_object.h).
#ifndef CLIENTES_PLATFORM_ADO_RECORDSET_H_
#define CLIENTES_PLATFORM_ADO_RECORDSET_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ado/connection.h"
#include "platform/ado/fields.h"
#include "platform/com/com_ptr.h"
#include "platform/com/guid.h"
#include "platform/data/database.h"
#include "platform/data/record_window.h"

namespace clientes {

inline constexpr com::CLSID kClsidRecordset = {
    0x636C6965, 0x6E74, 0x6573, {0x81, 0, 0, 0, 0, 0, 0, 0x02}};

class Recordset : public FieldSource {
 public:
  // Its fields' Value gives at most `delivered_length` characters of a text and as many bytes
  // of a binary value (0: all of it).
  explicit Recordset(size_t delivered_length);

  // The RowsetMaker of a connection: each record set it makes is open on a result of the
  // data source's own making (a connection's schema) and delivers `delivered_length`.
  static RowsetMaker Maker(size_t delivered_length);

  // Also answers the private identity query that another record set's FilterEqual uses.
  com::HRESULT QueryInterface(const com::IID& iid, void** object) override;

  // The value of field `column` of the current record as the engine compares it; none when
  // the record is no longer there. Throws DataError naming `operation` when there is no
  // current record or no such field.
  std::optional<FieldValue> StoredCurrentValue(size_t column, std::string_view operation) const;

  // For the field objects (fields.h).
  size_t DeliveredLength() const override { return delivered_length_; }
  RecordWindow& Result(std::string_view operation) const override;
  const ColumnInfo& Column(size_t column, std::string_view operation) const override;
  bool HasCurrentRecord() const override;
  FieldValue CurrentValue(size_t column, size_t longest) const override;
  com::HRESULT ReturnField(com::DispatchCall& call, size_t arg) override;

 private:
  void Open();
  // Opens the result reshaped by `conditions` and `order`; throws DataError (the record set
  // as it was) when that fails.
  void Reshape(std::vector<RowCondition> conditions, std::vector<SortKey> order,
               std::vector<std::string> descriptions, std::string sort_text);
  void SetSort(const std::string& text);
  void AddCondition(RowCondition condition, std::string description);
  // The column named `name`; throws DataError naming `operation` when there is none.
  size_t ColumnNamed(const std::string& name, std::string_view operation) const;
  com::HRESULT FilterEqual(com::DispatchCall& call);
  com::HRESULT Frequencies(com::DispatchCall& call);
  com::HRESULT SaveCsv(com::DispatchCall& call);
  void MoveBy(int64_t rows, std::string_view operation);
  void Find(const std::string& criteria, int32_t skip, int32_t direction, int32_t start);
  // Moves to the first or last record; throws DataError naming `operation` when there are
  // none.
  void MoveToEnd(bool last, std::string_view operation);
  [[noreturn]] void FailNoRecords(std::string_view operation) const;
  void RequireClosed(std::string_view what) const;
  com::HRESULT SetActiveConnection(com::DispatchCall& call, size_t arg);
  std::string QueryName() const;

  size_t delivered_length_;
  int32_t lock_type_ = 1;    // read-only
  int32_t cursor_type_ = 0;  // forward-only until told otherwise
  std::string source_;       // UTF-8
  com::ComPtr<Connection> connection_;
  std::string connection_string_;  // used when no connection object is given
  std::unique_ptr<RecordWindow> result_;
  // The bookmarks handed out, the latest kKeptBookmarks of them.
  struct Bookmark {
    int32_t id;
    RowKey key;
    int64_t ordinal;
  };
  std::deque<Bookmark> bookmarks_;
  int32_t next_bookmark_ = 1;
  // The query's own result, and what reshapes it (the result read is the reshaped one).
  std::shared_ptr<ResultSet> base_;
  bool reshapes_ = true;
  std::vector<RowCondition> conditions_;
  std::vector<std::string> condition_texts_;  // as Filter reads them
  std::vector<SortKey> order_;
  std::string sort_;  // as Sort reads it
};

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_ADO_RECORDSET_H_

// The record set object, ProgID "adodb.recordset": the rows of one query as a keyset
// cursor, read a window at a time (record_window.h).
//
// Properties: LockType, CursorType, Source and ActiveConnection (assignable while closed;
// ActiveConnection takes a connection object, by reference or by value, or a connection
// string), State, EOF, BOF, AbsolutePosition (read and assign), RecordCount and Fields
// (without an argument the fields collection; with one, the field of that 0-based index or
// name) and Bookmark (read: a number that names the current record; assigned one of these:
// back to that record, by its key, whatever others changed in the file meanwhile). Methods:
// Open([Source [, ActiveConnection [, CursorType [, LockType [, Options]]]]]), Close, MoveFirst,
// MoveLast, MoveNext, MovePrevious, Move(n) and Find(Criteria [, SkipRecords [, SearchDirection [,
// Start]]]). There is no default member.
//
// Find looks for the record whose field shows a text (find_criteria.h: "Field LIKE
// '*text*'"), searched for by the engine: forward (SearchDirection 1) or backward (-1) from
// the current record (Start 0), the first (1) or the last (2), the record it starts at
// included when SkipRecords is 0 and passed over when it is 1 (n: n - 1 more). When none is
// found the record set is after its last record (EOF) or before its first (BOF); a move back
// to where it was (AbsolutePosition) then reads nothing again.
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
#include <memory>
#include <string>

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

  // For the field objects (fields.h).
  size_t DeliveredLength() const override { return delivered_length_; }
  RecordWindow& Result(std::string_view operation) const override;
  const ColumnInfo& Column(size_t column, std::string_view operation) const override;
  bool HasCurrentRecord() const override;
  FieldValue CurrentValue(size_t column, size_t longest) const override;
  com::HRESULT ReturnField(com::DispatchCall& call, size_t arg) override;

 private:
  void Open();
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
};

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_ADO_RECORDSET_H_

#include "platform/ado/recordset.h"

#include <algorithm>

#include "platform/com/com_object.h"
#include "platform/com/text_conversion.h"
#include "platform/data/data_error.h"
#include "platform/data/find_criteria.h"

namespace clientes {
namespace {

using com::DispatchCall;
using com::HRESULT;

enum : com::DISPID {
  kLockType = 1,
  kCursorType,
  kSource,
  kActiveConnection,
  kOpen,
  kClose,
  kState,
  kMoveFirst,
  kMoveLast,
  kMoveNext,
  kMovePrevious,
  kMove,
  kEof,
  kBof,
  kAbsolutePosition,
  kRecordCount,
  kFields,
  kFind,
  kBookmark
};

// A bookmark names a record for as long as the record set is open; only the latest ones are
// kept, which is all a program holds at a time.
constexpr size_t kKeptBookmarks = 1024;

// Find's SearchDirection and Start.
constexpr int32_t kSearchForward = 1, kSearchBackward = -1;
constexpr int32_t kBookmarkCurrent = 0, kBookmarkFirst = 1, kBookmarkLast = 2;

// AbsolutePosition's answers when there is no current record.
constexpr int32_t kPositionBof = -2;
constexpr int32_t kPositionEof = -3;

// The column named `name`, without regard to ASCII case; columns.end() when there is none.
std::vector<ColumnInfo>::const_iterator FindColumn(const std::vector<ColumnInfo>& columns,
                                                   std::string_view name) {
  return std::find_if(columns.begin(), columns.end(), [name](const ColumnInfo& c) {
    return std::equal(c.name.begin(), c.name.end(), name.begin(), name.end(), [](char a, char b) {
      return std::tolower(static_cast<unsigned char>(a)) ==
             std::tolower(static_cast<unsigned char>(b));
    });
  });
}

bool IsText(const com::VARIANT& v) {
  return (v.vt & com::VT_TYPEMASK) == com::VT_BSTR && (v.vt & com::VT_ARRAY) == 0;
}

}  // namespace

Recordset::Recordset(size_t delivered_length)
    : FieldSource(u"adodb.recordset"), delivered_length_(delivered_length) {
  const auto move = [](const std::string& name, com::DISPID dispid, auto how) {
    return Procedure(name, dispid, [name, how] { how(name); });
  };
  AddDataMembers({
      Int32Property("LockType", kLockType, &lock_type_, [this] { RequireClosed("LockType"); }),
      Int32Property("CursorType", kCursorType, &cursor_type_,
                    [this] { RequireClosed("CursorType"); }),
      TextProperty("Source", kSource, &source_, [this] { RequireClosed("Source"); }),
      {.name = "ActiveConnection",
       .dispid = kActiveConnection,
       .get =
           [this](DispatchCall& call) {
             if (HRESULT hr = call.RequireArgs(0, 0); com::FAILED(hr)) return hr;
             if (!connection_ && !connection_string_.empty()) {
               return call.ReturnString(com::Utf8ToUtf16(connection_string_));
             }
             return call.ReturnDispatch(connection_.Get());
           },
       .put = [this](DispatchCall& call) { return SetActiveConnection(call, call.ArgCount() - 1); },
       .put_ref =
           [this](DispatchCall& call) { return SetActiveConnection(call, call.ArgCount() - 1); }},
      {.name = "Open",
       .dispid = kOpen,
       .method =
           [this](DispatchCall& call) {
             if (HRESULT hr = call.RequireArgs(0, 5); com::FAILED(hr)) return hr;
             RequireClosed("record set");
             if (!call.IsMissing(0)) {
               if (HRESULT hr = GetUtf8(call, 0, &source_); com::FAILED(hr)) return hr;
             }
             if (!call.IsMissing(1)) {
               if (HRESULT hr = SetActiveConnection(call, 1); com::FAILED(hr)) return hr;
             }
             if (!call.IsMissing(2)) {
               if (HRESULT hr = call.GetInt32(2, &cursor_type_); com::FAILED(hr)) return hr;
             }
             if (!call.IsMissing(3)) {
               if (HRESULT hr = call.GetInt32(3, &lock_type_); com::FAILED(hr)) return hr;
             }
             Open();
             return com::S_OK;
           }},
      Procedure("Close", kClose,
                [this] {
                  Result("Close");
                  result_.reset();
                  bookmarks_.clear();
                }),
      {.name = "State",
       .dispid = kState,
       .get = [this](DispatchCall& call) { return call.ReturnInt32(result_ ? 1 : 0); }},
      move("MoveFirst", kMoveFirst, [this](std::string_view name) { MoveToEnd(false, name); }),
      move("MoveLast", kMoveLast, [this](std::string_view name) { MoveToEnd(true, name); }),
      move("MoveNext", kMoveNext, [this](std::string_view name) { MoveBy(1, name); }),
      move("MovePrevious", kMovePrevious, [this](std::string_view name) { MoveBy(-1, name); }),
      {.name = "Move",
       .dispid = kMove,
       .method =
           [this](DispatchCall& call) {
             if (HRESULT hr = call.RequireArgs(1, 2); com::FAILED(hr)) return hr;
             int32_t rows = 0;
             if (HRESULT hr = call.GetInt32(0, &rows); com::FAILED(hr)) return hr;
             if (!call.IsMissing(1)) {
               throw DataError(
                   "Move from a bookmark is not supported; move from the current "
                   "record instead.");
             }
             MoveBy(rows, "Move");
             return com::S_OK;
           }},
      {.name = "EOF",
       .dispid = kEof,
       .get =
           [this](DispatchCall& call) {
             if (HRESULT hr = call.RequireArgs(0, 0); com::FAILED(hr)) return hr;
             return call.ReturnBool(Result("EOF").Eof());
           }},
      {.name = "BOF",
       .dispid = kBof,
       .get =
           [this](DispatchCall& call) {
             if (HRESULT hr = call.RequireArgs(0, 0); com::FAILED(hr)) return hr;
             return call.ReturnBool(Result("BOF").Bof());
           }},
      {.name = "AbsolutePosition",
       .dispid = kAbsolutePosition,
       .get =
           [this](DispatchCall& call) {
             if (HRESULT hr = call.RequireArgs(0, 0); com::FAILED(hr)) return hr;
             const RecordWindow& window = Result("AbsolutePosition");
             if (window.Bof()) return call.ReturnInt32(kPositionBof);
             if (window.Eof()) return call.ReturnInt32(kPositionEof);
             return call.ReturnInt32(static_cast<int32_t>(window.Ordinal()));
           },
       .put =
           [this](DispatchCall& call) {
             int32_t position = 0;
             if (HRESULT hr = call.GetInt32(call.ArgCount() - 1, &position); com::FAILED(hr)) {
               return hr;
             }
             RecordWindow& window = Result("AbsolutePosition");
             if (position < 1 || !window.MoveTo(position)) {
               throw DataError("AbsolutePosition " + std::to_string(position) +
                               " is out of range: the record set has " +
                               std::to_string(window.Count()) + " records.");
             }
             return com::S_OK;
           }},
      {.name = "Bookmark",
       .dispid = kBookmark,
       .get =
           [this](DispatchCall& call) {
             if (HRESULT hr = call.RequireArgs(0, 0); com::FAILED(hr)) return hr;
             const RecordWindow& window = Result("Bookmark");
             if (!window.OnRecord()) {
               throw DataError("There is no current record to take a bookmark of.");
             }
             if (bookmarks_.size() >= kKeptBookmarks) bookmarks_.pop_front();
             bookmarks_.push_back({next_bookmark_++, window.CurrentKey(), window.Ordinal()});
             return call.ReturnInt32(bookmarks_.back().id);
           },
       .put =
           [this](DispatchCall& call) {
             int32_t id = 0;
             if (HRESULT hr = call.GetInt32(call.ArgCount() - 1, &id); com::FAILED(hr)) return hr;
             RecordWindow& window = Result("Bookmark");
             const auto mark = std::find_if(bookmarks_.begin(), bookmarks_.end(),
                                            [id](const Bookmark& b) { return b.id == id; });
             if (mark == bookmarks_.end()) {
               throw DataError("The bookmark " + std::to_string(id) +
                               " is not one this record set gave.");
             }
             if (!window.MoveToKey(mark->key, mark->ordinal)) {
               throw DataError("The record of the bookmark is no longer in the query " +
                               QueryName() + ": another program has deleted it.");
             }
             return com::S_OK;
           }},
      {.name = "RecordCount",
       .dispid = kRecordCount,
       .get =
           [this](DispatchCall& call) {
             return call.ReturnInt32(static_cast<int32_t>(Result("RecordCount").Count()));
           }},
      {.name = "Find",
       .dispid = kFind,
       .method =
           [this](DispatchCall& call) {
             if (HRESULT hr = call.RequireArgs(1, 4); com::FAILED(hr)) return hr;
             std::string criteria;
             if (HRESULT hr = GetUtf8(call, 0, &criteria); com::FAILED(hr)) return hr;
             int32_t skip = 0, direction = kSearchForward, start = kBookmarkCurrent;
             if (!call.IsMissing(1)) {
               if (HRESULT hr = call.GetInt32(1, &skip); com::FAILED(hr)) return hr;
             }
             if (!call.IsMissing(2)) {
               if (HRESULT hr = call.GetInt32(2, &direction); com::FAILED(hr)) return hr;
             }
             if (!call.IsMissing(3)) {
               if (HRESULT hr = call.GetInt32(3, &start); com::FAILED(hr)) return hr;
             }
             Find(criteria, skip, direction, start);
             return com::S_OK;
           }},
      {.name = "Fields",
       .dispid = kFields,
       .get =
           [this](DispatchCall& call) {
             if (HRESULT hr = call.RequireArgs(0, 1); com::FAILED(hr)) return hr;
             if (call.ArgCount() == 1) return ReturnField(call, 0);
             Result("Fields");
             com::ComPtr<Fields> fields =
                 com::MakeCom<Fields>(com::ComPtr<FieldSource>::Retain(this));
             return call.ReturnDispatch(fields.Get());
           }},
  });
}

RecordWindow& Recordset::Result(std::string_view operation) const {
  if (!result_) {
    throw DataError(std::string(operation) + " cannot be done: the record set is not open.");
  }
  return *result_;
}

std::string Recordset::QueryName() const { return Quoted(source_); }

const ColumnInfo& Recordset::Column(size_t column, std::string_view operation) const {
  const std::vector<ColumnInfo>& columns = Result(operation).Columns();
  if (column >= columns.size()) {
    throw DataError("The field " + std::to_string(column) +
                    " is no longer in the record set: it "
                    "was opened again on the query " +
                    QueryName() + ".");
  }
  return columns[column];
}

bool Recordset::HasCurrentRecord() const { return result_ && result_->OnRecord(); }

FieldValue Recordset::CurrentValue(size_t column, size_t longest) const {
  Column(column, "Reading a field");
  if (result_->Empty()) {
    throw DataError("There is no current record: the query " + QueryName() +
                    " returned no records.");
  }
  if (!result_->OnRecord()) {
    throw DataError(
        std::string("There is no current record: the record set is ") +
        (result_->Bof() ? "before its first record (BOF)." : "after its last record (EOF)."));
  }
  return result_->Value(column, longest);
}

HRESULT Recordset::ReturnField(DispatchCall& call, size_t arg) {
  const std::vector<ColumnInfo>& columns = Result("Fields").Columns();
  const com::VARIANT& index = call.Arg(arg);
  size_t column = 0;
  if (IsText(index)) {
    std::string name;
    if (HRESULT hr = GetUtf8(call, arg, &name); com::FAILED(hr)) return hr;
    const auto found = FindColumn(columns, name);
    if (found == columns.end()) {
      throw DataError("There is no field named " + Quoted(name) + " in the query " + QueryName() +
                      ".");
    }
    column = static_cast<size_t>(found - columns.begin());
  } else {
    int32_t number = 0;
    if (HRESULT hr = call.GetInt32(arg, &number); com::FAILED(hr)) return hr;
    if (number < 0 || static_cast<size_t>(number) >= columns.size()) {
      throw DataError("Field index " + std::to_string(number) + " is out of range: the query " +
                      QueryName() + " has " + std::to_string(columns.size()) + " fields (0 to " +
                      std::to_string(static_cast<int64_t>(columns.size()) - 1) + ").");
    }
    column = static_cast<size_t>(number);
  }
  com::ComPtr<Field> field = com::MakeCom<Field>(com::ComPtr<FieldSource>::Retain(this), column);
  return call.ReturnDispatch(field.Get());
}

void Recordset::RequireClosed(std::string_view what) const {
  if (result_) {
    throw DataError("The " + std::string(what) +
                    " of the record set cannot be changed while it is open.");
  }
}

HRESULT Recordset::SetActiveConnection(DispatchCall& call, size_t arg) {
  RequireClosed("ActiveConnection");
  if (IsText(call.Arg(arg))) {
    std::string text;
    if (HRESULT hr = GetUtf8(call, arg, &text); com::FAILED(hr)) return hr;
    connection_.Reset();
    connection_string_ = std::move(text);
    return com::S_OK;
  }
  com::ComPtr<com::IDispatch> object;
  if (HRESULT hr = call.GetDispatch(arg, &object); com::FAILED(hr)) return hr;
  com::ComPtr<Connection> connection = ConnectionOf(object.Get());
  if (object && !connection) {
    throw DataError(
        "The active connection must be a connection of this data source "
        "(\"adodb.connection\") or a connection string.");
  }
  connection_ = std::move(connection);
  connection_string_.clear();
  return com::S_OK;
}

void Recordset::Open() {
  if (source_.empty()) throw DataError("The record set has no Source (query) to open.");
  if (!connection_) {
    if (connection_string_.empty()) {
      throw DataError("The record set has no ActiveConnection to open " + QueryName() + " on.");
    }
    com::ComPtr<Connection> own = com::MakeCom<Connection>(Maker(delivered_length_));
    own->Open(connection_string_);
    connection_ = std::move(own);
  }
  Database* database = connection_->database();
  if (database == nullptr) {
    throw DataError("The record set cannot open " + QueryName() + ": its connection is not open.");
  }
  result_ = std::make_unique<RecordWindow>(database->Query(source_), delivered_length_);
  bookmarks_.clear();
}

RowsetMaker Recordset::Maker(size_t delivered_length) {
  return [delivered_length](std::string name, std::unique_ptr<ResultSet> result) {
    com::ComPtr<Recordset> recordset = com::MakeCom<Recordset>(delivered_length);
    recordset->source_ = std::move(name);
    recordset->result_ = std::make_unique<RecordWindow>(std::move(result), delivered_length);
    return com::ComPtr<com::IDispatch>(std::move(recordset));
  };
}

void Recordset::Find(const std::string& criteria, int32_t skip, int32_t direction, int32_t start) {
  RecordWindow& window = Result("Find");
  const std::optional<FindCriteria> parsed = ParseFindCriteria(criteria);
  if (!parsed) {
    throw DataError("The criteria " + Quoted(criteria) +
                    " cannot be searched for: Find understands \"Field LIKE '*text*'\".");
  }
  const std::vector<ColumnInfo>& columns = window.Columns();
  const auto column = FindColumn(columns, parsed->field);
  if (column == columns.end()) {
    throw DataError("There is no field named " + Quoted(parsed->field) + " in the query " +
                    QueryName() + " to search.");
  }
  if (direction != kSearchForward && direction != kSearchBackward) {
    throw DataError("Find searches forward (1) or backward (-1), not " + std::to_string(direction) +
                    ".");
  }
  if (skip < 0) throw DataError("Find cannot skip a negative number of records.");
  if (window.Empty()) return;
  if (start == kBookmarkFirst || start == kBookmarkLast) {
    MoveToEnd(start == kBookmarkLast, "Find");
  } else if (start != kBookmarkCurrent) {
    throw DataError("Find starts at the current (0), first (1) or last (2) record only.");
  }
  // The search starts `skip` records away from the record it starts at.
  if (skip > 1 && window.OnRecord()) window.Move((skip - 1) * direction);
  window.Find(static_cast<size_t>(column - columns.begin()), parsed->text,
              direction == kSearchForward ? Direction::kForward : Direction::kBackward, skip == 0);
}

void Recordset::FailNoRecords(std::string_view operation) const {
  throw DataError(std::string(operation) + " cannot be done: the query " + QueryName() +
                  " returned no records.");
}

void Recordset::MoveToEnd(bool last, std::string_view operation) {
  RecordWindow& window = Result(operation);
  if (!(last ? window.MoveLast() : window.MoveFirst())) FailNoRecords(operation);
}

void Recordset::MoveBy(int64_t rows, std::string_view operation) {
  RecordWindow& window = Result(operation);
  if (window.Empty()) FailNoRecords(operation);
  if (rows < 0 && window.Bof()) {
    throw DataError(std::string(operation) +
                    " cannot go back: the record set is already before its first record (BOF).");
  }
  if (rows > 0 && window.Eof()) {
    throw DataError(std::string(operation) +
                    " cannot go on: the record set is already after its last record (EOF).");
  }
  if (rows == 0 && !window.OnRecord()) {
    throw DataError(std::string(operation) + " cannot be done: there is no current record.");
  }
  window.Move(rows);
}

}  // namespace clientes

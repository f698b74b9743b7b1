/*
 * Implements an ADO-style record set as an Automation object: a table of named members bound to
 * lambdas, over a movable window on a query's result. Open gets a result from the connection's
 * database and keeps it in base_; sorting and filtering go through Reshape, which derives a new
 * result from base_ and puts a new window in result_. A null result_ means closed, and Result is
 * the gate that turns use of a closed set into an error. Frequencies and Maker build record sets
 * that refuse reshaping.
 */
#include "platform/ado/recordset.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/com/com_object.h"
#include "platform/com/text_conversion.h"
#include "platform/data/csv_export.h"
#include "platform/data/data_error.h"
#include "platform/data/find_criteria.h"
#include "platform/data/find_text.h"
#include "platform/data/stop_check.h"

namespace clientes {
namespace {

using com::DispatchCall;
using com::HRESULT;

// Counting starts at 1 because Automation gives dispatch id 0 to an object's default member. The
// rest follow by position, so a name inserted in the middle shifts the ids after it.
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
  kBookmark,
  kSort,
  kFilter,
  kFilterHolding,
  kFilterEqual,
  kFilterWhere,
  kRemoveFilter,
  kFrequencies,
  kSaveCsv
};

// A bookmark names a record for as long as the record set is open; only the latest ones are
// kept, which is all a program holds at a time.
constexpr size_t kKeptBookmarks = 1024;

// Asked of an IDispatch to learn whether it is one of our record sets; answered with the
// Recordset itself rather than an interface.
constexpr com::IID kIidRecordsetIdentity = {
    0x636C6965, 0x6E74, 0x6573, {0x81, 0, 0, 0, 0, 0, 1, 0x02}};

// A condition's value as Filter reads it back: a text in quotes, cut when it is long.
std::string ValueText(const FieldValue& value, FieldKind kind) {
  if (std::holds_alternative<std::monostate>(value)) return "NULL";
  if (std::holds_alternative<Bytes>(value)) return "(binary data)";
  std::string text = OwnText(value, kind).value_or("");
  // Values that are not text, such as numbers, stand without quotes.
  if (!std::holds_alternative<std::string>(value)) return text;
  constexpr size_t kLongest = 40;
  // The cut affects just this description; FilterEqual puts the full value in the condition.
  // Quotes are doubled after the cut, so a doubled pair cannot be split: O'Brien reads back as
  // 'O''Brien', and a shortened text ends in ...' to show that more follows.
  FieldValue cut = text;
  Shorten(cut, kLongest);
  const bool shortened = std::get<std::string>(cut).size() < text.size();
  std::string quoted = "'";
  for (char c : std::get<std::string>(cut))
    quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return quoted + (shortened ? "...'" : "'");
}

// A field's name as the criteria write it.
std::string Bracketed(const std::string& name) { return "[" + name + "]"; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The result is a view into the caller's characters and is valid for as long as they are. A text
// of nothing but blanks gives an empty view.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The word must be passed in capitals, since just the text's letters are raised. It has to follow
// a blank, so a field called Desc on its own is a name and not a direction. In "[Nombre] desc" the
// character at 13 - 4 - 1 = 8 is that blank, and DESC matches.
bool EndsWithWord(std::string_view text, std::string_view word) {
  if (text.size() <= word.size() || !IsBlank(text[text.size() - word.size() - 1])) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(text[text.size() - word.size() + i])) != word[i]) {
      return false;
    }
  }
  return true;
}

// Sort's text: names (in brackets where they hold blanks or commas) each with ASC or DESC.
struct SortItem {
  std::string name;
  // Stays false both for ASC and when no direction is given.
  bool descending = false;
};
// Cuts one item after another off the front of the text. In "[Last, First] DESC, City" the first
// comma is inside brackets and does not end the item, which gives Last, First descending and then
// City ascending. Blank text gives no items, which SetSort turns into no sort. An empty part
// between two commas raises an error, while a comma at the very end is accepted.
std::vector<SortItem> ParseSort(std::string_view text) {
  std::vector<SortItem> items;
  std::string_view rest = text;
  while (!Trimmed(rest).empty()) {
    // The item runs to the next comma outside brackets.
    size_t end = 0;
    for (bool bracket = false; end < rest.size() && (bracket || rest[end] != ','); ++end) {
      if (rest[end] == '[') bracket = true;
      if (rest[end] == ']') bracket = false;
    }
    std::string_view item = Trimmed(rest.substr(0, end));
    // Drops the comma along with the item. The last item has no comma, and end + 1 would then run
    // past the text.
    rest.remove_prefix(std::min(end + 1, rest.size()));
    SortItem parsed;
    if (EndsWithWord(item, "DESC")) {
      parsed.descending = true;
      item = Trimmed(item.substr(0, item.size() - 4));
    } else if (EndsWithWord(item, "ASC")) {
      item = Trimmed(item.substr(0, item.size() - 3));
    }
    // Brackets come off after the direction word, which stands outside them. Blanks inside the
    // brackets stay part of the name.
    if (item.size() >= 2 && item.front() == '[' && item.back() == ']') {
      item = item.substr(1, item.size() - 2);
    }
    if (item.empty()) {
      throw DataError("The sort " + Quoted(text) + " names no field in one of its parts.");
    }
    parsed.name = std::string(item);
    items.push_back(std::move(parsed));
  }
  return items;
}

// The record set behind `object`, or nullptr when it is none of this data source's.
Recordset* RecordsetOf(com::IDispatch* object) {
  void* found = nullptr;
  if (object == nullptr || com::FAILED(object->QueryInterface(kIidRecordsetIdentity, &found))) {
    return nullptr;
  }
  auto* recordset = static_cast<Recordset*>(found);
  recordset->Release();  // the caller's reference to `object` keeps it
  return recordset;
}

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
    // Passing both ends of both names makes the comparison require equal lengths, so a prefix does
    // not match. When two columns share a name, the first one is found.
    return std::equal(c.name.begin(), c.name.end(), name.begin(), name.end(), [](char a, char b) {
      return std::tolower(static_cast<unsigned char>(a)) ==
             std::tolower(static_cast<unsigned char>(b));
    });
  });
}

// A string passed by reference counts as text too, because the type mask drops the by-reference
// flag. It would also drop the array flag, hence the second test.
bool IsText(const com::VARIANT& v) {
  return (v.vt & com::VT_TYPEMASK) == com::VT_BSTR && (v.vt & com::VT_ARRAY) == 0;
}

}  // namespace

// The lambdas capture this object and run long after the constructor has ended. Property puts find
// the new value in the last argument, hence the ArgCount() - 1 in them. Members that need records
// get them through Result or a method that calls it, so on a closed set they raise an error;
// State, Sort and Filter can be read on a closed one.
Recordset::Recordset(size_t delivered_length)
    : FieldSource(u"adodb.recordset"), delivered_length_(delivered_length) {
  // The name is handed to the action as well, so that an error can say which move failed. It is
  // captured by value because the stored procedure outlives this constructor.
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
             // Until Open has made a connection from the string, the property reads back as that
             // string. Afterwards it gives the connection object, although the string is still
             // kept.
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
             // The arguments are Source, ActiveConnection, CursorType and LockType, in that order;
             // a fifth is accepted and not read. Those given overwrite the properties before the
             // query runs, and they stay set if opening then fails.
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
                  // Raises an error when the set is not open. The connection stays in place, so a
                  // later Open can use it again, and the texts of Sort and Filter remain readable
                  // until that Open clears them.
                  Result("Close");
                  result_.reset();
                  bookmarks_.clear();
                  base_.reset();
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
             // BOF is tested first, so -2 is the answer should both ends hold at once.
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
             // Positions count from 1, so 0 and negative numbers are refused without asking the
             // window.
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
             // At the limit the oldest bookmark makes room for the new one. Ids keep rising and do
             // not start over when the list is cleared, so the id of a dropped bookmark is
             // reported as unknown instead of leading to some other record.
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
             // Omitted arguments leave these defaults: skip nothing, search forward, start at the
             // current record.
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
      {.name = "Sort",
       .dispid = kSort,
       .get =
           [this](DispatchCall& call) {
             if (call.ArgCount() > 0) return RefuseArguments(call);
             return call.ReturnString(com::Utf8ToUtf16(sort_));
           },
       .put =
           [this](DispatchCall& call) {
             std::string text;
             if (HRESULT hr = GetUtf8(call, call.ArgCount() - 1, &text); com::FAILED(hr)) {
               return hr;
             }
             SetSort(text);
             return com::S_OK;
           }},
      {.name = "Filter",
       .dispid = kFilter,
       .get =
           [this](DispatchCall& call) {
             if (call.ArgCount() > 0) return RefuseArguments(call);
             std::string text;
             // Joins the stored descriptions, not the conditions themselves, so a long value may
             // read back shortened. The text is for reading: it cannot be assigned back, because
             // the put accepts nothing but a removal.
             for (const std::string& condition : condition_texts_) {
               text += (text.empty() ? "" : " AND ") + condition;
             }
             return call.ReturnString(com::Utf8ToUtf16(text));
           },
       .put =
           [this](DispatchCall& call) {
             const size_t arg = call.ArgCount() - 1;
             int32_t none = -1;
             std::string text;
             if (IsText(call.Arg(arg))) {
               if (HRESULT hr = GetUtf8(call, arg, &text); com::FAILED(hr)) return hr;
             } else if (HRESULT hr = call.GetInt32(arg, &none); com::FAILED(hr)) {
               return hr;
             }
             // Blank text or the number 0 gets through. The test on the number applies to values
             // that are not text, because for a text it still holds its starting value of -1.
             if (!Trimmed(text).empty() || (!IsText(call.Arg(arg)) && none != 0)) {
               throw DataError(
                   "A filter is removed with \"\" or 0; it is made with FilterHolding, "
                   "FilterEqual and FilterWhere.");
             }
             // Both condition lists are emptied together, while the order and its text are handed
             // back unchanged, so the sort survives the removal of the filter.
             Reshape({}, order_, {}, sort_);
             return com::S_OK;
           }},
      {.name = "FilterHolding",
       .dispid = kFilterHolding,
       .method =
           [this](DispatchCall& call) {
             if (HRESULT hr = call.RequireArgs(2, 2); com::FAILED(hr)) return hr;
             std::string field, text;
             if (HRESULT hr = GetUtf8(call, 0, &field); com::FAILED(hr)) return hr;
             if (HRESULT hr = GetUtf8(call, 1, &text); com::FAILED(hr)) return hr;
             if (text.empty()) throw DataError("A filter by a text needs a text to look for.");
             const size_t column = ColumnNamed(field, "filter");
             std::string quoted;
             // Doubled quotes serve the description alone; the condition gets the text as given.
             // Looking for it's in the field Notes reads back as [Notes] LIKE '*it''s*'. The name
             // comes from the column, so it shows the field's own spelling and not the caller's.
             for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
             AddCondition({.kind = RowCondition::Kind::kHolds, .column = column, .text = text},
                          Bracketed(Column(column, "filter").name) + " LIKE '*" + quoted + "*'");
             return com::S_OK;
           }},
      {.name = "FilterEqual",
       .dispid = kFilterEqual,
       .method = [this](DispatchCall& call) { return FilterEqual(call); }},
      {.name = "FilterWhere",
       .dispid = kFilterWhere,
       .method =
           [this](DispatchCall& call) {
             if (HRESULT hr = call.RequireArgs(1, 1); com::FAILED(hr)) return hr;
             std::string condition;
             if (HRESULT hr = GetUtf8(call, 0, &condition); com::FAILED(hr)) return hr;
             if (Trimmed(condition).empty()) throw DataError("The condition is empty.");
             // The engine gets the condition as written. Its description goes in parentheses so
             // that an OR inside it still reads correctly next to other conditions, as in (a OR b)
             // AND (c).
             AddCondition({.kind = RowCondition::Kind::kEngine, .text = condition},
                          "(" + std::string(Trimmed(condition)) + ")");
             return com::S_OK;
           }},
      Procedure("RemoveFilter", kRemoveFilter,
                [this] {
                  Result("RemoveFilter");
                  if (conditions_.empty()) return;
                  // Works on copies, so the filter in force is unchanged if the reshape fails. The
                  // condition added last is the one removed; when there is none, the call has
                  // already returned and the window stays as it is.
                  std::vector<RowCondition> conditions = conditions_;
                  std::vector<std::string> texts = condition_texts_;
                  conditions.pop_back();
                  texts.pop_back();
                  Reshape(std::move(conditions), order_, std::move(texts), sort_);
                }),
      {.name = "Frequencies",
       .dispid = kFrequencies,
       .method = [this](DispatchCall& call) { return Frequencies(call); }},
      {.name = "SaveCsv",
       .dispid = kSaveCsv,
       .method = [this](DispatchCall& call) { return SaveCsv(call); }},
      {.name = "Fields",
       .dispid = kFields,
       .get =
           [this](DispatchCall& call) {
             if (HRESULT hr = call.RequireArgs(0, 1); com::FAILED(hr)) return hr;
             if (call.ArgCount() == 1) return ReturnField(call, 0);
             Result("Fields");
             // The collection holds a reference to this record set, which keeps the set alive for
             // as long as a caller still has the collection.
             com::ComPtr<Fields> fields =
                 com::MakeCom<Fields>(com::ComPtr<FieldSource>::Retain(this));
             return call.ReturnDispatch(fields.Get());
           }},
  });
}

// Const methods can call this and still get a window they may move, because the constness of the
// pointer result_ does not extend to what it points to. The operation's name opens the error
// message, so it should read well there.
RecordWindow& Recordset::Result(std::string_view operation) const {
  if (!result_) {
    throw DataError(std::string(operation) + " cannot be done: the record set is not open.");
  }
  return *result_;
}

std::string Recordset::QueryName() const { return Quoted(source_); }

// The index is checked at every use because a Field is made with a column number and may outlast
// the result it came from. Field 4 of a query with five columns is refused once the set is open on
// a query with three. The reference returned belongs to the current window, which Reshape, Close
// and Open replace.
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

// A closed set counts as having no current record here; no error is raised.
bool Recordset::HasCurrentRecord() const { return result_ && result_->OnRecord(); }

FieldValue Recordset::CurrentValue(size_t column, size_t longest) const {
  // Called for its checks alone: the set is open and the index is in range. The lines below can
  // then use result_ directly.
  Column(column, "Reading a field");
  // An empty result is told apart first, since being before or after the records would be a
  // misleading explanation where there are none.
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
  // A text selects the field by name; another value has to convert to a number, counted from 0.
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
      // With five columns the message says 0 to 4. The signed cast matters for a result without
      // columns, where the upper bound then prints as -1 and not as a huge unsigned number.
      throw DataError("Field index " + std::to_string(number) + " is out of range: the query " +
                      QueryName() + " has " + std::to_string(columns.size()) + " fields (0 to " +
                      std::to_string(static_cast<int64_t>(columns.size()) - 1) + ").");
    }
    column = static_cast<size_t>(number);
  }
  // The field is given this record set and a column number, not a value, and its reference keeps
  // the set alive.
  com::ComPtr<Field> field = com::MakeCom<Field>(com::ComPtr<FieldSource>::Retain(this), column);
  return call.ReturnDispatch(field.Get());
}

// Keeps the source, the connection and the cursor settings in step with the result that is open. A
// caller has to close the set before changing them.
void Recordset::RequireClosed(std::string_view what) const {
  if (result_) {
    throw DataError("The " + std::string(what) +
                    " of the record set cannot be changed while it is open.");
  }
}

// A text is just stored here; Open connects with it later, so a wrong string is not noticed at
// this point. Assigning a text drops the connection object and assigning an object clears the
// text, so the later assignment wins.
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
  // An object for which ConnectionOf finds no connection is foreign and is refused. A null object
  // is not refused here.
  if (object && !connection) {
    throw DataError(
        "The active connection must be a connection of this data source "
        "(\"adodb.connection\") or a connection string.");
  }
  connection_ = std::move(connection);
  connection_string_.clear();
  return com::S_OK;
}

// The Open member checks that the set is closed before it calls this. The window is assigned last,
// after the query has run and the old sort, filter and bookmarks are cleared, so a failure at an
// earlier step leaves the set closed.
void Recordset::Open() {
  if (source_.empty()) throw DataError("The record set has no Source (query) to open.");
  if (!connection_) {
    if (connection_string_.empty()) {
      throw DataError("The record set has no ActiveConnection to open " + QueryName() + " on.");
    }
    // The connection is opened before it is stored, so a failed attempt leaves connection_ empty
    // and the next Open tries the string again. Once stored, the connection is reused and Open no
    // longer reads the string.
    com::ComPtr<Connection> own = com::MakeCom<Connection>(Maker(delivered_length_));
    own->Open(connection_string_);
    connection_ = std::move(own);
  }
  // The pointer is borrowed from the connection, which connection_ keeps alive. It is null when
  // the connection is not open, as can happen with one that was assigned as an object.
  Database* database = connection_->database();
  if (database == nullptr) {
    throw DataError("The record set cannot open " + QueryName() + ": its connection is not open.");
  }
  // This stays the result as the query gave it, without the set's own sort and filters, while the
  // set is open. Reshape and Frequencies both start from it.
  base_ = database->Query(source_);
  bookmarks_.clear();
  // A result of the set's own query can be sorted and filtered, unlike those that Maker and
  // Frequencies wrap.
  reshapes_ = true;
  conditions_.clear();
  condition_texts_.clear();
  order_.clear();
  sort_.clear();
  result_ = std::make_unique<RecordWindow>(base_, delivered_length_);
}

com::HRESULT Recordset::QueryInterface(const com::IID& iid, void** object) {
  // Stores a plain Recordset pointer, which RecordsetOf casts back to the same type, so the two
  // must change together. The reference added here follows the COM rule, and RecordsetOf releases
  // it again.
  if (object != nullptr && iid == kIidRecordsetIdentity) {
    AddRef();
    *object = this;
    return com::S_OK;
  }
  return FieldSource::QueryInterface(iid, object);
}

// The operation is used in two ways: it opens the error for a closed set, and it is the verb in
// "There is no field named ... to sort by". Pass a word that fits both.
size_t Recordset::ColumnNamed(const std::string& name, std::string_view operation) const {
  const std::vector<ColumnInfo>& columns = Result(operation).Columns();
  const auto column = FindColumn(columns, name);
  if (column == columns.end()) {
    throw DataError("There is no field named " + Quoted(name) + " in the query " + QueryName() +
                    " to " + std::string(operation) + " by.");
  }
  return static_cast<size_t>(column - columns.begin());
}

// Sort and filter change through this method. Callers pass the complete new state, conditions and
// order with their texts, and it takes effect as a whole or not at all: the new window is built
// first, and members are replaced after that has succeeded. The conditions and their descriptions
// must match in number and order, because RemoveFilter drops the last of each and Filter reads
// back the descriptions.
void Recordset::Reshape(std::vector<RowCondition> conditions, std::vector<SortKey> order,
                        std::vector<std::string> descriptions, std::string sort_text) {
  Result("reshape");
  if (!reshapes_) {
    throw DataError("The record set " + QueryName() + " cannot be sorted or filtered.");
  }
  ResultShape shape{.conditions = std::move(conditions), .order = std::move(order)};
  std::unique_ptr<RecordWindow> window;
  try {
    // Starts from base_ and not from the present result, so removing a condition brings its
    // records back and no condition is applied on top of itself. A plain shape needs no new result
    // and shares base_.
    const std::shared_ptr<ResultSet> result =
        shape.Plain() ? base_ : std::shared_ptr<ResultSet>(base_->Reshape(shape));
    window = std::make_unique<RecordWindow>(result, delivered_length_);
  } catch (const DataStopped&) {
    // No member has been assigned yet, which is what makes this text true.
    throw DataStopped("Stopped at your request: the records are as they were.");
  }
  result_ = std::move(window);
  // A bookmark names a record of the result it was taken from.
  bookmarks_.clear();
  // The vectors were moved into the shape above, so they are taken back from there.
  conditions_ = std::move(shape.conditions);
  order_ = std::move(shape.order);
  condition_texts_ = std::move(descriptions);
  sort_ = std::move(sort_text);
}

// Resolves the names before it reshapes, so an unknown field leaves the present sort alone. Keys
// keep the order of the text, the first one first. Blank text gives no keys and an empty sort
// text, which removes the sort and keeps the filter.
void Recordset::SetSort(const std::string& text) {
  std::vector<SortKey> order;
  for (const SortItem& item : ParseSort(text)) {
    order.push_back({.column = ColumnNamed(item.name, "sort"), .descending = item.descending});
  }
  Reshape(conditions_, std::move(order), condition_texts_, std::string(Trimmed(text)));
}

// A new condition joins those already in force and does not replace them. It is added to copies of
// both lists, so a condition that makes the reshape fail leaves the filter as it was.
void Recordset::AddCondition(RowCondition condition, std::string description) {
  std::vector<RowCondition> conditions = conditions_;
  std::vector<std::string> texts = condition_texts_;
  conditions.push_back(std::move(condition));
  texts.push_back(std::move(description));
  Reshape(std::move(conditions), order_, std::move(texts), sort_);
}

// CurrentValue runs for its checks and its value is thrown away, which is why it is asked for a
// length of just 1. The value returned is looked up in the result by the record's key. An empty
// optional is what FilterEqual reports as a record that is no longer there; it differs from a
// stored NULL, which is a value.
std::optional<FieldValue> Recordset::StoredCurrentValue(size_t column,
                                                        std::string_view operation) const {
  Column(column, operation);
  CurrentValue(column, 1);  // there is a current record
  return result_->result()->StoredValue(result_->CurrentKey(), column);
}

// With a field name alone, the value is the one the current record holds in that field. With a
// record set as second argument, the value comes from that set's current record, in the column
// whose index is the third argument, or column 0 without one. A filter can thus be taken from
// another set, such as one that Frequencies returned.
HRESULT Recordset::FilterEqual(DispatchCall& call) {
  if (HRESULT hr = call.RequireArgs(1, 3); com::FAILED(hr)) return hr;
  std::string field;
  if (HRESULT hr = GetUtf8(call, 0, &field); com::FAILED(hr)) return hr;
  const size_t column = ColumnNamed(field, "filter");
  const Recordset* source = this;
  size_t source_column = column;
  com::ComPtr<com::IDispatch> object;
  if (!call.IsMissing(1)) {
    if (HRESULT hr = call.GetDispatch(1, &object); com::FAILED(hr)) return hr;
    source = RecordsetOf(object.Get());
    if (source == nullptr) {
      throw DataError("FilterEqual takes its value from a record set of this data source.");
    }
    source_column = 0;
    if (!call.IsMissing(2)) {
      int32_t number = 0;
      if (HRESULT hr = call.GetInt32(2, &number); com::FAILED(hr)) return hr;
      if (number < 0) throw DataError("FilterEqual's source field is a 0-based index.");
      source_column = static_cast<size_t>(number);
    }
  }
  const std::optional<FieldValue> value = source->StoredCurrentValue(source_column, "filter");
  if (!value) throw DataError("The record whose value the filter takes is no longer there.");
  const ColumnInfo& info = Column(column, "filter");
  const std::string name = Bracketed(info.name);
  // A NULL is described with IS NULL, because in SQL a comparison with = NULL is not true for a
  // NULL either. The condition carries the value itself in both cases.
  AddCondition({.kind = RowCondition::Kind::kEquals, .column = column, .value = *value},
               std::holds_alternative<std::monostate>(*value)
                   ? name + " IS NULL"
                   : name + " = " + ValueText(*value, info.kind));
  return com::S_OK;
}

// Groups base_ by one column under the conditions in force, so the filter counts here too, while
// the sort is left out. The answer is a separate record set; this one keeps its window and its
// position.
HRESULT Recordset::Frequencies(DispatchCall& call) {
  if (HRESULT hr = call.RequireArgs(1, 1); com::FAILED(hr)) return hr;
  std::string field;
  if (HRESULT hr = GetUtf8(call, 0, &field); com::FAILED(hr)) return hr;
  const size_t column = ColumnNamed(field, "count");
  if (!reshapes_) {
    throw DataError("The values of the record set " + QueryName() + " cannot be counted.");
  }
  std::shared_ptr<ResultSet> groups;
  try {
    groups = base_->Reshape({.conditions = conditions_, .group = column});
  } catch (const DataStopped&) {
    throw DataStopped("Stopped at your request: nothing was counted.");
  }
  com::ComPtr<Recordset> recordset = com::MakeCom<Recordset>(delivered_length_);
  // Stands where a query's text would in error messages, for example: the values of [City].
  recordset->source_ = "the values of " + Bracketed(Column(column, "count").name);
  recordset->base_ = groups;
  // Sorting, filtering and counting are refused for the new set, but FilterEqual can still take a
  // value from it.
  recordset->reshapes_ = false;
  recordset->result_ = std::make_unique<RecordWindow>(groups, delivered_length_);
  return call.ReturnDispatch(recordset.Get());
}

// The arguments are the path, a replace flag and then column indexes, which are passed on in the
// order given, repeats included. Without indexes the columns go out in their own order. The
// arguments are checked before a file is created, so a wrong index leaves nothing on disk.
HRESULT Recordset::SaveCsv(DispatchCall& call) {
  if (HRESULT hr = call.RequireArgs(2, 1024); com::FAILED(hr)) return hr;
  RecordWindow& window = Result("SaveCsv");
  std::string path_text;
  if (HRESULT hr = GetUtf8(call, 0, &path_text); com::FAILED(hr)) return hr;
  int32_t replace = 0;
  if (HRESULT hr = call.GetInt32(1, &replace); com::FAILED(hr)) return hr;
  std::vector<size_t> columns;
  for (size_t i = 2; i < call.ArgCount(); ++i) {
    int32_t number = 0;
    if (HRESULT hr = call.GetInt32(i, &number); com::FAILED(hr)) return hr;
    if (number < 0 || static_cast<size_t>(number) >= window.Columns().size()) {
      throw DataError("Field index " + std::to_string(number) + " is out of range.");
    }
    columns.push_back(static_cast<size_t>(number));
  }
  if (columns.empty()) {
    for (size_t i = 0; i < window.Columns().size(); ++i) columns.push_back(i);
  }
  if (path_text.empty()) throw DataError("The file to save to has no name.");
  const std::filesystem::path path(path_text);
  std::error_code error;
  // The form with an error code keeps this check from throwing. If the check itself fails, it
  // answers false and saving is attempted.
  if (std::filesystem::exists(path, error) && replace == 0) {
    throw DataError("The file " + Quoted(path_text) + " exists; it was not replaced.");
  }
  // Written beside it under a name of its own, then put in its place whole.
  std::string temporary = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX"));
  if (path.parent_path().empty()) temporary = "." + path.filename().string() + ".XXXXXX";
  // The X's are replaced in place, so mkstemp needs a writable buffer: /data/out.csv is first
  // written as /data/.out.csv. followed by six other characters. Being in the same directory keeps
  // the later rename within one file system, where it replaces the target in one step.
  const int fd = mkstemp(temporary.data());
  if (fd < 0) {
    throw DataError("The file " + Quoted(path_text) + " cannot be written (" +
                    std::strerror(errno) + ").");
  }
  // The mask can be read just by setting it, so it is put back at once. A file from mkstemp is
  // open to its owner alone; this gives it the rights of a normally created file, for example 0666
  // & ~022 = 0644.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  try {
    // Takes the result behind the window, so the file follows the sort and filter in force.
    WriteCsv(*window.result(), columns, fd);
    if (close(fd) != 0) {
      throw DataError("The file " + Quoted(path_text) + " could not be written (" +
                      std::strerror(errno) + ").");
    }
  } catch (const DataStopped&) {
    close(fd);
    unlink(temporary.c_str());
    // A stop gets a message of its own. The target file is untouched at this point, since the
    // rename comes later.
    throw DataStopped("Stopped at your request: nothing was saved.");
  } catch (...) {
    close(fd);
    unlink(temporary.c_str());
    throw;
  }
  if (rename(temporary.c_str(), path.c_str()) != 0) {
    // The unlink may overwrite errno, so the cause of the failure is kept first.
    const int failure = errno;
    unlink(temporary.c_str());
    throw DataError("The file " + Quoted(path_text) + " could not be written (" +
                    std::strerror(failure) + ").");
  }
  return com::S_OK;
}

// The returned function may run long after this call, so the length is captured by value. A set it
// makes is open from the start, has no connection of its own and refuses sorting and filtering;
// the name it is given serves as its source in error messages.
RowsetMaker Recordset::Maker(size_t delivered_length) {
  return [delivered_length](std::string name, std::unique_ptr<ResultSet> result) {
    com::ComPtr<Recordset> recordset = com::MakeCom<Recordset>(delivered_length);
    recordset->source_ = std::move(name);
    recordset->base_ = std::move(result);
    recordset->reshapes_ = false;
    recordset->result_ = std::make_unique<RecordWindow>(recordset->base_, delivered_length);
    return com::ComPtr<com::IDispatch>(std::move(recordset));
  };
}

// Checks the criteria, the field, the direction and the skip before it looks at the records, so a
// mistake in them is reported even for an empty set, where the search itself does nothing.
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
  // The start is applied before the skip, because the skip counts from there. An empty set has
  // already returned, so MoveToEnd has a record to go to.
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
  // A false answer from the window is reported as a query without records.
  if (!(last ? window.MoveLast() : window.MoveFirst())) FailNoRecords(operation);
}

// The checks look at where the window stands, not at where the step would land. MoveNext on the
// last record is therefore let through, and it is refused when the set is already at EOF;
// MovePrevious and BOF work the same way. Emptiness is tested first to give the clearer message,
// and a move by 0 needs a current record.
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

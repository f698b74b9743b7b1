// The framed streams between the program and its Access reader process: requests from the
// program, answers from the reader.
//
// Each frame is a kind byte, a 32-bit payload length and the payload, in this machine's byte
// order (both ends are the same program). Each request is one frame; its answer is a run of
// frames that ends with kEnd, or with kError carrying a sentence for the user:
//   kAskTables                      -> kTables (the user tables' names)
//   kAskOpen (a table's name)       -> kOpened (its number, the row count its definition
//                                      states), kColumns
//   kAskRowsAfter / kAskRowsBefore  -> a kRow per record (its position, values, and which
//                                      of them were cut short), fewer than asked only at
//                                      the table's end
//   kAskCount                       -> kCount (the records there are)
//   kAskFind (a table, where from, a column and a text)
//                                   -> kFound (the record found, or how far the search
//                                      went without finding one: the end of the table, or
//                                      as far as one answer's time allows)
//   kAskReshape (a table, conditions, an order or a grouping)
//                                   -> kReshaped (the view the reader made of it: its number
//                                      and, for an order or a grouping, its rows)
//   kAskViewRowsAfter / kAskViewRowsBefore (a view in an order, a place in it)
//                                   -> a kRow per row, as for a table (a group's position is
//                                      page 0 and its place)
//   kAskViewFind                    -> kFound, as for a table (the position page 0 and the
//                                      place)
//   kAskDropView                    -> nothing but the end: the view is gone
// The rows, the count and the search of a table may be those of a filter, a view made of a
// reshape with conditions alone (RowsRequest::filter). A long answer (a count, a long skip)
// also holds a kProgress now and then: the data page the reader has reached. The pages of one
// walk over a table come in one direction only, so a reader that keeps reporting progress is
// one that keeps reading pages it had not read.
//
// An answer the user may stop (a reshape, a count, a search, the rows of a filter) may also
// hold kWorking now and then while it computes without reading pages (a sort), and it ends
// with kStopped when the program sent kAskStop meanwhile; a kAskStop that comes after the
// answer's end is no request and has no answer.
// Decoding never trusts the stream: a malformed frame throws DataError, so a reader that went
// astray cannot corrupt the program.
#ifndef CLIENTES_PLATFORM_ACCESS_READER_FRAMES_H_
#define CLIENTES_PLATFORM_ACCESS_READER_FRAMES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/data/database.h"
#include "platform/data/field_value.h"

namespace clientes {

enum class FrameKind : uint8_t {
  // Answers.
  kTables = 'T',
  kOpened = 'O',
  kColumns = 'C',
  kRow = 'R',
  kCount = 'N',
  kProgress = 'P',
  kFound = 'F',
  kReshaped = 'S',
  kWorking = 'W',
  kStopped = 'X',
  kError = 'E',
  kEnd = 'Z',
  // Requests.
  kAskTables = 't',
  kAskOpen = 'o',
  kAskRowsAfter = 'a',
  kAskRowsBefore = 'b',
  kAskCount = 'n',
  kAskFind = 'f',
  kAskReshape = 'r',
  kAskViewRowsAfter = 'p',
  kAskViewRowsBefore = 'q',
  kAskViewFind = 'k',
  kAskDropView = 'd',
  kAskStop = 'x',
};

// A record's place in its table: the data page that holds it and its number in that page's
// table of row offsets.
struct RowPosition {
  uint32_t page = 0;
  uint32_t row = 0;
  friend bool operator==(const RowPosition&, const RowPosition&) = default;
};

struct ReaderRow {
  RowPosition position;
  std::vector<FieldValue> values;
  // By column (empty when every value is whole): true where the value was cut short.
  std::vector<bool> partial;
};

// An open table as the reader numbers it, and the row count its definition states (which a
// damaged file may get wrong: only a count tells).
struct OpenedTable {
  uint32_t table = 0;
  int64_t stated_rows = 0;
};

// Which records of a table to read, in one direction: up to `count` of them after passing
// over `skip`, starting next to `from` (at `from` itself, when `include_from` and it is still
// there), or at that end of the table without it. Texts are cut to `longest` characters and
// bytes to `longest` bytes (0: whole).
struct RowsRequest {
  std::optional<RowPosition> from = std::nullopt;
  bool include_from = false;
  uint64_t skip = 0;
  uint32_t count = 0;
  uint64_t longest = 0;
  // Of a table: 0 for every record, n for those the filter view n - 1 keeps.
  uint32_t filter = 0;
};

// A search of a table's records in one direction, from next to `from` (from `from` itself,
// when `include_from` and it is still there) or from that end of the table, for the first
// record whose field `column` shows `text` (find_text.h).
struct FindInTable {
  bool forward = true;
  std::optional<RowPosition> from = std::nullopt;
  bool include_from = false;
  uint32_t column = 0;
  std::string text;
  uint32_t filter = 0;  // as RowsRequest's
};

// What a view of a table keeps of it: the records that meet the conditions (kHolds and
// kEquals), in the order of `order`, or with `group` the distinct values of that column among
// them, each with its count.
struct ReshapeRequest {
  uint32_t table = 0;
  std::vector<RowCondition> conditions{};
  std::vector<SortKey> order{};
  std::optional<uint32_t> group{};
};

// The view made: its number, and the rows of an order or a grouping (0 for a filter alone,
// whose records are not counted).
struct ReshapedView {
  uint32_t view = 0;
  uint64_t rows = 0;
};

// What one search answer says. `position` is the record found, or, for kLookedFarEnough,
// the last record looked at, from which the search goes on; `steps` counts the records the
// search met (the one found included, `from` itself not).
struct FindOutcome {
  enum class Kind : uint8_t { kNone = 0, kFound = 1, kLookedFarEnough = 2 };
  Kind kind = Kind::kNone;
  RowPosition position;
  uint64_t steps = 0;
};

// Whole frames, ready to write.
std::string TablesFrame(const std::vector<std::string>& names);
std::string OpenedFrame(const OpenedTable& opened);
std::string ColumnsFrame(const std::vector<ColumnInfo>& columns);
std::string RowFrame(const ReaderRow& row);
std::string CountFrame(int64_t rows);
std::string ProgressFrame(uint32_t page);
std::string FoundFrame(const FindOutcome& outcome);
std::string ReshapedFrame(const ReshapedView& view);
std::string WorkingFrame();
std::string StoppedFrame();
std::string ErrorFrame(std::string_view description);
std::string EndFrame();
std::string AskTablesFrame();
std::string AskOpenFrame(std::string_view table);
// kind: kAskRowsAfter (forward) or kAskRowsBefore (backward), `table` as kOpened numbered
// it; or kAskViewRowsAfter or kAskViewRowsBefore, `table` a view's number.
std::string AskRowsFrame(FrameKind kind, uint32_t table, const RowsRequest& request);
// `filter` as RowsRequest's.
std::string AskCountFrame(uint32_t table, uint32_t filter = 0);
// kind: kAskFind, or kAskViewFind with `table` a view's number.
std::string AskFindFrame(uint32_t table, const FindInTable& find,
                         FrameKind kind = FrameKind::kAskFind);
std::string AskReshapeFrame(const ReshapeRequest& request);
std::string AskDropViewFrame(uint32_t view);
std::string AskStopFrame();

struct Frame {
  FrameKind kind;
  std::string payload;
};

// Splits a byte stream into frames as it arrives.
class FrameSplitter {
 public:
  void Append(std::string_view bytes) { pending_.append(bytes); }
  // The next complete frame, or none while it is still incomplete. Throws DataError for an
  // unknown kind or a length above `max_payload`.
  std::optional<Frame> Next(size_t max_payload);
  // Whether every byte appended has gone into a frame.
  bool Empty() const { return pending_.size() == consumed_; }

 private:
  std::string pending_;
  size_t consumed_ = 0;
};

// Payload decoders; each throws DataError when the payload is malformed.
std::vector<std::string> DecodeTables(std::string_view payload);
OpenedTable DecodeOpened(std::string_view payload);
std::vector<ColumnInfo> DecodeColumns(std::string_view payload);
ReaderRow DecodeRow(std::string_view payload, size_t column_count);
int64_t DecodeCount(std::string_view payload);
uint32_t DecodeProgress(std::string_view payload);
std::string DecodeError(std::string_view payload);
std::string DecodeOpenRequest(std::string_view payload);
// The table's number and the request.
std::pair<uint32_t, RowsRequest> DecodeRowsRequest(std::string_view payload);
// The table's number and the filter.
std::pair<uint32_t, uint32_t> DecodeCountRequest(std::string_view payload);
ReshapeRequest DecodeReshapeRequest(std::string_view payload);
ReshapedView DecodeReshaped(std::string_view payload);
uint32_t DecodeDropViewRequest(std::string_view payload);
FindOutcome DecodeFound(std::string_view payload);
std::pair<uint32_t, FindInTable> DecodeFindRequest(std::string_view payload);

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_ACCESS_READER_FRAMES_H_

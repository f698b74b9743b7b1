/*
 * Turns requests and answers into frames and back. An Encoder gathers the payload and Finish puts
 * the kind and length before it; at the other end FrameSplitter cuts the arriving bytes into
 * frames, and the decoder for that kind reads the payload through a Decoder. Payloads carry no
 * field names or types, apart from the index before a FieldValue, so a decoder must read the same
 * fields, in the same order and widths, as its encoder puts them. Each decoder finishes with
 * ExpectEnd, which makes a payload with bytes left over malformed.
 */
#include "platform/access/reader_frames.h"

#include <cstring>
#include <type_traits>

#include "platform/data/data_error.h"

namespace clientes {
namespace {

// One byte of kind and four of length.
constexpr size_t kHeaderSize = 5;

// Lays a payload's fields end to end, without padding between them.
class Encoder {
 public:
  // Copies the value as it lies in memory, so the argument's type sets the field's width. Callers
  // cast sizes and enums for that reason: a bare size_t would take eight bytes on a 64-bit machine
  // where the decoder takes four.
  template <class T>
  requires std::is_trivially_copyable_v<T>
  void Put(const T& value) { buffer_.append(reinterpret_cast<const char*>(&value), sizeof value); }
  // The length goes first, so a text may hold zero bytes; "abc" takes 4 + 3 = 7 bytes.
  void PutText(std::string_view text) {
    Put(static_cast<uint32_t>(text.size()));
    buffer_.append(text);
  }
  // The length counts the payload without the header: a payload of 7 bytes gives a frame of 12.
  std::string Finish(FrameKind kind) {
    std::string frame;
    frame += static_cast<char>(kind);
    const auto length = static_cast<uint32_t>(buffer_.size());
    frame.append(reinterpret_cast<const char*>(&length), sizeof length);
    return frame + buffer_;
  }

 private:
  std::string buffer_;
};

// Marked noreturn so that a function may end in it without returning a value, as DecodeValue does.
[[noreturn]] void Malformed() {
  throw DataError("The Access reader sent data that could not be understood.");
}

// Walks over a payload it does not own: the payload must outlive the decoder and the views
// GetBytes hands out.
class Decoder {
 public:
  explicit Decoder(std::string_view payload) : rest_(payload) {}

  // The size is checked before anything is copied. memcpy, not a cast of the pointer, because
  // fields follow one another unpadded and may lie at unaligned addresses.
  template <class T>
  requires std::is_trivially_copyable_v<T> T Get() {
    if (rest_.size() < sizeof(T)) Malformed();
    T value;
    std::memcpy(&value, rest_.data(), sizeof value);
    rest_.remove_prefix(sizeof value);
    return value;
  }
  // Returns a view into the payload, which callers copy into what they return. The length is
  // checked first because substr would quietly give a shorter text for one that reaches past the
  // end.
  std::string_view GetBytes() {
    const auto size = Get<uint32_t>();
    if (rest_.size() < size) Malformed();
    std::string_view bytes = rest_.substr(0, size);
    rest_.remove_prefix(size);
    return bytes;
  }
  void ExpectEnd() const {
    if (!rest_.empty()) Malformed();
  }

 private:
  std::string_view rest_;
};

// Writes a value's contents without saying which alternative it is: the caller puts the variant's
// index first, and DecodeValue needs it to know what follows. An empty value adds nothing after
// its index.
struct ValueEncoder {
  Encoder& out;
  void operator()(std::monostate) const {}
  // For a bool this overload wins over the template below, which matches it too, since a
  // non-template is preferred.
  void operator()(bool v) const { out.Put<uint8_t>(v ? 1 : 0); }
  void operator()(const Currency& v) const { out.Put(v.ten_thousandths); }
  void operator()(const Decimal& v) const {
    out.Put(v.high);
    out.Put(v.low);
    out.Put(v.scale);
    out.Put<uint8_t>(v.negative ? 1 : 0);
  }
  void operator()(const DateTime& v) const { out.Put(v.days); }
  void operator()(const std::string& v) const { out.PutText(v); }
  void operator()(const Bytes& v) const {
    out.PutText(std::string_view(reinterpret_cast<const char*>(v.data()), v.size()));
  }
  // The other arithmetic alternatives go in their own width, which DecodeValue takes back with
  // Get<T>.
  template <class T>
  requires std::is_arithmetic_v<T>
  void operator()(T v) const { out.Put(v); }
};

// Reads the alternative numbered `index` of FieldValue.
template <size_t I = 0>
FieldValue DecodeValue(Decoder& in, size_t index) {
  // The recursion has gone past the last alternative, so the index byte names none.
  if constexpr (I == std::variant_size_v<FieldValue>) {
    Malformed();
  } else {
    if (index != I) return DecodeValue<I + 1>(in, index);
    using T = std::variant_alternative_t<I, FieldValue>;
    if constexpr (std::is_same_v<T, std::monostate>) {
      return std::monostate{};
    } else if constexpr (std::is_same_v<T, bool>) {
      // Read as a byte and compared, since copying a byte other than 0 or 1 into a bool would be
      // undefined.
      return in.Get<uint8_t>() != 0;
    } else if constexpr (std::is_same_v<T, Currency>) {
      return Currency{in.Get<int64_t>()};
    } else if constexpr (std::is_same_v<T, Decimal>) {
      Decimal d;
      d.high = in.Get<uint32_t>();
      d.low = in.Get<uint64_t>();
      d.scale = in.Get<uint8_t>();
      d.negative = in.Get<uint8_t>() != 0;
      // A scale of 28 passes and 29 is refused, so callers can count on that bound.
      if (d.scale > 28) Malformed();
      return d;
    } else if constexpr (std::is_same_v<T, DateTime>) {
      return DateTime{in.Get<double>()};
    } else if constexpr (std::is_same_v<T, std::string>) {
      return std::string(in.GetBytes());
    } else if constexpr (std::is_same_v<T, Bytes>) {
      const std::string_view bytes = in.GetBytes();
      return Bytes(bytes.begin(), bytes.end());
    } else {
      return in.Get<T>();
    }
  }
}

}  // namespace

std::string TablesFrame(const std::vector<std::string>& names) {
  Encoder out;
  out.Put(static_cast<uint32_t>(names.size()));
  for (const std::string& name : names) out.PutText(name);
  return out.Finish(FrameKind::kTables);
}

std::string OpenedFrame(const OpenedTable& opened) {
  Encoder out;
  out.Put(opened.table);
  out.Put(opened.stated_rows);
  return out.Finish(FrameKind::kOpened);
}

std::string ColumnsFrame(const std::vector<ColumnInfo>& columns) {
  Encoder out;
  out.Put(static_cast<uint32_t>(columns.size()));
  for (const ColumnInfo& column : columns) {
    out.PutText(column.name);
    out.Put(static_cast<uint8_t>(column.kind));
    out.Put(column.defined_size);
  }
  return out.Finish(FrameKind::kColumns);
}

// The number of values is not in the payload; DecodeRow must be given it. A row of one empty value
// and no flags takes 13 bytes: page, row and flag count of four each, then the index.
std::string RowFrame(const ReaderRow& row) {
  Encoder out;
  out.Put(row.position.page);
  out.Put(row.position.row);
  // 0 when no value was cut short, otherwise one flag per column; DecodeRow refuses any other
  // number.
  out.Put(static_cast<uint32_t>(row.partial.size()));
  for (const bool partial : row.partial) out.Put<uint8_t>(partial ? 1 : 0);
  for (const FieldValue& value : row.values) {
    out.Put(static_cast<uint8_t>(value.index()));
    std::visit(ValueEncoder{out}, value);
  }
  return out.Finish(FrameKind::kRow);
}

std::string CountFrame(int64_t rows) {
  Encoder out;
  out.Put(rows);
  return out.Finish(FrameKind::kCount);
}

std::string ProgressFrame(uint32_t page) {
  Encoder out;
  out.Put(page);
  return out.Finish(FrameKind::kProgress);
}

std::string ErrorFrame(std::string_view description) {
  Encoder out;
  out.PutText(description);
  return out.Finish(FrameKind::kError);
}

// A frame without a payload is its header alone, five bytes with a length of 0.
std::string EndFrame() { return Encoder().Finish(FrameKind::kEnd); }

std::string AskTablesFrame() { return Encoder().Finish(FrameKind::kAskTables); }

std::string AskOpenFrame(std::string_view table) {
  Encoder out;
  out.PutText(table);
  return out.Finish(FrameKind::kAskOpen);
}

// The payload has the same 38 bytes whether or not there is a starting position. The kind alone
// tells the direction and whether `table` numbers a table or a view.
std::string AskRowsFrame(FrameKind kind, uint32_t table, const RowsRequest& request) {
  Encoder out;
  out.Put(table);
  // This flag tells "no position" from a real one at page 0, row 0, as both write the same zeros
  // after it.
  out.Put<uint8_t>(request.from ? 1 : 0);
  const RowPosition from = request.from.value_or(RowPosition{});
  out.Put(from.page);
  out.Put(from.row);
  out.Put<uint8_t>(request.include_from ? 1 : 0);
  out.Put(request.skip);
  out.Put(request.count);
  out.Put(request.longest);
  out.Put(request.filter);
  return out.Finish(kind);
}

std::string AskCountFrame(uint32_t table, uint32_t filter) {
  Encoder out;
  out.Put(table);
  out.Put(filter);
  return out.Finish(FrameKind::kAskCount);
}

std::string ReshapedFrame(const ReshapedView& view) {
  Encoder out;
  out.Put(view.view);
  out.Put(view.rows);
  return out.Finish(FrameKind::kReshaped);
}

std::string WorkingFrame() { return Encoder().Finish(FrameKind::kWorking); }

std::string StoppedFrame() { return Encoder().Finish(FrameKind::kStopped); }

std::string AskReshapeFrame(const ReshapeRequest& request) {
  Encoder out;
  out.Put(request.table);
  out.Put(static_cast<uint32_t>(request.conditions.size()));
  for (const RowCondition& condition : request.conditions) {
    out.Put(static_cast<uint8_t>(condition.kind));
    // The cast fixes the field at the four bytes DecodeReshapeRequest reads, whatever the member's
    // type.
    out.Put(static_cast<uint32_t>(condition.column));
    out.PutText(condition.text);
    // Index, then contents, as for a value in RowFrame.
    out.Put(static_cast<uint8_t>(condition.value.index()));
    std::visit(ValueEncoder{out}, condition.value);
  }
  out.Put(static_cast<uint32_t>(request.order.size()));
  for (const SortKey& key : request.order) {
    out.Put(static_cast<uint32_t>(key.column));
    out.Put<uint8_t>(key.descending ? 1 : 0);
  }
  // Flag and column go separately because 0 is a column's number too: 1, 0 groups by column 0,
  // while 0, 0 is no grouping.
  out.Put<uint8_t>(request.group ? 1 : 0);
  out.Put(request.group.value_or(0));
  return out.Finish(FrameKind::kAskReshape);
}

std::string AskDropViewFrame(uint32_t view) {
  Encoder out;
  out.Put(view);
  return out.Finish(FrameKind::kAskDropView);
}

std::string AskStopFrame() { return Encoder().Finish(FrameKind::kAskStop); }

std::string FoundFrame(const FindOutcome& outcome) {
  Encoder out;
  out.Put(static_cast<uint8_t>(outcome.kind));
  out.Put(outcome.position.page);
  out.Put(outcome.position.row);
  out.Put(outcome.steps);
  return out.Finish(FrameKind::kFound);
}

// The position is written as in AskRowsFrame: a flag, then page and row even when there is none.
std::string AskFindFrame(uint32_t table, const FindInTable& find, FrameKind kind) {
  Encoder out;
  out.Put(table);
  out.Put<uint8_t>(find.forward ? 1 : 0);
  out.Put<uint8_t>(find.from ? 1 : 0);
  const RowPosition from = find.from.value_or(RowPosition{});
  out.Put(from.page);
  out.Put(from.row);
  out.Put<uint8_t>(find.include_from ? 1 : 0);
  out.Put(find.column);
  out.PutText(find.text);
  out.Put(find.filter);
  return out.Finish(kind);
}

FindOutcome DecodeFound(std::string_view payload) {
  Decoder in(payload);
  FindOutcome outcome;
  const auto kind = in.Get<uint8_t>();
  // Checked before the cast, so that the outcome holds a named kind; a kind added after
  // kLookedFarEnough needs this bound moved.
  if (kind > static_cast<uint8_t>(FindOutcome::Kind::kLookedFarEnough)) Malformed();
  outcome.kind = static_cast<FindOutcome::Kind>(kind);
  outcome.position.page = in.Get<uint32_t>();
  outcome.position.row = in.Get<uint32_t>();
  outcome.steps = in.Get<uint64_t>();
  in.ExpectEnd();
  return outcome;
}

std::pair<uint32_t, FindInTable> DecodeFindRequest(std::string_view payload) {
  Decoder in(payload);
  const auto table = in.Get<uint32_t>();
  FindInTable find;
  find.forward = in.Get<uint8_t>() != 0;
  const bool has_position = in.Get<uint8_t>() != 0;
  RowPosition from;
  from.page = in.Get<uint32_t>();
  from.row = in.Get<uint32_t>();
  // The page and row were read in either case, to reach the fields behind them; without the flag
  // they are dropped.
  if (has_position) find.from = from;
  find.include_from = in.Get<uint8_t>() != 0;
  find.column = in.Get<uint32_t>();
  find.text = std::string(in.GetBytes());
  find.filter = in.Get<uint32_t>();
  in.ExpectEnd();
  return {table, find};
}

// Called again and again until it gives none. Nothing is consumed before a frame is whole, so
// after more bytes are appended the same frame is tried again from its header. Kind and length are
// checked as soon as the header is there, so a bad one throws at once instead of waiting for its
// payload.
std::optional<Frame> FrameSplitter::Next(size_t max_payload) {
  // consumed_ stays within pending_.size(), so this subtraction cannot wrap.
  if (pending_.size() - consumed_ < kHeaderSize) return std::nullopt;
  const auto kind = static_cast<FrameKind>(pending_[consumed_]);
  // Kinds of both directions pass, as both are split here. A kind added to FrameKind must be
  // listed too, or its frames are refused as malformed.
  switch (kind) {
    case FrameKind::kTables:
    case FrameKind::kOpened:
    case FrameKind::kColumns:
    case FrameKind::kRow:
    case FrameKind::kCount:
    case FrameKind::kProgress:
    case FrameKind::kFound:
    case FrameKind::kReshaped:
    case FrameKind::kWorking:
    case FrameKind::kStopped:
    case FrameKind::kError:
    case FrameKind::kEnd:
    case FrameKind::kAskTables:
    case FrameKind::kAskOpen:
    case FrameKind::kAskRowsAfter:
    case FrameKind::kAskRowsBefore:
    case FrameKind::kAskCount:
    case FrameKind::kAskFind:
    case FrameKind::kAskReshape:
    case FrameKind::kAskViewRowsAfter:
    case FrameKind::kAskViewRowsBefore:
    case FrameKind::kAskViewFind:
    case FrameKind::kAskDropView:
    case FrameKind::kAskStop:
      break;
    default:
      Malformed();
  }
  uint32_t length;
  // Copied because the length follows a single byte and may be unaligned.
  std::memcpy(&length, pending_.data() + consumed_ + 1, sizeof length);
  if (length > max_payload) {
    throw DataError("The Access reader sent a record larger than this program accepts.");
  }
  // With a length of 7 and 11 bytes there, 6 of the payload have come: wait for more.
  if (pending_.size() - consumed_ - kHeaderSize < length) return std::nullopt;
  Frame frame{kind, pending_.substr(consumed_ + kHeaderSize, length)};
  consumed_ += kHeaderSize + length;
  // Drop what has been consumed once it is a good part of the buffer.
  if (consumed_ > 65536 && consumed_ * 2 > pending_.size()) {
    // With more than half consumed, fewer bytes are moved to the front than are dropped: at 70000
    // of 100000, 30000 move; at 70000 of 200000 it waits. The frame has its own copy of the
    // payload, so the erase leaves it whole.
    pending_.erase(0, consumed_);
    consumed_ = 0;
  }
  return frame;
}

std::vector<std::string> DecodeTables(std::string_view payload) {
  Decoder in(payload);
  const auto count = in.Get<uint32_t>();
  // A name takes at least the four bytes of its length, so a count above the payload's size cannot
  // be true and is refused before the loop.
  if (count > payload.size()) Malformed();
  std::vector<std::string> names;
  for (uint32_t i = 0; i < count; ++i) names.emplace_back(in.GetBytes());
  in.ExpectEnd();
  return names;
}

OpenedTable DecodeOpened(std::string_view payload) {
  Decoder in(payload);
  OpenedTable opened;
  opened.table = in.Get<uint32_t>();
  opened.stated_rows = in.Get<int64_t>();
  in.ExpectEnd();
  return opened;
}

std::vector<ColumnInfo> DecodeColumns(std::string_view payload) {
  Decoder in(payload);
  const auto count = in.Get<uint32_t>();
  if (count > payload.size()) Malformed();
  std::vector<ColumnInfo> columns;
  for (uint32_t i = 0; i < count; ++i) {
    ColumnInfo column;
    column.name = std::string(in.GetBytes());
    const auto kind = in.Get<uint8_t>();
    // Refused before the cast, so a kind added after kLongBinary needs this bound moved.
    if (kind > static_cast<uint8_t>(FieldKind::kLongBinary)) Malformed();
    column.kind = static_cast<FieldKind>(kind);
    column.defined_size = in.Get<int64_t>();
    columns.push_back(std::move(column));
  }
  in.ExpectEnd();
  return columns;
}

// column_count must be that of the table the row belongs to: with another, the values run out
// early or leave bytes for ExpectEnd to refuse.
ReaderRow DecodeRow(std::string_view payload, size_t column_count) {
  Decoder in(payload);
  ReaderRow row;
  row.position.page = in.Get<uint32_t>();
  row.position.row = in.Get<uint32_t>();
  const auto flags = in.Get<uint32_t>();
  // For three columns, 0 or 3 flags; this also keeps a wild number from driving the loop below.
  if (flags != 0 && flags != column_count) Malformed();
  for (uint32_t i = 0; i < flags; ++i) row.partial.push_back(in.Get<uint8_t>() != 0);
  row.values.reserve(column_count);
  for (size_t i = 0; i < column_count; ++i) {
    // The index byte is read as an argument, before DecodeValue's body runs, so the value's
    // contents come next in the payload.
    row.values.push_back(DecodeValue(in, in.Get<uint8_t>()));
  }
  in.ExpectEnd();
  return row;
}

int64_t DecodeCount(std::string_view payload) {
  Decoder in(payload);
  const auto rows = in.Get<int64_t>();
  // The count travels signed, so a negative one can arrive and is refused here.
  if (rows < 0) Malformed();
  in.ExpectEnd();
  return rows;
}

// Checks the form alone; whether the page moves the walk forward is for WalkProgress to judge.
uint32_t DecodeProgress(std::string_view payload) {
  Decoder in(payload);
  const auto page = in.Get<uint32_t>();
  in.ExpectEnd();
  return page;
}

std::string DecodeError(std::string_view payload) {
  Decoder in(payload);
  std::string description(in.GetBytes());
  in.ExpectEnd();
  return description;
}

std::string DecodeOpenRequest(std::string_view payload) {
  Decoder in(payload);
  std::string table(in.GetBytes());
  in.ExpectEnd();
  return table;
}

std::pair<uint32_t, RowsRequest> DecodeRowsRequest(std::string_view payload) {
  Decoder in(payload);
  const auto table = in.Get<uint32_t>();
  RowsRequest request;
  const bool has_position = in.Get<uint8_t>() != 0;
  RowPosition from;
  from.page = in.Get<uint32_t>();
  from.row = in.Get<uint32_t>();
  // Left unset without the flag, which means starting at the table's end for that direction.
  if (has_position) request.from = from;
  request.include_from = in.Get<uint8_t>() != 0;
  request.skip = in.Get<uint64_t>();
  request.count = in.Get<uint32_t>();
  request.longest = in.Get<uint64_t>();
  request.filter = in.Get<uint32_t>();
  in.ExpectEnd();
  return {table, request};
}

std::pair<uint32_t, uint32_t> DecodeCountRequest(std::string_view payload) {
  Decoder in(payload);
  const auto table = in.Get<uint32_t>();
  const auto filter = in.Get<uint32_t>();
  in.ExpectEnd();
  return {table, filter};
}

ReshapeRequest DecodeReshapeRequest(std::string_view payload) {
  Decoder in(payload);
  ReshapeRequest request;
  request.table = in.Get<uint32_t>();
  const auto conditions = in.Get<uint32_t>();
  // A coarse bound, as for the names: a condition takes at least 10 bytes (kind 1, column 4, text
  // length 4, value index 1).
  if (conditions > payload.size()) Malformed();
  for (uint32_t i = 0; i < conditions; ++i) {
    RowCondition condition;
    const auto kind = in.Get<uint8_t>();
    // Kinds up to kEngine pass here, although the request is meant for kHolds and kEquals.
    if (kind > static_cast<uint8_t>(RowCondition::Kind::kEngine)) Malformed();
    condition.kind = static_cast<RowCondition::Kind>(kind);
    condition.column = in.Get<uint32_t>();
    condition.text = std::string(in.GetBytes());
    condition.value = DecodeValue(in, in.Get<uint8_t>());
    request.conditions.push_back(std::move(condition));
  }
  const auto keys = in.Get<uint32_t>();
  // A sort key takes five bytes, so this bound too is above any true number.
  if (keys > payload.size()) Malformed();
  for (uint32_t i = 0; i < keys; ++i) {
    SortKey key;
    key.column = in.Get<uint32_t>();
    key.descending = in.Get<uint8_t>() != 0;
    request.order.push_back(key);
  }
  const bool grouped = in.Get<uint8_t>() != 0;
  const auto group = in.Get<uint32_t>();
  // The column was read even when there is no grouping, so that ExpectEnd finds the payload used
  // up.
  if (grouped) request.group = group;
  in.ExpectEnd();
  return request;
}

ReshapedView DecodeReshaped(std::string_view payload) {
  Decoder in(payload);
  ReshapedView view;
  view.view = in.Get<uint32_t>();
  view.rows = in.Get<uint64_t>();
  in.ExpectEnd();
  return view;
}

uint32_t DecodeDropViewRequest(std::string_view payload) {
  Decoder in(payload);
  const auto view = in.Get<uint32_t>();
  in.ExpectEnd();
  return view;
}

}  // namespace clientes

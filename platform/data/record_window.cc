#include "platform/data/record_window.h"

#include <algorithm>
#include <utility>

namespace clientes {
namespace {

// Rows read at a time when the window meets its edge.
constexpr size_t kBatchRows = 64;
// The most rows, and about the most bytes of values, the window holds.
constexpr size_t kWindowRows = 256;
constexpr size_t kWindowBytes = 8u * 1024 * 1024;
// A move past the window's edge by more rows than this reads only the rows where it lands,
// and this many on the side it came from: a screen of records around the landing.
constexpr int64_t kJumpRows = static_cast<int64_t>(kWindowRows);
constexpr int64_t kAroundLanding = static_cast<int64_t>(kBatchRows / 2);

size_t BytesOf(const FieldValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return text->capacity();
  if (const auto* data = std::get_if<Bytes>(&value)) return data->capacity();
  return 0;
}

size_t BytesOf(const Row& row) {
  size_t bytes =
      sizeof(Row) + (row.values.capacity() + row.key.parts.capacity()) * sizeof(FieldValue);
  for (const FieldValue& value : row.values) bytes += BytesOf(value);
  for (const FieldValue& part : row.key.parts) bytes += BytesOf(part);
  return bytes;
}

}  // namespace

RecordWindow::RecordWindow(std::shared_ptr<ResultSet> result, size_t held_length)
    : result_(std::move(result)), held_length_(held_length) {
  MoveFirst();
}

RowBatch RecordWindow::Read(Direction direction, const RowKey* from, int64_t skip, size_t count,
                            bool include_from) {
  return result_->ReadRows({.direction = direction,
                            .from = from,
                            .include_from = include_from,
                            .skip = skip,
                            .count = count,
                            .held_length = held_length_});
}

void RecordWindow::Fill(std::vector<Row> rows) {
  s_.window.clear();
  s_.window_bytes = 0;
  s_.at_start = s_.at_end = false;
  Append(std::move(rows));
}

void RecordWindow::Append(std::vector<Row> rows) {
  for (Row& row : rows) {
    const size_t bytes = BytesOf(row);
    s_.window_bytes += bytes;
    s_.window.push_back({std::move(row), bytes});
  }
}

void RecordWindow::Prepend(std::vector<Row> rows) {
  for (Row& row : rows) {
    const size_t bytes = BytesOf(row);
    s_.window_bytes += bytes;
    s_.window.push_front({std::move(row), bytes});
    --s_.first_ordinal;
  }
}

void RecordWindow::TrimFront(int64_t* target) {
  while ((s_.window.size() > kWindowRows || s_.window_bytes > kWindowBytes) && *target > 0) {
    s_.window_bytes -= s_.window.front().bytes;
    s_.window.pop_front();
    ++s_.first_ordinal;
    s_.at_start = false;
    --*target;
  }
}

void RecordWindow::TrimBack(int64_t target) {
  while ((s_.window.size() > kWindowRows || s_.window_bytes > kWindowBytes) &&
         static_cast<int64_t>(s_.window.size()) - 1 > target) {
    s_.window_bytes -= s_.window.back().bytes;
    s_.window.pop_back();
    s_.at_end = false;
  }
}

void RecordWindow::KeepOrdinalsPositive() {
  if (s_.at_start || s_.first_ordinal < 1) s_.first_ordinal = 1;
}

void RecordWindow::Reread(int64_t toward) {
  if (!stale_ && !result_->Changed()) return;
  stale_ = false;
  count_.reset();
  if (empty_ || s_.place != Place::kRecord || s_.current >= s_.window.size()) {
    const Place place = empty_ ? Place::kBof : s_.place;
    empty_ = false;
    s_ = State{};
    s_.place = place;
    return;
  }
  const int64_t ordinal = Ordinal();
  const RowKey key = s_.window[s_.current].row.key;
  // The rows from the record on, or up to it, in the direction of the move to come. Where
  // the record vanished, its number stays its own until that move: the move reaches the
  // record next to it and counts one step.
  const Direction direction = toward < 0 ? Direction::kBackward : Direction::kForward;
  RowBatch near = Read(direction, &key, 0, kBatchRows, /*include_from=*/true);
  if (!near.rows.empty()) {
    const bool same = near.rows.front().key == key;
    const bool end = near.reached_end;
    const auto rows = static_cast<int64_t>(near.rows.size());
    if (direction == Direction::kBackward) std::reverse(near.rows.begin(), near.rows.end());
    Fill(std::move(near.rows));
    s_.between = !same;
    if (direction == Direction::kForward) {
      s_.first_ordinal = ordinal + (s_.between && toward > 0 ? 1 : 0);
      s_.at_end = end;
      s_.current = 0;
    } else {
      s_.first_ordinal = ordinal - rows + (same ? 1 : 0);
      s_.at_start = end;
      s_.current = static_cast<size_t>(same ? rows - 1 : rows);
    }
    KeepOrdinalsPositive();
    return;
  }
  // Nothing is left on that side of the record, which vanished: the place is at that end,
  // next to the records on the other side.
  const Direction other = toward < 0 ? Direction::kForward : Direction::kBackward;
  RowBatch far = Read(other, &key, 0, kBatchRows);
  if (far.rows.empty()) {
    empty_ = true;
    s_ = State{};
    return;
  }
  const bool end = far.reached_end;
  const auto rows = static_cast<int64_t>(far.rows.size());
  if (other == Direction::kBackward) std::reverse(far.rows.begin(), far.rows.end());
  Fill(std::move(far.rows));
  s_.between = true;
  if (other == Direction::kBackward) {
    s_.first_ordinal = ordinal - rows;
    s_.at_start = end;
    s_.at_end = true;
    s_.current = static_cast<size_t>(rows);
  } else {
    s_.at_start = true;
    s_.at_end = end;
    s_.current = 0;
  }
  KeepOrdinalsPositive();
}

bool RecordWindow::MoveFirst() {
  Reread(0);
  if (empty_) return false;
  s_.place = Place::kBof;
  Step(1);
  return !empty_;
}

bool RecordWindow::MoveLast() {
  Reread(0);
  if (empty_) return false;
  s_.place = Place::kEof;
  Step(-1);
  return !empty_;
}

void RecordWindow::Move(int64_t rows) {
  Reread(rows);
  if (!empty_) Step(rows);
}

void RecordWindow::Step(int64_t rows) {
  const auto size = static_cast<int64_t>(s_.window.size());
  int64_t start = 0;
  switch (s_.place) {
    case Place::kRecord:
      // Where a record vanished, the record after it is the first step forward.
      start = static_cast<int64_t>(s_.current) - (s_.between && rows > 0 ? 1 : 0);
      break;
    case Place::kBof:
      if (!s_.at_start || s_.window.empty()) {
        // From the start of the result: the engine passes over the records before.
        RowBatch batch = Read(Direction::kForward, nullptr, rows - 1, kBatchRows);
        if (batch.rows.empty()) {
          if (rows == 1) {
            empty_ = true;
            s_ = State{};
          } else {
            s_ = State{};
            s_.place = Place::kEof;
          }
          return;
        }
        const bool end = batch.reached_end;
        LandOn(std::move(batch.rows), rows, rows == 1, end, Landing::kOnFirst);
        return;
      }
      start = -1;
      break;
    case Place::kEof:
      if (!s_.at_end || s_.window.empty()) {
        RowBatch batch = Read(Direction::kBackward, nullptr, -rows - 1, kBatchRows);
        if (batch.rows.empty()) {
          if (rows == -1) {
            empty_ = true;
            s_ = State{};
          } else {
            s_ = State{};
            s_.place = Place::kBof;
          }
          return;
        }
        const bool start_met = batch.reached_end;
        const auto read = static_cast<int64_t>(batch.rows.size());
        // The last ordinal is the count, unless the first record is among these.
        const int64_t first = start_met ? 1 : Count() - (-rows - 1) - read + 1;
        std::reverse(batch.rows.begin(), batch.rows.end());
        LandOn(std::move(batch.rows), first, start_met, rows == -1, Landing::kOnLast);
        return;
      }
      start = size;
      break;
  }
  MoveToIndex(start + rows);
}

void RecordWindow::LandOn(std::vector<Row> rows, int64_t first_ordinal, bool at_start, bool at_end,
                          Landing landing) {
  Fill(std::move(rows));
  s_.first_ordinal = first_ordinal;
  s_.at_start = at_start;
  s_.at_end = at_end;
  s_.place = Place::kRecord;
  s_.current = landing == Landing::kOnFirst ? 0 : s_.window.size() - 1;
  s_.between = false;
  KeepOrdinalsPositive();
}

void RecordWindow::MoveToIndex(int64_t target) {
  s_.between = false;
  while (target >= static_cast<int64_t>(s_.window.size()) && !s_.at_end) {
    const int64_t last = static_cast<int64_t>(s_.window.size()) - 1;
    const int64_t need = target - last;
    const RowKey back = s_.window.back().row.key;
    if (need > kJumpRows) {
      // The batch holds records before the landing too, so what shows around it is read.
      const int64_t around = std::min<int64_t>(kAroundLanding, need - 1);
      RowBatch batch = Read(Direction::kForward, &back, need - 1 - around, kBatchRows);
      if (static_cast<int64_t>(batch.rows.size()) <= around) {
        s_.place = Place::kEof;
        return;
      }
      const int64_t ordinal = s_.first_ordinal + last + need - around;
      const bool end = batch.reached_end;
      Fill(std::move(batch.rows));
      s_.first_ordinal = ordinal;
      s_.at_end = end;
      target = around;
      break;
    }
    RowBatch batch =
        Read(Direction::kForward, &back, 0, std::max(kBatchRows, static_cast<size_t>(need)));
    const bool end = batch.reached_end || batch.rows.empty();
    Append(std::move(batch.rows));
    s_.at_end = end;
    TrimFront(&target);
  }
  while (target < 0 && !s_.at_start) {
    const int64_t need = -target;
    const RowKey front = s_.window.front().row.key;
    if (need > kJumpRows) {
      const int64_t around = std::min<int64_t>(kAroundLanding, need - 1);
      RowBatch batch = Read(Direction::kBackward, &front, need - 1 - around, kBatchRows);
      const auto read = static_cast<int64_t>(batch.rows.size());
      if (read <= around) {
        s_.place = Place::kBof;
        return;
      }
      const int64_t ordinal = s_.first_ordinal - need + around - (read - 1);
      const bool start = batch.reached_end;
      std::reverse(batch.rows.begin(), batch.rows.end());
      Fill(std::move(batch.rows));
      s_.first_ordinal = ordinal;
      s_.at_start = start;
      target = read - 1 - around;
      KeepOrdinalsPositive();
      break;
    }
    RowBatch batch =
        Read(Direction::kBackward, &front, 0, std::max(kBatchRows, static_cast<size_t>(need)));
    const bool start = batch.reached_end || batch.rows.empty();
    target += static_cast<int64_t>(batch.rows.size());
    Prepend(std::move(batch.rows));
    s_.at_start = start;
    TrimBack(target);
    KeepOrdinalsPositive();
  }
  if (target < 0) {
    s_.place = Place::kBof;
  } else if (target >= static_cast<int64_t>(s_.window.size())) {
    s_.place = Place::kEof;
  } else {
    s_.place = Place::kRecord;
    s_.current = static_cast<size_t>(target);
  }
}

bool RecordWindow::MoveTo(int64_t ordinal) {
  Reread(0);
  if (empty_ || ordinal < 1 || (count_ && ordinal > *count_)) return false;
  const State saved = s_;
  // From the window (or the current record), from the start, or from the end when the count
  // is known: whichever passes over the fewest records.
  const int64_t from_start = ordinal - 1;
  const int64_t from_end = count_ ? *count_ - ordinal : from_start + 1;
  int64_t from_window = from_start + 1;
  if (!s_.window.empty()) {
    const int64_t last = s_.first_ordinal + static_cast<int64_t>(s_.window.size()) - 1;
    from_window = ordinal < s_.first_ordinal ? s_.first_ordinal - ordinal
                  : ordinal > last           ? ordinal - last
                                             : 0;
  }
  if (from_window <= from_start && from_window <= std::max<int64_t>(from_end, 0)) {
    MoveToIndex(ordinal - s_.first_ordinal);
  } else if (from_start <= from_end) {
    s_ = State{};
    s_.place = Place::kBof;
    Step(ordinal);
  } else {
    s_ = State{};
    s_.place = Place::kEof;
    Step(-(*count_ - ordinal + 1));
  }
  if (empty_ || s_.place != Place::kRecord) {
    s_ = saved;
    empty_ = false;
    return false;
  }
  return true;
}

bool RecordWindow::MoveToKey(const RowKey& key, int64_t ordinal) {
  Reread(0);
  if (empty_) return false;
  for (size_t i = 0; i < s_.window.size(); ++i) {
    if (s_.window[i].row.key == key) {
      s_.place = Place::kRecord;
      s_.current = i;
      s_.between = false;
      return true;
    }
  }
  RowBatch near = Read(Direction::kForward, &key, 0, kBatchRows, /*include_from=*/true);
  if (near.rows.empty() || near.rows.front().key != key) return false;
  const bool end = near.reached_end;
  LandOn(std::move(near.rows), ordinal, /*at_start=*/false, end, Landing::kOnFirst);
  return true;
}

bool RecordWindow::Find(size_t column, const std::string& text, Direction direction,
                        bool include_current) {
  const bool forward = direction == Direction::kForward;
  Reread(forward ? 1 : -1);
  if (empty_) return false;
  RowKey key;
  FindRequest request{.direction = direction, .column = column, .text = text};
  int64_t ordinal = 0;
  if (s_.place == Place::kRecord && s_.current < s_.window.size()) {
    key = s_.window[s_.current].row.key;
    request.from = &key;
    // Where the current record vanished, the record after it is the first one forward.
    request.include_from = s_.between ? forward : include_current;
    ordinal = Ordinal();
  } else if ((forward && s_.place == Place::kEof) || (!forward && s_.place == Place::kBof)) {
    return false;
  }
  const std::optional<FoundRow> found = result_->FindRow(request);
  if (found) {
    const int64_t found_ordinal = request.from ? ordinal + (forward ? found->steps : -found->steps)
                                  : forward    ? found->steps
                                               : Count() - found->steps + 1;
    RowBatch near = Read(Direction::kForward, &found->key, 0, kBatchRows, /*include_from=*/true);
    if (!near.rows.empty() && near.rows.front().key == found->key) {
      const bool end = near.reached_end;
      LandOn(std::move(near.rows), found_ordinal, found_ordinal == 1, end, Landing::kOnFirst);
      return true;
    }
  }
  // None, or the one found went before it could be read.
  s_.place = forward ? Place::kEof : Place::kBof;
  s_.between = false;
  return false;
}

int64_t RecordWindow::Count() {
  if (result_->Changed()) {
    stale_ = true;
    count_.reset();
  }
  if (count_) return *count_;
  count_ = result_->Count();
  // Counted afresh: where the engine can count the records before the current one, its
  // number is exact again whatever others added or removed before it.
  if (OnRecord()) {
    if (const std::optional<int64_t> before = result_->CountBefore(CurrentKey())) {
      s_.first_ordinal = *before + 1 - static_cast<int64_t>(s_.current);
      KeepOrdinalsPositive();
    }
  }
  return *count_;
}

FieldValue RecordWindow::Value(size_t column, size_t longest) {
  Held& held = s_.window[s_.current];
  FieldValue& value = held.row.values[column];
  const bool partial = !held.row.partial.empty() && held.row.partial[column];
  // A partial value that is no value holds nothing; otherwise it is the start of the whole,
  // cut to the held length.
  const bool start_held = partial && !std::holds_alternative<std::monostate>(value);
  if (!partial || (start_held && longest > 0 && longest <= held_length_)) {
    FieldValue copy = value;
    if (longest > 0) Shorten(copy, longest);
    return copy;
  }
  std::optional<FieldValue> read = result_->ReadField(held.row.key, column, longest);
  // A record removed since it was read keeps what the window holds of it.
  if (!read) read = value;
  if (longest > 0) Shorten(*read, longest);
  if (longest > 0 && longest == held_length_ && !start_held) {
    s_.window_bytes += BytesOf(*read);
    value = *read;
  }
  return std::move(*read);
}

}  // namespace clientes

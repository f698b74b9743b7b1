// The record set's place in a result, and the rows around it.
//
// The place is before the first record (BOF), on a record, or after the last (EOF); a record
// has a 1-based ordinal. The window holds at most kWindowRows rows (and about kWindowBytes of
// values) around the current record, in the query's order, each with its key. Moving inside
// the window reads nothing; moving past its edge reads a batch of rows next to the edge's
// key; moving a long way reads next to the nearest place known, the engine passing over the
// rows between. Nothing counts the records except Count and a MoveLast that does not find the
// first record among the last ones, which needs the last ordinal.
//
// Before each move the result set is asked whether another program has changed the file.
// When it has, the window is read again from the current record's key: the record itself
// when it is still there, otherwise the place where it was, so the move lands on the records
// next to it in either direction, one step away, and a record that vanished is passed over,
// never an error. The ordinals are kept as they were; they may then be off by the records
// others added or removed, until the first record comes into the window, the next MoveFirst
// or MoveLast, or the next count. Failures of the result set (DataError) pass through; a failed
// move leaves the place as it was.
#ifndef CLIENTES_PLATFORM_DATA_RECORD_WINDOW_H_
#define CLIENTES_PLATFORM_DATA_RECORD_WINDOW_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/data/database.h"

namespace clientes {

class RecordWindow {
 public:
  // Reads the first rows of `result`: the place is then its first record, or BOF and EOF
  // when it has none. `held_length` is how much of a long value the window holds
  // (RowRequest::held_length).
  RecordWindow(std::shared_ptr<ResultSet> result, size_t held_length);

  const std::vector<ColumnInfo>& Columns() const { return result_->Columns(); }
  // The result read (for what reads it otherwise: a reshape, an export).
  const std::shared_ptr<ResultSet>& result() const { return result_; }

  // The result had no records when last read from an end.
  bool Empty() const { return empty_; }
  bool Bof() const { return empty_ || s_.place == Place::kBof; }
  bool Eof() const { return empty_ || s_.place == Place::kEof; }
  bool OnRecord() const { return !empty_ && s_.place == Place::kRecord && !s_.between; }
  // REQUIRES OnRecord().
  int64_t Ordinal() const { return s_.first_ordinal + static_cast<int64_t>(s_.current); }

  // Each answers false, and leaves the result empty, when it has no records.
  bool MoveFirst();
  bool MoveLast();
  // Moves `rows` records (negative: towards the first); past either end the place is just
  // beyond it. REQUIRES !Empty(), and OnRecord() or a move away from the end it is beyond.
  void Move(int64_t rows);
  // Moves to the record of `ordinal`; false, leaving the place as it was, when there is none.
  bool MoveTo(int64_t ordinal);
  // The current record's key. REQUIRES OnRecord().
  const RowKey& CurrentKey() const { return s_.window[s_.current].row.key; }
  // Moves to the record of `key` (one CurrentKey gave), which was record `ordinal` then:
  // the same record whatever others changed meanwhile, its number kept from then. False,
  // leaving the place as it was, when that record is no longer there.
  bool MoveToKey(const RowKey& key, int64_t ordinal);
  // Moves to the nearest record in `direction` whose field `column` shows `text`
  // (find_text.h), found by the result set: the current record itself when
  // `include_current`, else one next to it; forward from before the first record or backward
  // from after the last, the first met from that end. When there is none, the place is after
  // the last record (forward) or before the first (backward) and the window stays as it was,
  // so a move to a record it holds reads nothing. Answers whether one was found. REQUIRES
  // !Empty() and column < Columns().size().
  bool Find(size_t column, const std::string& text, Direction direction, bool include_current);

  // The number of records (read once, until the file changes). When it is read, the current
  // record's number is counted too where the result can count the records before a key, so
  // it is exact again after others' changes.
  int64_t Count();

  // The value of a column in the current record, a text or binary value cut to `longest`
  // characters or bytes (0: whole). REQUIRES OnRecord() and column < Columns().size().
  FieldValue Value(size_t column, size_t longest);

 private:
  enum class Place : uint8_t { kBof, kRecord, kEof };
  struct Held {
    Row row;
    size_t bytes;
  };
  // Everything a move changes, so that a failed one can be undone.
  struct State {
    std::deque<Held> window;
    size_t window_bytes = 0;
    int64_t first_ordinal = 1;  // of window.front()
    bool at_start = false;      // window.front() is the first record
    bool at_end = false;        // window.back() is the last record
    Place place = Place::kBof;
    size_t current = 0;    // in the window, when on a record
    bool between = false;  // the current record vanished: the place is just before window[current]
  };

  // Rows read forward from `from` (none: the start).
  RowBatch Read(Direction direction, const RowKey* from, int64_t skip, size_t count,
                bool include_from = false);
  // Reads the window again when the file has changed, on the side of the current record
  // that a move of `toward` records goes to.
  void Reread(int64_t toward);
  // Replaces the window with `rows` (in the query's order).
  void Fill(std::vector<Row> rows);
  // Fill, with the window's first row record `first_ordinal`, and its first or last row
  // the current record.
  enum class Landing { kOnFirst, kOnLast };
  void LandOn(std::vector<Row> rows, int64_t first_ordinal, bool at_start, bool at_end,
              Landing landing);
  void Append(std::vector<Row> rows);
  void Prepend(std::vector<Row> rows);  // nearest first, as read backward
  // Keeps the window within its bounds, dropping rows from the end away from `*target`.
  void TrimFront(int64_t* target);
  void TrimBack(int64_t target);
  // Move without looking for changes first.
  void Step(int64_t rows);
  // Moves to window index `target` (which may lie outside the window), reading as needed.
  void MoveToIndex(int64_t target);
  // The ordinals become exact again once the first record is in the window.
  void KeepOrdinalsPositive();

  std::shared_ptr<ResultSet> result_;
  size_t held_length_;
  State s_;
  bool empty_ = false;
  bool stale_ = false;  // the file changed; the window is read again at the next move
  std::optional<int64_t> count_;
};

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_DATA_RECORD_WINDOW_H_

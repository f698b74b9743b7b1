// The record set's window over an engine held in memory whose rows another "program" can
// change between moves, and which tells what it was asked.
#include "platform/data/record_window.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>

namespace clientes {
namespace {

// Rows keyed by a number, in key order; the value of column 0 is the key, of column 1 a text.
class ChangingResult : public ResultSet {
 public:
  struct Log {
    int reads = 0;
    int counts = 0;
    int field_reads = 0;
    size_t rows_delivered = 0;
    int64_t largest_skip = 0;
  };

  ChangingResult(int64_t first, int64_t last, Log* log) : log_(log) {
    for (int64_t k = first; k <= last; ++k) Insert(k, "fila " + std::to_string(k));
  }

  void Insert(int64_t key, std::string text) { rows_[key] = std::move(text); }
  void Erase(int64_t key) { rows_.erase(key); }
  void MarkChanged() { changed_ = true; }

  const std::vector<ColumnInfo>& Columns() const override { return columns_; }

  RowBatch ReadRows(const RowRequest& request) override {
    ++log_->reads;
    log_->largest_skip = std::max(log_->largest_skip, request.skip);
    RowBatch batch;
    const bool forward = request.direction == Direction::kForward;
    auto it = rows_.begin();
    auto rit = rows_.rbegin();
    if (request.from != nullptr) {
      const int64_t from = std::get<int64_t>(request.from->parts[0]);
      it = request.include_from ? rows_.lower_bound(from) : rows_.upper_bound(from);
      rit = std::make_reverse_iterator(request.include_from ? rows_.upper_bound(from)
                                                            : rows_.lower_bound(from));
    }
    for (int64_t skip = request.skip; skip > 0; --skip) {
      if (forward ? it == rows_.end() : rit == rows_.rend()) break;
      forward ? void(++it) : void(++rit);
    }
    while (batch.rows.size() < request.count) {
      if (forward ? it == rows_.end() : rit == rows_.rend()) {
        batch.reached_end = true;
        break;
      }
      const auto& [key, text] = forward ? *it++ : *rit++;
      Row row{.key = {{key}}, .values = {key, text}, .partial = {}};
      if (request.held_length > 0 && text.size() > request.held_length) {
        row.values[1] = text.substr(0, request.held_length);
        row.partial = {false, true};
      }
      batch.rows.push_back(std::move(row));
    }
    log_->rows_delivered += batch.rows.size();
    return batch;
  }

  std::optional<FieldValue> ReadField(const RowKey& key, size_t column, size_t longest) override {
    ++log_->field_reads;
    const auto it = rows_.find(std::get<int64_t>(key.parts[0]));
    if (it == rows_.end()) return std::nullopt;
    FieldValue value = column == 0 ? FieldValue(it->first) : FieldValue(it->second);
    if (longest > 0) Shorten(value, longest);
    return value;
  }

  int64_t Count() override {
    ++log_->counts;
    return static_cast<int64_t>(rows_.size());
  }

  bool Changed() override { return std::exchange(changed_, false); }

  std::optional<int64_t> CountBefore(const RowKey& key) override {
    if (!counts_before_) return std::nullopt;
    ++log_->counts;
    const auto it = rows_.lower_bound(std::get<int64_t>(key.parts[0]));
    return static_cast<int64_t>(std::distance(rows_.begin(), it));
  }
  void CountsBefore(bool counts) { counts_before_ = counts; }

 private:
  bool counts_before_ = false;
  std::vector<ColumnInfo> columns_ = {{"n", FieldKind::kInt64, 8}, {"s", FieldKind::kMemo, 0}};
  std::map<int64_t, std::string> rows_;
  bool changed_ = false;
  Log* log_;
};

struct Fixture {
  Fixture(int64_t first, int64_t last, size_t held_length = 0) {
    auto owned = std::make_unique<ChangingResult>(first, last, &log);
    result = owned.get();
    window = std::make_unique<RecordWindow>(std::move(owned), held_length);
  }
  int64_t Key() { return std::get<int64_t>(window->Value(0, 0)); }

  ChangingResult::Log log;
  ChangingResult* result;
  std::unique_ptr<RecordWindow> window;
};

TEST(RecordWindow, WalksEveryRecordBothWaysAcrossTheWindowsEdges) {
  constexpr int64_t kRecords = 1000;
  Fixture f(101, 100 + kRecords);
  EXPECT_EQ(f.log.reads, 1);
  for (int64_t ordinal = 1; ordinal <= kRecords; ++ordinal) {
    ASSERT_TRUE(f.window->OnRecord());
    ASSERT_EQ(f.window->Ordinal(), ordinal);
    ASSERT_EQ(f.Key(), 100 + ordinal);
    f.window->Move(1);
  }
  EXPECT_TRUE(f.window->Eof());
  EXPECT_FALSE(f.window->Bof());
  for (int64_t ordinal = kRecords; ordinal >= 1; --ordinal) {
    f.window->Move(-1);
    ASSERT_TRUE(f.window->OnRecord());
    ASSERT_EQ(f.window->Ordinal(), ordinal);
    ASSERT_EQ(f.Key(), 100 + ordinal);
  }
  f.window->Move(-1);
  EXPECT_TRUE(f.window->Bof());
  f.window->Move(1);
  EXPECT_EQ(f.Key(), 101);
  EXPECT_EQ(f.log.counts, 0) << "walking needs no count";
  // The window is refilled in batches: back and forth over it again reads nothing.
  const int reads = f.log.reads;
  f.window->Move(30);
  f.window->Move(-30);
  EXPECT_EQ(f.log.reads, reads);
}

TEST(RecordWindow, TheEndsAndLongMovesReadOnlyWhereTheyLand) {
  constexpr int64_t kRecords = 1'000'000;
  Fixture f(1, kRecords);
  ASSERT_TRUE(f.window->MoveLast());
  EXPECT_EQ(f.window->Ordinal(), kRecords);
  EXPECT_EQ(f.Key(), kRecords);
  EXPECT_EQ(f.log.counts, 1) << "the last ordinal is the count";
  f.window->Move(-500'000);
  EXPECT_EQ(f.window->Ordinal(), 500'000);
  EXPECT_EQ(f.Key(), 500'000);
  EXPECT_GE(f.log.largest_skip, 400'000) << "the engine passed over the records between";
  EXPECT_LT(f.log.rows_delivered, 1'000u);
  ASSERT_TRUE(f.window->MoveTo(123'456));
  EXPECT_EQ(f.Key(), 123'456);
  EXPECT_FALSE(f.window->MoveTo(kRecords + 1));
  EXPECT_EQ(f.Key(), 123'456) << "a failed move leaves the place";
  f.window->Move(2'000'000);
  EXPECT_TRUE(f.window->Eof());
  f.window->Move(-1);
  EXPECT_EQ(f.Key(), kRecords);
  ASSERT_TRUE(f.window->MoveFirst());
  EXPECT_EQ(f.window->Ordinal(), 1);
  EXPECT_EQ(f.log.counts, 1);
  EXPECT_LT(f.log.rows_delivered, 2'000u);

  // A short result finds its first record among its last: no count.
  Fixture small(1, 10);
  ASSERT_TRUE(small.window->MoveLast());
  EXPECT_EQ(small.window->Ordinal(), 10);
  EXPECT_EQ(small.log.counts, 0);
  EXPECT_EQ(small.window->Count(), 10);
  EXPECT_EQ(small.window->Count(), 10);
  EXPECT_EQ(small.log.counts, 1) << "the count is kept while nothing changes";
}

// A long move reads once, the records a screen shows on either side of where it lands
// with it: a browse painting around the landing reads nothing more.
TEST(RecordWindow, ALongMoveReadsTheRecordsAroundItsLandingInOneRead) {
  Fixture f(1, 100'000);
  ASSERT_TRUE(f.window->MoveTo(50'000));
  for (const int64_t far : {-30 * 43, 60 * 43}) {
    const int reads = f.log.reads;
    const int64_t from = f.window->Ordinal();
    f.window->Move(far);
    ASSERT_TRUE(f.window->OnRecord());
    EXPECT_EQ(f.window->Ordinal(), from + far);
    EXPECT_EQ(f.Key(), from + far);
    f.window->Move(21);
    f.window->Move(-42);
    f.window->Move(21);
    EXPECT_EQ(f.Key(), from + far);
    EXPECT_EQ(f.log.reads, reads + 1) << far;
  }
}

TEST(RecordWindow, AnEmptyResultIsBothEnds) {
  Fixture f(1, 0);
  EXPECT_TRUE(f.window->Empty());
  EXPECT_TRUE(f.window->Bof());
  EXPECT_TRUE(f.window->Eof());
  EXPECT_FALSE(f.window->OnRecord());
  EXPECT_FALSE(f.window->MoveFirst());
  EXPECT_FALSE(f.window->MoveLast());
  // Records added by another program show at the next MoveFirst.
  f.result->Insert(7, "siete");
  f.result->MarkChanged();
  ASSERT_TRUE(f.window->MoveFirst());
  EXPECT_EQ(f.Key(), 7);
}

// Another program deletes and adds records while the window is open.
TEST(RecordWindow, ChangesShowAtTheNextMoveAndAVanishedRecordIsPassedOver) {
  struct Case {
    const char* what;
    int64_t start;  // the current record's key (and ordinal) when the records go
    std::vector<int64_t> erased;
    int64_t move;
    int64_t key;  // 0: EOF, -1: BOF
    int64_t ordinal;
  };
  const Case cases[] = {
      // A move from a record that vanished counts one step to the record next to it.
      {"the current record, then forward", 500, {500}, 1, 501, 501},
      {"the current record, then back", 500, {500}, -1, 499, 499},
      {"the current record, then Move(0)", 500, {500}, 0, 501, 500},
      {"the current and the next ones", 500, {500, 501, 502}, 1, 503, 501},
      {"the current and the ones before", 500, {498, 499, 500}, -1, 497, 499},
      {"the next record", 500, {501}, 1, 502, 501},
      {"a record after the first", 1, {3}, 1, 2, 2},
      // Where the first record comes into the window, the ordinals are exact again.
      {"the current and the ones before, near the first", 50, {48, 49, 50}, -1, 47, 47},
      {"the current record, the last", 1000, {1000}, 1, 0, 0},
      {"the current record, the first", 1, {1}, -1, -1, 0},
  };
  for (const Case& c : cases) {
    Fixture f(1, 1000);
    if (c.start > 1) f.window->Move(c.start - 1);
    for (int64_t key : c.erased) f.result->Erase(key);
    f.result->MarkChanged();
    f.window->Move(c.move);
    if (c.key == 0) {
      EXPECT_TRUE(f.window->Eof()) << c.what;
      f.window->Move(-1);
      EXPECT_EQ(f.Key(), 999) << c.what;
    } else if (c.key == -1) {
      EXPECT_TRUE(f.window->Bof()) << c.what;
      f.window->Move(1);
      EXPECT_EQ(f.Key(), 2) << c.what;
      EXPECT_EQ(f.window->Ordinal(), 1) << c.what;
    } else {
      ASSERT_TRUE(f.window->OnRecord()) << c.what;
      EXPECT_EQ(f.Key(), c.key) << c.what;
      EXPECT_EQ(f.window->Ordinal(), c.ordinal) << c.what;
    }
  }

  // A record added before the place, and one changed in the window, show when read again.
  Fixture f(1, 100);
  f.window->Move(9);
  f.result->Insert(0, "cero");
  f.result->Insert(11, "once, otra vez");
  f.result->MarkChanged();
  f.window->Move(1);
  EXPECT_EQ(std::get<std::string>(f.window->Value(1, 0)), "once, otra vez");
  f.window->Move(-20);
  EXPECT_TRUE(f.window->Bof());
  f.window->Move(1);
  EXPECT_EQ(f.Key(), 0);
  EXPECT_EQ(f.window->Ordinal(), 1) << "the first record makes the ordinals exact again";
}

// The way back to a record after a search that found nothing or a failure: by its key,
// however many records others deleted before it meanwhile.
TEST(RecordWindow, MoveToKeyComesBackToTheSameRecordWhateverChangedBeforeIt) {
  Fixture f(1, 500'000);
  f.window->Move(409'999);
  ASSERT_EQ(f.Key(), 410'000);
  const RowKey key = f.window->CurrentKey();
  const int64_t ordinal = f.window->Ordinal();
  // Within the window: nothing is read.
  f.window->Move(20);
  const int reads = f.log.reads;
  ASSERT_TRUE(f.window->MoveToKey(key, ordinal));
  EXPECT_EQ(f.Key(), 410'000);
  EXPECT_EQ(f.log.reads, reads);
  // Past the end (a search that met no record), while records before it go.
  f.window->Move(200'000);
  ASSERT_TRUE(f.window->Eof());
  for (int64_t k = 1; k <= 42; ++k) f.result->Erase(k);
  f.result->MarkChanged();
  ASSERT_TRUE(f.window->MoveToKey(key, ordinal));
  EXPECT_EQ(f.Key(), 410'000);
  EXPECT_EQ(f.window->Ordinal(), ordinal) << "its number stays until the count is read";
  f.window->Move(1);
  EXPECT_EQ(f.Key(), 410'001);
  // A record that is no longer there: false, and the place stays.
  f.result->Erase(410'000);
  f.result->MarkChanged();
  EXPECT_FALSE(f.window->MoveToKey(key, ordinal));
  ASSERT_TRUE(f.window->OnRecord());
  EXPECT_EQ(f.Key(), 410'001);
}

// Others deleted and added records before the current one: its number is exact again once
// the records are counted, where the result can count those before a key.
TEST(RecordWindow, ACountAfterOthersChangesMakesTheCurrentNumberExactAgain) {
  for (const bool counts_before : {true, false}) {
    Fixture f(1, 1000);
    f.result->CountsBefore(counts_before);
    ASSERT_TRUE(f.window->MoveLast());
    ASSERT_EQ(f.window->Ordinal(), 1000);
    for (int64_t k = 10; k <= 500; ++k) f.result->Erase(k);
    f.result->MarkChanged();
    EXPECT_EQ(f.window->Count(), 509);
    EXPECT_EQ(f.window->Ordinal(), counts_before ? 509 : 1000) << counts_before;
    f.window->Move(-1);
    EXPECT_EQ(f.Key(), 999);
    EXPECT_EQ(f.window->Ordinal(), counts_before ? 508 : 999);
    // An insert before it, the same.
    f.result->Insert(0, "cero");
    f.result->MarkChanged();
    EXPECT_EQ(f.window->Count(), 510);
    EXPECT_EQ(f.window->Ordinal(), counts_before ? 509 : 999);
  }
}

TEST(RecordWindow, AHeldStartServesReadsOfThatLengthAndTheRestIsReadByKey) {
  Fixture f(1, 3, /*held_length=*/4);
  EXPECT_EQ(std::get<std::string>(f.window->Value(1, 4)), "fila");
  EXPECT_EQ(std::get<std::string>(f.window->Value(1, 2)), "fi");
  EXPECT_EQ(f.log.field_reads, 0);
  EXPECT_EQ(std::get<std::string>(f.window->Value(1, 0)), "fila 1");
  EXPECT_EQ(f.log.field_reads, 1);
  // A record deleted meanwhile keeps what the window holds of it.
  f.result->Erase(1);
  EXPECT_EQ(std::get<std::string>(f.window->Value(1, 0)), "fila");
}

}  // namespace
}  // namespace clientes

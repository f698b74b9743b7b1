/*
 * Feeds a browse from an in-memory source through code blocks, logs the calls, and compares the
 * headless screen with expected lines. The blocks made by one MemorySource share its current
 * record, so a skip decides what its field blocks answer next. SetUp empties the error list and
 * installs the recording handlers and a 25 by 80 screen; a test can then build a browse, run it,
 * and check it through Take and ExpectScreen.
 */
#include "browse/browse_for_test.h"

#include <algorithm>

#include "core/value_text.h"

namespace clientes::testing {

// Both handlers append here in the order the errors arrive. SetUp clears it, not TearDown, so
// entries stay until the next test starts.
std::vector<RuntimeError> g_raised;

namespace {

Value RecordSubstitute(const RuntimeError& e) {
  g_raised.push_back(e);
  return Value();
}

LaunchAnswer RecordLaunch(const RuntimeError& e) {
  g_raised.push_back(e);
  return LaunchAnswer::kDefault;
}

}  // namespace

MemorySource::MemorySource(int count, Field field, bool log_columns)
    : count_(count),
      record_(count > 0 ? 1 : 0),
      field_(std::move(field)),
      log_columns_(log_columns) {}

// The block captures this, so the source must outlive the browse and stay at the same address.
// With 5 records and the current one 4, a skip of 3 is clamped to record 5, answers 1 and logs
// "s3=1"; a full skip logs just "s3".
Value MemorySource::SkipBlock() {
  return MakeBlock("TEST", [this](std::span<Value> args) {
    const int n = static_cast<int>(args[0].Int());
    Value answer;
    // One forced answer is used up per call, front first, and record_ stays where it was. An
    // answer that is not a number is logged as "nil".
    if (!forced_answers.empty()) {
      answer = forced_answers.front();
      forced_answers.erase(forced_answers.begin());
    } else {
      // The empty source is handled apart because std::clamp needs its low bound, at least 1 here,
      // not to exceed the high one.
      const int target = count_ == 0 ? 0 : std::clamp(record_ + n, first_, count_);
      answer = Value::Integer(target - record_);
      record_ = target;
    }
    std::string entry = "s" + std::to_string(n);
    if (!answer.IsNumber() || answer.Int() != n) {
      entry += "=" + (answer.IsNumber() ? std::to_string(answer.Int()) : std::string("nil"));
    }
    log_.push_back(std::move(entry));
    return answer;
  });
}

Value MemorySource::GoTopBlock() {
  return MakeBlock("TEST", [this](std::span<Value>) {
    log_.push_back("T");
    record_ = count_ > 0 ? first_ : 0;
    return Value();
  });
}

Value MemorySource::GoBottomBlock() {
  return MakeBlock("TEST", [this](std::span<Value>) {
    log_.push_back("B");
    record_ = count_;
    return Value();
  });
}

Value MemorySource::FieldBlock(int field) {
  return MakeBlock("TEST", [this, field](std::span<Value>) {
    if (log_columns_) log_.push_back("c" + std::to_string(field + 1));
    // On an empty source the field function is not called, though the call is still logged.
    return record_ == 0 ? Value() : field_(record_, field);
  });
}

std::string MemorySource::Take() {
  std::string joined;
  for (const std::string& entry : log_) {
    if (!joined.empty()) joined += ' ';
    joined += entry;
  }
  log_.clear();
  return joined;
}

void MemorySource::Resize(int count) {
  count_ = count;
  // An empty source that grows goes from record 0 to first_.
  record_ = count == 0 ? 0 : std::clamp(record_, first_, count);
}

// 'first' must not exceed count_, or the clamps in SkipBlock and Resize get a reversed range.
void MemorySource::DropBefore(int first) {
  first_ = first;
  record_ = std::max(record_, first);
}

void BrowseTest::SetUp() {
  g_raised.clear();
  InstallErrorLauncher({RecordSubstitute, RecordLaunch});
  UseScreen(25, 80);
}

void BrowseTest::TearDown() {
  ReleaseConsole();
  InstallErrorLauncher({nullptr, nullptr});
}

void BrowseTest::UseScreen(int rows, int cols) {
  ReleaseConsole();
  auto backend = std::make_unique<HeadlessBackend>(rows, cols);
  // Taken before the move leaves the local pointer empty; backend_ does not own the console.
  backend_ = backend.get();
  InstallConsole(std::move(backend));
}

std::shared_ptr<TBrowse> BrowseTest::MakeBrowse(MemorySource& source, int columns, int top,
                                                int left, int bottom, int right) {
  auto browse = std::make_shared<TBrowse>(top, left, bottom, right);
  browse->skipBlock = source.SkipBlock();
  browse->goTopBlock = source.GoTopBlock();
  browse->goBottomBlock = source.GoBottomBlock();
  for (int k = 1; k <= columns; ++k) {
    // Headings count from 1 and fields from 0: "Columna 1" shows field 0, which the log calls
    // "c1".
    browse->AddColumn(
        TBColumnNew(Value::String("Columna " + std::to_string(k)), source.FieldBlock(k - 1)));
  }
  return browse;
}

std::vector<std::string> ScreenText() {
  const ScreenModel& s = Screen();
  std::vector<std::string> lines;
  for (int r = 0; r < s.rows; ++r) lines.push_back(s.Text(r, 0, s.cols));
  return lines;
}

std::vector<std::string> ScreenAttrs(const std::map<int, char>& legend) {
  const ScreenModel& s = Screen();
  std::vector<std::string> lines;
  for (int r = 0; r < s.rows; ++r) {
    std::string line;
    for (int c = 0; c < s.cols; ++c) {
      const auto it = legend.find(s.At(r, c).attr);
      line.push_back(it == legend.end() ? '?' : it->second);
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

const std::map<int, char>& DefaultLegend() {
  static const std::map<int, char> legend{{7, '.'}, {112, '#'}};
  return legend;
}

namespace {

// One string per screen lets a failed EXPECT_EQ show the differing lines together.
std::string Block(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) {
    all += line;
    all += '\n';
  }
  return all;
}

std::vector<std::string> Padded(const std::vector<std::string>& lines, int rows, int cols,
                                char pad) {
  std::vector<std::string> out(static_cast<size_t>(rows),
                               std::string(static_cast<size_t>(cols), pad));
  // Expected rows below the screen are ignored, and lines wider than it are cut.
  for (size_t r = 0; r < lines.size() && r < out.size(); ++r) {
    out[r] = lines[r];
    out[r].resize(static_cast<size_t>(cols), pad);
  }
  return out;
}

}  // namespace

void ExpectScreen(const std::vector<std::string>& text, const std::vector<std::string>& attrs,
                  const std::map<int, char>& legend) {
  const ScreenModel& s = Screen();
  // Padding takes the legend's own character for attribute 7, so a custom legend still matches
  // blank cells.
  const char blank_attr = legend.count(7) ? legend.at(7) : '.';
  EXPECT_EQ(Block(ScreenText()), Block(Padded(text, s.rows, s.cols, ' '))) << "screen text";
  EXPECT_EQ(Block(ScreenAttrs(legend)), Block(Padded(attrs, s.rows, s.cols, blank_attr)))
      << "screen attributes";
}

Value SampleField(int record, int field) {
  switch (field) {
    case 0:
      return Value::Integer(record);
    case 1:
      // The + binds before the ?:, so record 1 gives "Ana" and record 2 "Bernardo2".
      return Value::String(record == 1 ? "Ana" : "Bernardo" + std::to_string(record));
    case 2:
      return Value::String("Calle Mayor " + std::to_string(10 + record));
    case 3:
      // The day stays within October up to record 19, which gives day 31.
      return Value::MakeDate(DayNumber(2008, 10, 12 + record));
    case 4:
      return Value::Logical(record % 2 == 1);
    default:
      return Value::Float(record + 0.5, 2);
  }
}

}  // namespace clientes::testing

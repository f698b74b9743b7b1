// Test support for the browse: an in-memory data source that records every callback call,
// a fixture with a headless console and a recording error launcher, the accessor of the
// browse's internal state, and whole-screen comparison helpers.
#ifndef CLIENTES_BROWSE_BROWSE_FOR_TEST_H_
#define CLIENTES_BROWSE_BROWSE_FOR_TEST_H_

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browse/tbrowse.h"
#include "console/console.h"
#include "core/raise.h"
#include "core/value.h"

namespace clientes::testing {

// Records numbered 1..count; field f of record r comes from 'field'. The call log reads
// "T" (go top), "B" (go bottom), "s<n>" (skip n, answered n) or "s<n>=<m>" (answered m),
// and "c<k>" (the callback of field k, 1-based).
class MemorySource {
 public:
  using Field = std::function<Value(int record, int field)>;
  MemorySource(int count, Field field, bool log_columns = true);

  Value SkipBlock();
  Value GoTopBlock();
  Value GoBottomBlock();
  Value FieldBlock(int field);

  // The log since the last Take, joined by blanks; clears it.
  std::string Take();
  int record() const { return record_; }  // 1-based; 0 when empty
  int count() const { return count_; }
  // Changes the number of records; the current record stays within them.
  void Resize(int count);
  // The records before 'first' are gone: skips and GoTop stop at it, and a current record
  // before it moves on to it. The records keep their numbers.
  void DropBefore(int first);
  // Answers the next skip calls with these values instead of moving.
  std::vector<Value> forced_answers;

 private:
  int count_;
  int first_ = 1;
  int record_;
  Field field_;
  bool log_columns_;
  std::vector<std::string> log_;
};

// The internal state of a browse and of its row cache, read by tests (and the one field a
// test sets). TBrowse and TDataCache name this class their friend; nothing else does.
class BrowseInternals {
 public:
  explicit BrowseInternals(TBrowse& browse) : browse_(browse) {}

  using ColumnLayout = TBrowse::ColumnLayout;
  const std::vector<ColumnLayout>& aColsInfo() const { return browse_.aColsInfo; }
  const std::vector<char>& aRedraw() const { return browse_.aRedraw; }
  const std::string& cSpacePre() const { return browse_.cSpacePre; }
  bool lConfigured() const { return browse_.lConfigured; }
  bool lNeverDisplayed() const { return browse_.lNeverDisplayed; }
  bool lHeadSep() const { return browse_.lHeadSep; }
  bool lRedrawFrame() const { return browse_.lRedrawFrame; }
  bool lPaintBottomUp() const { return browse_.lPaintBottomUp; }
  bool lForceHitsFalse() const { return browse_.lForceHitsFalse; }
  bool lRectPainting() const { return browse_.lRectPainting; }
  int nColsWidth() const { return browse_.nColsWidth; }
  int nFooterHeight() const { return browse_.nFooterHeight; }
  int nHeaderHeight() const { return browse_.nHeaderHeight; }
  int nNewRowPos() const { return browse_.nNewRowPos; }
  int nRecsToSkip() const { return browse_.nRecsToSkip; }
  int nRowData() const { return browse_.nRowData; }
  int nVisWidth() const { return browse_.nVisWidth; }
  int nwTop() const { return browse_.nwTop; }
  int nwBottom() const { return browse_.nwBottom; }
  TDataCache& oDataCache() const { return *browse_.oDataCache; }
  bool CacheInvalid() const { return browse_.oDataCache->lInvalid; }
  // The cache's rows past nLastRow count as past the end of the data.
  void SetCacheLastRow(int row) const { browse_.oDataCache->nLastRow = row; }

 private:
  TBrowse& browse_;
};

// What the recording launcher saw.
extern std::vector<RuntimeError> g_raised;

class BrowseTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Replaces the screen by a headless one of this size.
  void UseScreen(int rows, int cols);

  // A browse over 'source' with columns headed "Columna 1".."Columna <columns>".
  std::shared_ptr<TBrowse> MakeBrowse(MemorySource& source, int columns, int top = 0, int left = 0,
                                      int bottom = 24, int right = 79);

  HeadlessBackend* backend_ = nullptr;
};

// The screen's characters, one line per row.
std::vector<std::string> ScreenText();
// The screen's attributes, one character per cell through 'legend' ('?' when missing).
std::vector<std::string> ScreenAttrs(const std::map<int, char>& legend);
// The default legend: 7 (W/N) '.', 112 (N/W) '#'.
const std::map<int, char>& DefaultLegend();

// Compares the whole screen: expected lines are padded on the right (with blanks for text,
// '.' for attributes) and missing rows count as blank rows in attribute 7.
void ExpectScreen(const std::vector<std::string>& text, const std::vector<std::string>& attrs,
                  const std::map<int, char>& legend = DefaultLegend());

// The records of the first-screen tests: an integer, two texts, a date, a logical and a
// floating value.
Value SampleField(int record, int field);

}  // namespace clientes::testing

#endif  // CLIENTES_BROWSE_BROWSE_FOR_TEST_H_

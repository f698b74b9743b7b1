/*
 * Keeps a window of fetched rows aligned with the record its data source stands on. Reading goes
 * through GetCell: for an empty row it skips the source to that row's record with dbSkip, which
 * updates nCurRow, and FillRow then reads the cells. All the skip distances are computed from
 * nCurRow, so it must name the row of the source's current record. Rows found to have no record
 * above them are rotated away by DropRowsAboveCurrent, and the count waits in rowsDropped_ for the
 * browse. A full invalidation is only marked at first; PerformInvalidation carries it out before
 * the browse paints.
 */
#include "browse/tdata_cache.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "console/console.h"
#include "core/trace.h"

namespace clientes {

namespace {
// GetCell and GetCellColor return references, so their nil answer needs an object that outlives
// the call.
const Value kNil;
}  // namespace

TDataCache::TDataCache(RowSource& source, int rows, int nCurRow)
    : oCachedBrowse(source), aCache(static_cast<size_t>(std::max(rows, 0))), nCurRow(nCurRow) {}

void TDataCache::EmptyRow(int nRow) noexcept {
  if (nRow < 1 || nRow > rows()) return;
  Row& row = aCache[static_cast<size_t>(nRow - 1)];
  row.filled = false;
  row.cells.clear();  // keeps the buffer for the next fetch
}

void TDataCache::EmptyRows() noexcept {
  for (int r = 1; r <= rows(); ++r) EmptyRow(r);
}

bool TDataCache::HoldsRow(int nRow) const noexcept {
  return nRow >= 1 && nRow <= rows() && aCache[static_cast<size_t>(nRow - 1)].filled;
}

int TDataCache::dbSkip(int n) {
  Routine r("TDATACACHE:DBSKIP");
  const int count = rows();
  // The callback runs before any member changes, so if it throws, the rows, nCurRow and lastMove_
  // stay as they were.
  const int moved = oCachedBrowse.SkipRecords(n);
  lastMove_ = RowsMove::kNone;
  if (n == 0) {
    FillRow(nCurRow);
    return moved;
  }
  // With 10 rows and nCurRow 8, moving 2 lands on row 10, inside; moving 3 gives 11, outside.
  const bool inside = nCurRow + moved >= 1 && nCurRow + moved <= count;
  if (moved == 0) {
    if (n > 0) nLastRow = nCurRow;  // the data ends at the current row
  } else if (moved == n) {
    if (inside) {
      lastMove_ = RowsMove::kWithinWindow;
      nCurRow += moved;
    } else if (std::abs(moved) >= count) {
      lastMove_ = RowsMove::kRefilled;
      nCurRow = moved > 0 ? count : 1;
      EmptyRows();
    } else {
      // Past an edge by less than a window: the current row stays and the rows move with
      // the screen.
      if (nCurRow == count) {
        lastMove_ = RowsMove::kShiftedUp;
        std::rotate(aCache.begin(), aCache.begin() + 1, aCache.end());
        EmptyRow(count);
      } else {
        lastMove_ = RowsMove::kShiftedDown;
        std::rotate(aCache.rbegin(), aCache.rbegin() + 1, aCache.rend());
        EmptyRow(1);
        // The new top row pushes the end of the data down: a last row of 4 becomes 5. At nLastRow
        // == count the bottom row falls off instead.
        if (nLastRow < count) ++nLastRow;
      }
      if (std::abs(moved) > 1) {
        lastMove_ = RowsMove::kEmptied;  // only a one-line scroll keeps rows
        EmptyRows();
      }
    }
  } else if (!inside) {
    lastMove_ = RowsMove::kRefilled;
    nCurRow = moved > 0 ? count : 1;
    EmptyRows();
  } else {
    lastMove_ = RowsMove::kWithinWindow;
    nCurRow += moved;
    // The source stopped short, so the entry cached here may belong to another record. From row 2,
    // asking for 3 and moving 1 empties row 3.
    EmptyRow(nCurRow);
  }
  if (nLastRow < nCurRow) nLastRow = nCurRow;
  return moved;
}

void TDataCache::dbGoTop() {
  Routine r("TDATACACHE:DBGOTOP");
  oCachedBrowse.GoTopRecord();
  nCurRow = 1;
}

int TDataCache::dbGoBottom() {
  Routine r("TDATACACHE:DBGOBOTTOM");
  oCachedBrowse.GoBottomRecord();
  // With 10 rows and 4 records, the skip of -9 moves 3 back: the source ends on the first record,
  // shown in row 1, and nLastRow becomes 4.
  const int moved = std::abs(oCachedBrowse.SkipRecords(-(rows() - 1)));
  nCurRow = 1;
  nLastRow = moved + 1;
  return moved;
}

// The source must already be on the record of nRow. The row counts as filled only at the end, so
// an error in ReadCells leaves it empty and its pending colours in place for the next fetch.
void TDataCache::FillRow(int nRow) {
  Routine r("TDATACACHE:FILLROW");
  if (nRow < 1 || nRow > rows()) return;
  Row& row = aCache[static_cast<size_t>(nRow - 1)];
  row.filled = false;
  row.cells.clear();
  const int cursor_row = clientes::Row();  // the console's, not the cache's Row
  const int cursor_col = Col();
  oCachedBrowse.ReadCells(row.cells);
  if (clientes::Row() != cursor_row || Col() != cursor_col) SetPos(cursor_row, cursor_col);
  const auto on_row = [&](const PendingRectRow& p) { return p.row == nRow; };
  if (std::any_of(aRect.begin(), aRect.end(), on_row)) {
    // Pending parts apply in the order they were set, so the later of two overlapping rectangles
    // wins.
    for (const PendingRectRow& p : aRect) {
      if (!on_row(p)) continue;
      for (int c = std::max(p.first, 1); c <= p.last && static_cast<size_t>(c) <= row.cells.size();
           ++c) {
        row.cells[static_cast<size_t>(c - 1)].aColorRect = p.colours;
      }
    }
    std::erase_if(aRect, on_row);
  }
  row.filled = true;
}

const Value& TDataCache::GetCell(int nRow, int nCol) {
  Routine r("TDATACACHE:GETCELL");
  if (nRow < 1 || nRow > rows() || nCol < 1) return kNil;
  if (!HoldsRow(nRow)) {
    if (nRow > nLastRow) return kNil;  // past the end of the data
    const int distance = nRow - nCurRow;
    const int moved = dbSkip(distance);
    if (distance > 0 && moved != distance) {
      // The data source stopped short of the row: the data ends before it.
      nLastRow = std::min(nLastRow, nCurRow);
      return kNil;
    }
    if (distance < 0 && moved != distance) {
      // Stopped short going back: the data starts with the record reached, above which
      // there is nothing to show. An answer in the wrong direction reached nothing either.
      if (moved <= 0) DropRowsAboveCurrent();
      return kNil;
    }
    // At distance 0, dbSkip(0) has already read the row.
    if (distance != 0) FillRow(nRow);
  }
  const Row& row = aCache[static_cast<size_t>(nRow - 1)];
  return static_cast<size_t>(nCol) <= row.cells.size()
             ? row.cells[static_cast<size_t>(nCol - 1)].xData
             : kNil;
}

const Value& TDataCache::GetCellColor(int nRow, int nCol) const {
  if (!HoldsRow(nRow) || nCol < 1) return kNil;
  const Row& row = aCache[static_cast<size_t>(nRow - 1)];
  if (static_cast<size_t>(nCol) > row.cells.size()) return kNil;
  const TDataCell& cell = row.cells[static_cast<size_t>(nCol - 1)];
  return IsEmpty(cell.aColorRect) ? cell.aColor : cell.aColorRect;
}

TDataCache& TDataCache::SetColorRect(const std::optional<ColourRect>& rect) {
  Routine r("TDATACACHE:SETCOLORRECT");
  if (!rect) return *this;
  for (int i = rect->top; i <= rect->bottom; ++i) {
    if (i < 1 || i > rows()) continue;
    if (!HoldsRow(i)) {
      aRect.push_back(PendingRectRow{i, rect->left, rect->right, rect->colours});
      continue;
    }
    std::vector<TDataCell>& cells = aCache[static_cast<size_t>(i - 1)].cells;
    for (int c = std::max(rect->left, 1);
         c <= rect->right && static_cast<size_t>(c) <= cells.size(); ++c) {
      cells[static_cast<size_t>(c - 1)].aColorRect = rect->colours;
    }
  }
  aRectClone = rect;
  return *this;
}

TDataCache& TDataCache::Invalidate() {
  Routine r("TDATACACHE:INVALIDATE");
  lInvalid = true;
  // Only a rectangle set after this call is applied again by PerformInvalidation.
  aRectClone.reset();
  return *this;
}

TDataCache& TDataCache::Invalidate(int nRow) {
  Routine r("TDATACACHE:INVALIDATE");
  EmptyRow(nRow);
  return *this;
}

TDataCache& TDataCache::PerformInvalidation() {
  Routine r("TDATACACHE:PERFORMINVALIDATION");
  if (!lInvalid) return *this;
  EmptyRows();
  // InitCache may shift pending colour rows while dropping rows, so the rectangle is applied after
  // it. lInvalid is cleared only once it succeeds; an error leaves the cache marked.
  InitCache();
  lInvalid = false;
  SetColorRect(aRectClone);
  return *this;
}

void TDataCache::DropRowsAboveCurrent() {
  const int dropped = nCurRow - 1;
  if (dropped <= 0) return;
  const int count = rows();
  if (dropped >= count) {
    EmptyRows();
  } else {
    // With 10 rows and nCurRow 4, rows 4 to 10 become 1 to 7, and 8 to 10 are emptied.
    std::rotate(aCache.begin(), aCache.begin() + dropped, aCache.end());
    for (int r = count - dropped + 1; r <= count; ++r) EmptyRow(r);
  }
  nCurRow = 1;
  // An nLastRow equal to count does not prove that the data ends there, so only a smaller one
  // moves up.
  if (nLastRow < count) nLastRow = std::max(nLastRow - dropped, 1);
  for (PendingRectRow& pending : aRect) pending.row -= dropped;
  std::erase_if(aRect, [](const PendingRectRow& p) { return p.row < 1; });
  rowsDropped_ += dropped;
}

// Reading resets the count, so the browse shifts its own row position once per drop.
int TDataCache::TakeRowsDropped() noexcept { return std::exchange(rowsDropped_, 0); }

void TDataCache::InitCache() {
  Routine r("TDATACACHE:INITCACHE");
  if (nCurRow > 1) {
    // Back to the record of row 1; when fewer records precede the current one, the current
    // record moves up instead of another taking its row.
    dbSkip(-(nCurRow - 1));
    DropRowsAboveCurrent();
    nCurRow = 1;
  } else {
    EmptyRow(nCurRow);
  }
  // Assumes a full window until a skip that stops short lets GetCell lower it.
  nLastRow = rows();
}

}  // namespace clientes

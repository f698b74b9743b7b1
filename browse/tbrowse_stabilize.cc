// TBrowse stabilisation: carrying out the pending movement and painting the pending rows.
#include <algorithm>
#include <cstdlib>

#include "browse/tbrowse.h"
#include "console/console.h"
#include "core/trace.h"

namespace clientes {

namespace {

// One display batch with the cursor hidden; the shape comes back and the batch ends on
// every way out, errors that unwind included.
class PaintBatch {
 public:
  PaintBatch() noexcept {
    DispBegin();
    shape_ = SetCursor(0);
  }
  ~PaintBatch() {
    SetCursor(shape_);
    DispEnd();
  }
  PaintBatch(const PaintBatch&) = delete;
  PaintBatch& operator=(const PaintBatch&) = delete;

 private:
  int shape_ = 1;
};

}  // namespace

TBrowse& TBrowse::ForceStable() {
  Routine r("TBROWSE:FORCESTABLE");
  PerformStabilization(Pace::kAllRows);
  return *this;
}

bool TBrowse::Stabilize() {
  Routine r("TBROWSE:STABILIZE");
  return PerformStabilization(Pace::kOneRow);
}

bool TBrowse::PerformStabilization(Pace pace) {
  Routine r("TBROWSE:PERFORMSTABILIZATION");
  if (nColumns() == 0) return true;
  PaintBatch batch;
  if (nPrevDelColPos > 0) {
    nColPos = std::min(nPrevDelColPos, nColumns());
    nPrevDelColPos = 0;
  }
  nColPos = std::max(std::min(nColPos, nColumns()), 1);
  if (!lConfigured || lNeverDisplayed) {
    if (lNeverDisplayed) Configure(ConfigureMode::kFirstDisplay);
    Configure(ConfigureMode::kStale);
  }
  oDataCache->PerformInvalidation();
  AdoptDroppedRows();
  if (lNeverDisplayed) {
    lNeverDisplayed = false;
    if (nFrozenCols > 0) SetFrozenCols(nFrozenCols);
    CheckRowPos();
  }

  if (lRedrawFrame) {
    RepaintFrame();
    lRedrawFrame = false;
  }
  if (!stable) {
    CheckRowsToBeRedrawn();
    for (;;) {
      const auto marked = [](char mark) { return mark != 0; };
      int row = 0;
      if (lPaintBottomUp) {
        const auto it = std::find_if(aRedraw.rbegin(), aRedraw.rend(), marked);
        if (it != aRedraw.rend()) row = static_cast<int>(aRedraw.rend() - it);
      } else {
        const auto it = std::find_if(aRedraw.begin(), aRedraw.end(), marked);
        if (it != aRedraw.end()) row = static_cast<int>(it - aRedraw.begin()) + 1;
      }
      if (row == 0) break;
      DrawARow(row);
      if (pace == Pace::kOneRow) return false;
    }
    if (oDataCache->LastRow() < nNewRowPos) nNewRowPos = oDataCache->CurrentRow();
    ReturnToCurrentRow();
    nRowPos = nNewRowPos;
    lForceHitsFalse = false;
    stable = true;
    lPaintBottomUp = false;
  }
  if (!lRectPainting && autoLite) {
    Hilite();
  } else {
    PosCursor();
  }
  lRectPainting = false;
  return true;
}

int TBrowse::EvalSkipBlock(int n) {
  Routine r("TBROWSE:EVALSKIPBLOCK");
  int moved = oDataCache->dbSkip(n);
  if (moved == 0 || (n >= 0 && moved < 0) || (n < 0 && moved > 0)) moved = 0;
  return moved;
}

bool TBrowse::CheckRowsToBeRedrawn() {
  Routine r("TBROWSE:CHECKROWSTOBEREDRAWN");
  if (nRecsToSkip == 0) return false;
  TDataCache& cache = *oDataCache;
  ReturnToCurrentRow();
  const int moved = EvalSkipBlock(nRecsToSkip);
  if (moved == 0) {
    if (nRecsToSkip > 0) lHitBottom = !lForceHitsFalse;
    if (nRecsToSkip < 0) lHitTop = !lForceHitsFalse;
  } else {
    // The cache has decided what the movement did to the rows; the screen follows.
    switch (cache.LastMove()) {
      case RowsMove::kNone:  // not with records moved
        break;
      case RowsMove::kWithinWindow:
        nNewRowPos = cache.CurrentRow();
        MarkRow(nNewRowPos);
        break;
      case RowsMove::kShiftedUp:
      case RowsMove::kShiftedDown:
      case RowsMove::kEmptied:
        ScrollDataRows(moved, cache.LastMove());
        break;
      case RowsMove::kRefilled:
        // The current row stays on its screen row; every row is read again.
        nNewRowPos = std::max(1, std::min(nNewRowPos, rowCount));
        RefreshAll();
        break;
    }
  }
  if (nRecsToSkip < 0 && moved != nRecsToSkip) {
    // Going back stopped at a record shown below row 1: the rows above it show records
    // that are no longer there.
    cache.DropRowsAboveCurrent();
    AdoptDroppedRows();
  }
  nRecsToSkip = 0;
  return true;
}

void TBrowse::ScrollDataRows(int moved, RowsMove rows) {
  // The current row stays on its screen row. The region never reaches below the last data
  // row, so separator and footing rows stay intact.
  const int top = nRowData + 1;
  const int last_data_row = nRowData + rowCount;
  if (nNewRowPos == rowCount) {
    ScrollFixed(top + moved - 1, nwLeft, std::min(top + rowCount - moved, last_data_row), nwRight,
                moved);
  } else {
    ScrollFixed(top, nwLeft,
                std::min({nwBottom - nFooterHeight, top + rowCount + moved, last_data_row}),
                nwRight, moved);
  }
  // The row marks move as the cache's rows did.
  if (rows == RowsMove::kEmptied) {
    MarkAll();
  } else if (!aRedraw.empty() && rows == RowsMove::kShiftedUp) {
    std::rotate(aRedraw.begin(), aRedraw.begin() + 1, aRedraw.end());
    aRedraw.back() = 0;
  } else if (!aRedraw.empty()) {
    std::rotate(aRedraw.rbegin(), aRedraw.rbegin() + 1, aRedraw.rend());
    aRedraw.front() = 0;
  }
  MarkRow(nNewRowPos);
}

void TBrowse::ReturnToCurrentRow() {
  const TDataCache& cache = *oDataCache;
  if (cache.CurrentRow() == nNewRowPos) return;
  EvalSkipBlock(nNewRowPos - cache.CurrentRow());
  nNewRowPos = cache.CurrentRow();
}

bool TBrowse::AdoptDroppedRows() {
  const int dropped = oDataCache->TakeRowsDropped();
  if (dropped == 0) return false;
  nNewRowPos = std::max(nNewRowPos - dropped, 1);
  MarkAll();
  stable = false;
  lPaintBottomUp = false;
  return true;
}

void TBrowse::CheckRowPos() {
  Routine r("TBROWSE:CHECKROWPOS");
  // A browse shown for the first time with its current row below row 1 (its columns were
  // all deleted and added again): the data source is on the current record, but the new
  // cache starts at row 1. Go back to the record of row 1; when fewer records precede the
  // current one, it moves up to the row that leaves no gap above it.
  const int wanted = std::min(nRowPos, std::max(rowCount, 1)) - 1;
  if (wanted <= 0) return;
  const int back = -EvalSkipBlock(-wanted);
  oDataCache->AtFirstRow();
  nRowPos = back + 1;
  nNewRowPos = nRowPos;
  MarkAll();
}

}  // namespace clientes

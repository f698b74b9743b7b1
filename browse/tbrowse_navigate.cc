// TBrowse navigation and refresh. Vertical movements only record the records to skip; the
// next stabilisation carries them out. Horizontal movements change the current column and,
// when the columns must scroll, have the whole window repainted from the cache.
#include <algorithm>

#include "browse/tbrowse.h"
#include "core/trace.h"

namespace clientes {

// The movement methods call this before they change nColPos or nRowPos, because DeHilite repaints
// the cell at the current position. Called later, it would repaint the new cell and leave the old
// one highlighted.
TBrowse& TBrowse::Moved(HitFlags hits) {
  Routine r("TBROWSE:MOVED");
  if (hits != HitFlags::kKeep) {
    lHitTop = false;
    lHitBottom = false;
    // A plain clear also lowers this flag, so the suppression set by GoTop or GoBottom lasts until
    // the next move that clears. With kKeep, all three flags stay as they are.
    lForceHitsFalse = hits == HitFlags::kClearAndSuppress;
  }
  // Only the first move after a stable display has a highlight to remove. Later moves in the same
  // run find stable already false and skip the repaint.
  if (stable) {
    if (autoLite) {
      DeHilite();
    } else {
      PosCursor();
    }
    stable = false;
  }
  return *this;
}

TBrowse& TBrowse::Down() {
  Routine r("TBROWSE:DOWN");
  Moved();
  // The count adds up over several moves before the next stabilisation: Down, Down, Up leaves 1.
  ++nRecsToSkip;
  return *this;
}

TBrowse& TBrowse::Up() {
  Routine r("TBROWSE:UP");
  Moved();
  --nRecsToSkip;
  return *this;
}

TBrowse& TBrowse::PageDown() {
  Routine r("TBROWSE:PAGEDOWN");
  Moved();
  // This replaces any pending count instead of adding to it. With 10 rows and the cursor on row 3
  // it is 7 + 10 = 17: down to the last row, then one whole page.
  nRecsToSkip = (rowCount - nRowPos) + rowCount;
  lPaintBottomUp = true;
  return *this;
}

TBrowse& TBrowse::PageUp() {
  Routine r("TBROWSE:PAGEUP");
  Moved();
  // The mirror image of PageDown: from row 3 of 10 it is -(2 + 10) = -12, up to the first row and
  // then one page further.
  nRecsToSkip = -((nRowPos - 1) + rowCount);
  return *this;
}

TBrowse& TBrowse::GoTop() {
  Routine r("TBROWSE:GOTOP");
  Moved(HitFlags::kClearAndSuppress);
  oDataCache->dbGoTop();
  oDataCache->dbSkip(0);
  nNewRowPos = 1;
  RefreshAll();
  return *this;
}

TBrowse& TBrowse::GoBottom() {
  Routine r("TBROWSE:GOBOTTOM");
  Moved(HitFlags::kClearAndSuppress);
  // The cache moves to the end at once, and its answer fixes the row where the cursor must finish:
  // 9 gives row 10, 3 gives row 4. The count to skip is taken from row 1, which is why nRowPos is
  // reset before the refresh.
  const int back = oDataCache->dbGoBottom();
  nRecsToSkip = rowCount - 1;
  nNewRowPos = back + 1;
  nRowPos = 1;
  RefreshAll();
  return *this;
}

TBrowse& TBrowse::Right() {
  Routine r("TBROWSE:RIGHT");
  Moved();
  if (nColPos < rightVisible) {
    ++nColPos;
    // With 2 frozen columns and leftVisible at 5, a step from column 2 lands on column 3, which is
    // off screen. The window then starts at 3.
    if (nColPos > nFrozenCols && nColPos < leftVisible) {
      // From the last frozen column into one scrolled away behind it: bring it back.
      leftVisible = nColPos;
      Invalidate();
    }
  } else if (nColPos < nColumns()) {
    // The right edge moves first, since LeftDetermine works out the left edge that goes with it.
    // The other methods that scroll keep the same order.
    ++rightVisible;
    leftVisible = LeftDetermine();
    ++nColPos;
    Invalidate();
  } else {
    ++nColPos;  // one past the last column; stabilisation brings it back
  }
  return *this;
}

TBrowse& TBrowse::Left() {
  Routine r("TBROWSE:LEFT");
  Moved();
  // Only a step into a column scrolled away on the left scrolls; any other step, the one
  // before the first column included (stabilisation brings that back), just moves.
  const bool scrolls = !(nColPos > leftVisible || (nColPos <= nFrozenCols + 1 && nColPos > 1)) &&
                       nColPos <= std::max(leftVisible, nFrozenCols) && nColPos > 1;
  // With 1 frozen column and leftVisible at 4, a step from column 4 scrolls, while a step from
  // column 2 onto the frozen column does not. The scroll comes before the decrement.
  if (scrolls) ScrollLeftUntilLeftVisibleChanges();
  --nColPos;
  if (scrolls) Invalidate();
  return *this;
}

TBrowse& TBrowse::Home() {
  Routine r("TBROWSE:HOME");
  Moved();
  // The target is the first scrollable column on screen, not column 1; PanHome is the method that
  // goes to column 1.
  if (nColPos != leftVisible) {
    nColPos = leftVisible;
    Invalidate();
  }
  return *this;
}

TBrowse& TBrowse::End() {
  Routine r("TBROWSE:END");
  Moved();
  if (nColPos < rightVisible) {
    nColPos = rightVisible;
    Invalidate();
  } else {
    nColPos = rightVisible;
  }
  return *this;
}

TBrowse& TBrowse::PanLeft() {
  Routine r("TBROWSE:PANLEFT");
  Moved();
  // With 2 frozen columns, a leftVisible of 3 means nothing is hidden on the left, so the window
  // stays put.
  if (leftVisible > nFrozenCols + 1) {
    ScrollLeftUntilLeftVisibleChanges();
    // Scrolling left can pull the right edge in, so the current column is brought back inside the
    // window.
    nColPos = std::min(nColPos, rightVisible);
    Invalidate();
  }
  return *this;
}

TBrowse& TBrowse::PanRight() {
  Routine r("TBROWSE:PANRIGHT");
  Moved();
  if (rightVisible < nColumns()) {
    const int before = leftVisible;
    // One step of the right edge may leave the left edge where it was, for instance when a narrow
    // column still fits. The loop goes on until the left edge moves or the last column is shown.
    while (leftVisible == before && rightVisible < nColumns()) {
      ++rightVisible;
      leftVisible = LeftDetermine();
    }
    // This also takes the cursor out of the frozen columns: from column 1 with leftVisible now 4,
    // it goes to 4.
    nColPos = std::max(nColPos, leftVisible);
    Invalidate();
  }
  return *this;
}

TBrowse& TBrowse::PanHome() {
  Routine r("TBROWSE:PANHOME");
  Moved();
  if (nColPos > 1) {
    if (leftVisible > nFrozenCols + 1) {
      leftVisible = nFrozenCols + 1;
      nColPos = 1;
      Invalidate();
    } else {
      nColPos = 1;
      // Nothing scrolls here, so re-reading and repainting the current row is enough.
      RefreshCurrent();
    }
  } else {
    nColPos = 1;
  }
  return *this;
}

TBrowse& TBrowse::PanEnd() {
  Routine r("TBROWSE:PANEND");
  Moved();
  if (nColPos < nColumns()) {
    if (rightVisible < nColumns()) {
      rightVisible = nColumns();
      leftVisible = LeftDetermine();
      nColPos = rightVisible;
      Invalidate();
    } else {
      nColPos = rightVisible;
      RefreshCurrent();
    }
  } else {
    nColPos = nColumns();
  }
  return *this;
}

int TBrowse::SetColPos(const Value& value) {
  Routine r("TBROWSE:_COLPOS");
  const int n = value.IsNumber() ? static_cast<int>(value.Int()) : 0;
  // Before the first display, or while unstable with the column already in the window, the number
  // is just stored and the coming stabilisation uses it. A value that is not a number counts as 0.
  if (lNeverDisplayed || (!stable && leftVisible <= n && n <= rightVisible)) {
    nColPos = n;
    return n;
  }
  if (n == 0 || n == nColPos) return nColPos;
  Moved();
  const bool frozen = n >= 1 && n <= nFrozenCols;
  // A frozen or visible column needs no scrolling, so only the position changes.
  if (frozen || (n >= std::max(leftVisible, nFrozenCols) && n <= rightVisible)) {
    nColPos = n;
  } else if (n > nColPos) {
    if (n <= nColumns()) {
      rightVisible = n;
      leftVisible = LeftDetermine();
      nColPos = n;
    }
    Invalidate();
  } else {
    if (n >= 1) {
      // The right edge steps back until the left edge reaches n; the test on rightVisible stops
      // the walk at the first column.
      while (leftVisible > n && rightVisible > 1) {
        --rightVisible;
        leftVisible = LeftDetermine();
      }
      nColPos = n;
    }
    Invalidate();
  }
  // Other movements leave the work for later, but an assignment settles at once, so that the
  // answer is the column where the cursor really ended.
  ForceStable();
  return nColPos;
}

TBrowse& TBrowse::RefreshCurrent() {
  Routine r("TBROWSE:REFRESHCURRENT");
  // Without row marks, or with no current row, there is nothing to mark. Otherwise both steps are
  // needed: the mark has the row painted, and dropping it from the cache has it read again.
  if (!aRedraw.empty() && nRowPos > 0) {
    MarkRow(nRowPos);
    oDataCache->Invalidate(nRowPos);
  }
  stable = false;
  return *this;
}

TBrowse& TBrowse::RefreshAll() {
  Routine r("TBROWSE:REFRESHALL");
  MarkAll();
  oDataCache->Invalidate();
  stable = false;
  return *this;
}

TBrowse& TBrowse::Invalidate() {
  Routine r("TBROWSE:INVALIDATE");
  // Unlike RefreshAll, this leaves the cached records alone, so the rows are painted again without
  // being read again. The frame flag has the headings laid out for the new columns.
  MarkAll();
  stable = false;
  lRedrawFrame = true;
  return *this;
}

}  // namespace clientes

// TBrowse layout: column widths, the configuration of bands and rows, the choice of the
// visible columns and frozen columns.
#include <algorithm>

#include "browse/browse_errors.h"
#include "browse/tbrowse.h"
#include "console/colour_spec.h"
#include "console/console.h"
#include "console/screen_text.h"
#include "core/program_text.h"
#include "core/trace.h"
#include "core/value_text.h"

namespace clientes {

namespace {

bool IsBlankText(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

const std::string& TextOf(const Value& v) {
  static const std::string kNone;
  return v.IsString() ? v.Str() : kNone;
}

// The longest of the ";"-separated lines of a heading or footing, up to its first empty one;
// the text itself when it is not split at ";".
int LongestLine(std::string_view text, bool split) {
  int longest = 0;
  size_t begin = 0;
  for (;;) {
    const size_t end = split ? text.find(';', begin) : std::string_view::npos;
    const std::string_view line =
        text.substr(begin, end == std::string_view::npos ? text.npos : end - begin);
    if (IsBlankText(line)) break;
    longest = std::max(longest, static_cast<int>(TextCells(line)));
    if (end == std::string_view::npos) break;
    begin = end + 1;
  }
  return longest;
}

int LineCount(std::string_view text, bool split) {
  return split ? static_cast<int>(std::count(text.begin(), text.end(), ';')) + 1 : 1;
}

Value KindValue(char kind) {
  return kind ? Value::String(std::string(1, kind)) : Value::String("");
}

}  // namespace

int TBrowse::SetColumnWidth(const TBColumn* column) const {
  Routine r("TBROWSE:SETCOLUMNWIDTH");
  if (!column) return 0;
  if (const Value& width = column->Width(); !width.IsNil()) {
    return std::max(std::min(static_cast<int>(width.Int()), nVisWidth), 0);
  }
  const Value& block = column->Block();
  if (!block.IsCallback()) return 0;
  const Value v = Eval(block);
  const int value_length = LenVal(v, Value(), column->Picture());
  const int heading_length = LongestLine(TextOf(column->Heading()), linesAtSemicolons);
  const int footing_length = LongestLine(TextOf(column->Footing()), linesAtSemicolons);
  return std::max(std::min(nVisWidth, std::max({heading_length, footing_length, value_length})), 0);
}

void TBrowse::RefreshRecord(ColumnLayout& info) {
  TBColumn* column = info.column;
  const bool callable = column && column->Block().IsCallback();
  const Value v = callable ? Eval(column->Block()) : Value();
  info.cType = callable ? v.Type() : '\0';
  info.cHeadingText = column ? TextOf(column->Heading()) : std::string();
  info.cFootingText = column ? TextOf(column->Footing()) : std::string();
  const Value& picture = column ? column->Picture() : Value();
  info.cPict = IsEmpty(picture) ? Value::String("") : picture;
  if (!info.lFixedWidth) info.nColWidth = SetColumnWidth(column);
  info.nDataWidth = std::min(info.nColWidth, LenVal(v, Value(), info.cPict));
  const Value& own_sep = column ? column->ColSep() : Value();
  info.cSep = TextOf(own_sep.IsNil() ? cColSep : own_sep);
  info.nSepWidth = static_cast<int>(TextCells(info.cSep));
  info.aColorIdx = {1, 2, 1, 1};
  if (column) {
    const Value checked = DefColorOK(cColorSpec, column->DefColor(), cColorSpec.Str());
    const Array& list = *checked.Arr();
    for (size_t k = 0; k < info.aColorIdx.size() && k < list.size(); ++k) {
      info.aColorIdx[k] = static_cast<int>(list[k].Int());
    }
  }
  if (info.cType == 'D' && info.cPict.Str().empty()) info.cPict = Value::String("@D");
}

void TBrowse::RecomputeWidths(ColumnLayout& info) {
  info.nColWidth = SetColumnWidth(info.column);
  const bool callable = info.column && info.column->Block().IsCallback();
  const Value v = callable ? Eval(info.column->Block()) : Value();
  info.nDataWidth = std::min(info.nColWidth, LenVal(v, KindValue(info.cType), info.cPict));
}

TBrowse& TBrowse::Configure(ConfigureMode nMode) {
  Routine r("TBROWSE:CONFIGURE");
  const bool force = nMode == ConfigureMode::kFirstDisplay;
  if (force) nMode = ConfigureMode::kFull;
  const bool full = nMode == ConfigureMode::kFull;
  const bool column_list = nMode == ConfigureMode::kColumnList;
  // The bands and separator rows are worked out again by kFull and kColumnList, and by
  // every mode on a browse never displayed.
  const bool recount = full || column_list || lNeverDisplayed;
  if (nColPos > nColumns()) nColPos = nColumns();
  if (recount) {
    lHeaders = !cHeadSep.empty();
    lFooters = !cFootSep.empty();
    lColHeadSep = false;
    lColFootSep = false;
    lRedrawFrame = true;
  }
  nHeaderHeight = 0;
  nFooterHeight = 0;
  // Column callbacks may move the cursor.
  const int cursor_row = Row();
  const int cursor_col = Col();
  for (ColumnLayout& info : aColsInfo) {
    if (((full || column_list) && !lNeverDisplayed) || force) RefreshRecord(info);
    if (!column_list) {
      // The width goes with the text, so that a separator changed on a displayed browse
      // moves the columns after it.
      const Value& own_sep = info.column ? info.column->ColSep() : Value();
      info.cSep = TextOf(own_sep.IsNil() ? cColSep : own_sep);
      info.nSepWidth = static_cast<int>(TextCells(info.cSep));
    }
    if (recount) {
      if (!IsBlankText(info.cHeadingText)) lHeaders = true;
      if (!IsBlankText(info.cFootingText)) lFooters = true;
      if (info.column && !IsEmpty(info.column->HeadSep())) lColHeadSep = true;
      if (info.column && !IsEmpty(info.column->FootSep())) lColFootSep = true;
    }
    if (lHeaders && !IsBlankText(info.cHeadingText)) {
      nHeaderHeight = std::max(nHeaderHeight, LineCount(info.cHeadingText, linesAtSemicolons));
    }
    if (lFooters && !IsBlankText(info.cFootingText)) {
      nFooterHeight = std::max(nFooterHeight, LineCount(info.cFootingText, linesAtSemicolons));
    }
  }
  if (Row() != cursor_row || Col() != cursor_col) SetPos(cursor_row, cursor_col);

  // The width is checked on every pass, those after a row was given up included.
  for (;;) {
    nVisWidth = nwRight - nwLeft + 1;
    rowCount = RowCountFormula();
    if (nVisWidth <= 0) RaiseLimitError("Width limit exceeded");
    if (rowCount > 0) break;
    // Give up the optional rows one at a time, footings first.
    if (lFooters) {
      if (--nFooterHeight <= 0) lFooters = false;
    } else if (lHeaders) {
      if (--nHeaderHeight <= 0) lHeaders = false;
    } else if (lFootSep) {
      lFootSep = false;
    } else if (lHeadSep) {
      lHeadSep = false;
    } else {
      RaiseLimitError("High limit exceeded");
      break;
    }
  }
  if (!lHeaders) nHeaderHeight = 0;
  if (!lFooters) nFooterHeight = 0;
  // A window narrowed under a column cuts the column to the window, as the width rule does.
  for (ColumnLayout& info : aColsInfo) {
    if (nVisWidth > 0 && info.nColWidth > nVisWidth) {
      info.nColWidth = nVisWidth;
      info.nDataWidth = std::min(info.nDataWidth, nVisWidth);
    }
  }
  if (column_list) return *this;

  nRowData = nwTop + nHeaderHeight + ((lHeadSep || lColHeadSep) ? 1 : 0) - 1;
  if (static_cast<int>(aRedraw.size()) != rowCount && rowCount > 0) {
    // The data source stays on its record: on a displayed browse the current record keeps
    // its row, or takes the last one when the window lost that row, and the rows around it
    // are read again.
    const int source_row = lNeverDisplayed ? 1 : std::min(oDataCache->CurrentRow(), rowCount);
    aRedraw.assign(static_cast<size_t>(rowCount), 0);
    oDataCache = NewCache(source_row);
    for (const ColourRect& kept : aRect) oDataCache->SetColorRect(kept);
    aRect.clear();
    if (!lNeverDisplayed) {
      nNewRowPos = std::min(nNewRowPos, rowCount);
      nRowPos = std::min(nRowPos, rowCount);
      oDataCache->Invalidate();
    }
  } else {
    oDataCache->Invalidate();
  }
  Invalidate();
  const int frozen = nFrozenCols;
  if (frozen > 0) SetFrozenCols(0);
  SetFrozenCols(frozen, ColumnWindow::kShowCurrent);
  // The rows come only through the callbacks, so a full configuration reads them all again.
  // A pending movement stays pending: the next stabilisation carries it out from the
  // current record, which the new layout keeps.
  if (full) RefreshAll();
  lConfigured = true;
  return *this;
}

// ---- Visible columns ----

void TBrowse::HowManyCol() {
  Routine r("TBROWSE:HOWMANYCOL");
  if (nColumns() == 0) return;
  const auto width = [&](int i) { return Info(i).nColWidth; };
  // Fits columns first..limit rightwards after 'used' cells; each separator counts with the
  // column to its right, none before 'first'. 'last' is the last column that fits.
  const auto fit = [&](int first, int limit, int used, int& last) {
    last = first - 1;
    while (last < limit) {
      const int next = last + 1;
      int w = width(next);
      if (next > first && width(last) > 0) w += Info(next).nSepWidth;
      if (used + w > nVisWidth) break;
      used += w;
      last = next;
    }
    return used;
  };

  if (nFrozenCols > 0) {
    int fitted = 0;
    fit(1, nFrozenCols, 0, fitted);
    if (fitted < nFrozenCols) {
      // The frozen columns no longer fit: the browse goes on without freezing.
      nFrozenCols = 0;
      nFrozenWidth = 0;
    }
  }
  int first;
  int last = 0;
  int used = 0;
  if (nFrozenCols > 0) {
    leftVisible = std::max(leftVisible, nFrozenCols + 1);
    first = leftVisible;
    for (;;) {
      used = fit(first, nColumns(), nFrozenWidth, last);
      if (nColPos <= nFrozenCols || (first <= nColPos && nColPos <= last)) break;
      if (nColPos < first) {
        first = nColPos;  // the current column lies left of the window: start from it
        continue;
      }
      if (first >= nColumns()) {
        RaiseLimitError("Width limit exceeded");
        break;
      }
      ++first;
    }
  } else {
    first = std::max(std::min(leftVisible, nColPos), 1);
    for (;;) {
      used = fit(first, nColumns(), 0, last);
      if (first <= nColPos && nColPos <= last) break;
      if (first >= nColumns()) {
        RaiseLimitError("Width limit exceeded");
        break;
      }
      ++first;
    }
  }
  leftVisible = std::max(1, first);
  rightVisible = std::max(1, last);
  nColsWidth = used;
  const int spare = std::max(nVisWidth - nColsWidth, 0);
  const int pre = alignLeft ? 0 : spare / 2;
  cSpacePre.assign(static_cast<size_t>(pre), ' ');
  cSpaceLast.assign(static_cast<size_t>(spare - pre), ' ');
}

int TBrowse::LeftDetermine() const {
  Routine r("TBROWSE:LEFTDETERMINE");
  const int right = std::min(rightVisible, nColumns());
  int used = nFrozenWidth;
  int i = right;
  while (i > nFrozenCols && i >= 1) {
    const int w = Info(i).nColWidth + (i == nFrozenCols + 1 ? 0 : Info(i).nSepWidth);
    if (used + w > nVisWidth) break;
    used += w;
    --i;
  }
  int leftmost = i + 1;
  while (leftmost < right && Info(leftmost).nColWidth == 0) ++leftmost;
  return std::min(leftmost, rightVisible);
}

// Moves the window of scrollable columns one column left at a time (the rightmost column
// going first) until its leftmost column changes.
void TBrowse::ScrollLeftUntilLeftVisibleChanges() {
  const int before = leftVisible;
  while (leftVisible == before && rightVisible > 1) {
    --rightVisible;
    leftVisible = LeftDetermine();
  }
}

int TBrowse::SetFrozenCols(int n, ColumnWindow window) {
  Routine r("TBROWSE:SETFROZENCOLS");
  const int old_count = nFrozenCols;
  const int old_width = nFrozenWidth;
  nFrozenCols = std::clamp(n, 0, nColumns());
  nFrozenWidth = 0;
  if (lNeverDisplayed) return n;
  if (n > 0) {
    for (int i = 1; i <= nFrozenCols; ++i) {
      nFrozenWidth += Info(i).nColWidth;
      if (Info(i).nColWidth > 0 && i < nColumns()) nFrozenWidth += Info(i + 1).nSepWidth;
    }
  }
  if (nFrozenWidth >= nVisWidth) {
    nFrozenWidth = 0;
    nFrozenCols = 0;
    n = 0;
    RefreshAll();
  }
  if (nFrozenCols > 0 &&
      (nFrozenCols < old_count || nColPos <= nFrozenCols || nFrozenWidth < old_width)) {
    for (ColumnLayout& info : aColsInfo) {
      RecomputeWidths(info);
      info.lFixedWidth = false;
    }
  }
  for (int i = nFrozenCols + 1; i <= nColumns(); ++i) {
    ColumnLayout& info = Info(i);
    if (nFrozenCols > 0) {
      if (nFrozenWidth + info.nColWidth > nVisWidth) {
        info.nColWidth = nVisWidth - nFrozenWidth;
        info.nDataWidth = std::min(info.nDataWidth, info.nColWidth);
        info.lFixedWidth = true;
      }
    } else if (info.lFixedWidth) {
      // Only widths cut for frozen columns are taken back; others stay as configured.
      RecomputeWidths(info);
      info.lFixedWidth = false;
    }
  }
  if (window == ColumnWindow::kShowCurrent && nColumns() > 0) {
    if (nColPos <= nFrozenCols) {
      while (leftVisible > nFrozenCols + 1 && rightVisible > nFrozenCols + 1) {
        --rightVisible;
        leftVisible = LeftDetermine();
      }
    } else {
      if (nColPos > rightVisible) {
        rightVisible = std::min(nColPos, nColumns());
        leftVisible = LeftDetermine();
      }
      while (nColPos < leftVisible && rightVisible > 1) {
        --rightVisible;
        leftVisible = LeftDetermine();
      }
    }
    leftVisible = std::max(leftVisible, nFrozenCols + 1);
  }
  return n;
}

}  // namespace clientes

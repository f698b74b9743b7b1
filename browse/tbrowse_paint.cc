// TBrowse painting: the frame, heading and footing bands, separator rows, data rows and the
// current cell.
#include <algorithm>
#include <string>

#include "browse/cell_paint.h"
#include "browse/tbrowse.h"
#include "console/console.h"
#include "console/screen_text.h"
#include "core/program_text.h"
#include "core/trace.h"
#include "core/value_text.h"

namespace clientes {

namespace {

constexpr std::string_view kBlankFrame = "         ";  // nine blanks: a box that clears

// The last character of a non-empty program text.
std::string_view LastCharacter(std::string_view text) {
  // A character may take several bytes, so the text is walked from its start instead of cutting
  // off the last byte. An empty text gives an empty result.
  size_t at = 0, last = 0;
  while (at < text.size()) {
    last = at;
    at += DecodeProgramChar(text.substr(at)).length;
  }
  return text.substr(last);
}

std::string Repeat(std::string_view character, int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += character;
  return text;
}

// The ";"-separated lines of a heading or footing (the text alone when not split).
std::vector<std::string_view> Lines(std::string_view text, bool split) {
  // Empty lines are kept: "A;;B" gives "A", "" and "B". The list has at least one entry even for
  // an empty text, and its views point into the caller's text, which must outlive them.
  std::vector<std::string_view> lines;
  size_t begin = 0;
  for (size_t end; split && (end = text.find(';', begin)) != std::string_view::npos;
       begin = end + 1) {
    lines.push_back(text.substr(begin, end - begin));
  }
  lines.push_back(text.substr(begin));
  return lines;
}

}  // namespace

// Lists the columns from left to right as they appear: the frozen ones first, then the scrollable
// window. With 1 frozen column and a window from 4 to 6 the list is 1, 4, 5, 6. Starting no
// earlier than nFrozenCols + 1 keeps a frozen column from appearing twice. The header, separator
// and row painters all read this list, so it must be rebuilt after the window changes and before
// they run.
void TBrowse::CollectScreenOrder() {
  screenOrder_.clear();
  for (int i = 1; i <= std::min(nFrozenCols, nColumns()); ++i) screenOrder_.push_back(i);
  for (int i = std::max(leftVisible, nFrozenCols + 1); i <= std::min(rightVisible, nColumns());
       ++i) {
    screenOrder_.push_back(i);
  }
}

void TBrowse::RepaintFrame() {
  Routine r("TBROWSE:REDRAWFRAME");
  if (!cBorder.empty()) {
    // The border lies one cell outside the window on each side, so the rows and columns inside
    // keep their coordinates with or without it.
    DispBox(nwTop - 1, nwLeft - 1, nwBottom + 1, nwRight + 1, cBorder, cColorSpec.Str());
  }
  // Scroll clears the area in the current colour, so the standard colour is set just for that call
  // and the earlier one is put back.
  const std::string previous = SetColor(StdColour());
  Scroll(nwTop, nwLeft, nwBottom, nwRight, 0);
  SetColor(previous);
  HowManyCol();
  RedrawHeaders(nVisWidth);
}

TBrowse& TBrowse::RedrawHeaders(int nWidth) {
  Routine r("TBROWSE:REDRAWHEADERS");
  // Output is held until the matching DispEnd, so a return added in between would leave the screen
  // buffered.
  DispBegin();
  CollectScreenOrder();
  // Half of the spare width goes before the columns. With 80 cells and 71 used, 4 go before and
  // the other 5 after. PaintSeparatorRow computes the same figure from nVisWidth, so the two must
  // agree.
  const int pre = alignLeft ? 0 : (nWidth - nColsWidth) / 2;
  const size_t count = screenOrder_.size();
  // With frozen columns the margin is not put at the left edge but after the last frozen column,
  // so the frozen ones stay against the edge.
  int x = nwLeft + (nFrozenCols > 0 ? 0 : pre);
  aColumnsSep.clear();
  for (size_t k = 0; k < count; ++k) {
    ColumnLayout& info = Info(screenOrder_[k]);
    // The screen column stored here is what the headings, separator rows, cell highlight and
    // cursor placement use later. They go wrong if the window moves without a new layout.
    info.nScreenCol = x;
    x += info.nColWidth;
    if (k + 1 < count && info.nColWidth > 0) {
      const int sep = Info(screenOrder_[k + 1]).nSepWidth;
      // Records the middle cell of the gap: a gap of 3 cells starting at 20 gives 21. A column of
      // no width adds no gap, and neither does the last one.
      aColumnsSep.push_back(x + sep / 2);
      x += sep;
    }
    if (nFrozenCols > 0 && screenOrder_[k] == nFrozenCols) x += pre;
  }
  if (lHeaders && nHeaderHeight > 0 && nVisWidth > 0) {
    // The whole band is blanked first, so that gaps and margins do not keep text from the previous
    // layout.
    DispBox(nwTop, nwLeft, nwTop + nHeaderHeight - 1, nwRight, kBlankFrame, cColorSpec.Str());
    for (int i : screenOrder_) {
      const ColumnLayout& info = Info(i);
      SetPos(nwTop, info.nScreenCol);
      WriteMLineText(info.cHeadingText, info.nColWidth, Band::kHeading,
                     PairText(info.aColorIdx[2]));
    }
  }
  // Data row r is painted at nRowData + r, so row nRowData is the line just above the first
  // record.
  if (lHeadSep || lColHeadSep) PaintSeparatorRow(nRowData, Band::kHeading);
  // This is the line just above the footing band: with nwBottom at 24 and 2 footing lines it is
  // 22, and the band fills 23 and 24.
  if (lFootSep || lColFootSep) PaintSeparatorRow(nwBottom - nFooterHeight, Band::kFooting);
  if (lFooters && nFooterHeight > 0 && nVisWidth > 0) {
    DispBox(nwBottom - nFooterHeight + 1, nwLeft, nwBottom, nwRight, kBlankFrame, cColorSpec.Str());
    for (int i : screenOrder_) {
      const ColumnLayout& info = Info(i);
      // Footings are anchored at the bottom line of their band, headings at the top line;
      // WriteMLineText counts its lines from there.
      SetPos(nwBottom, info.nScreenCol);
      WriteMLineText(info.cFootingText, info.nColWidth, Band::kFooting,
                     PairText(info.aColorIdx[3]));
    }
  }
  DispEnd();
  return *this;
}

void TBrowse::PaintSeparatorRow(int row, Band band) {
  const bool heading = band == Band::kHeading;
  const bool own_seps = heading ? lColHeadSep : lColFootSep;
  const int pre = alignLeft ? 0 : (nVisWidth - nColsWidth) / 2;
  const int post = nVisWidth - pre - nColsWidth;
  const size_t count = screenOrder_.size();
  // In screen order the frozen columns come first, so their number is also the index of the first
  // scrollable one.
  const size_t first_scrollable = static_cast<size_t>(std::min(nFrozenCols, nColumns()));

  const auto text_of = [&](const ColumnLayout& info) {
    // A column's own separator text wins over the one of the browse.
    const Value& own =
        info.column ? (heading ? info.column->HeadSep() : info.column->FootSep()) : Value();
    std::string text = own.IsString() ? own.Str() : (heading ? cHeadSep : cFootSep);
    if (heading) {
      // The heading row must be painted before the footing row, as it leaves its last text here to
      // measure against. A shorter footing text is lengthened with its own last character: after
      // "-+-" in the heading, "=" becomes "===".
      lastHeadSepText_ = text;
    } else if (!text.empty() && TextCells(text) < TextCells(lastHeadSepText_)) {
      text += Repeat(LastCharacter(text),
                     static_cast<int>(TextCells(lastHeadSepText_) - TextCells(text)));
    }
    return text;
  };
  // Fills 'n' cells from 'col' with the text's last character, or with blanks when the
  // text is empty and some column has a separator of its own.
  const auto fill = [&](int col, int n, const std::string& text) {
    if (n <= 0) return;
    if (!text.empty()) {
      DispOutAt(row, col, Repeat(LastCharacter(text), n), cColorSpec.Str());
    } else if (own_seps) {
      DispOutAt(row, col, Blanks(n), cColorSpec.Str());
    }
  };
  // The whole separator text over the gap left of 'col'.
  const auto junction = [&](int col, const ColumnLayout& info, const std::string& text) {
    const Value& own_col_sep = info.column ? info.column->ColSep() : Value();
    const Value& col_sep = own_col_sep.IsNil() ? cColSep : own_col_sep;
    const size_t sep_length = col_sep.IsString() ? TextCells(col_sep.Str()) : 0;
    // The text starts as far left of the column as the column separator is wide, but no further
    // than its own length. With "-+-" and a 3-cell separator it covers the gap exactly. With a
    // 1-cell separator its last 2 cells fall on the column, where the fill that follows paints
    // over them.
    const int m = static_cast<int>(std::min(TextCells(text), sep_length));
    DispOutAt(row, col - m, text, cColorSpec.Str());
  };

  std::string text;
  for (size_t k = 0; k < count; ++k) {
    const ColumnLayout& info = Info(screenOrder_[k]);
    text = text_of(info);
    const bool after_shown = k > 0 && Info(screenOrder_[k - 1]).nColWidth > 0;
    // The left margin sits just before the first scrollable column, so the junction is placed
    // before the margin and the margin itself is filled.
    if (k == first_scrollable) {
      const int fill_at = info.nScreenCol - pre;
      if (k > 0 && after_shown && !text.empty()) junction(fill_at, info, text);
      fill(fill_at, pre, text);
    } else if (after_shown && !text.empty()) {
      junction(info.nScreenCol, info, text);
    }
    fill(info.nScreenCol, info.nColWidth, text);
  }
  if (count > 0) {
    const ColumnLayout& last = Info(screenOrder_.back());
    // The margin on the right continues the line of the last column's text.
    fill(last.nScreenCol + last.nColWidth, post, text);
  }
}

TBrowse& TBrowse::WriteMLineText(std::string_view text, int width, Band band,
                                 std::string_view colour) {
  const bool heading = band == Band::kHeading;
  Routine r("TBROWSE:WRITEMLINETEXT");
  // The cursor position is an input here: callers must set it with SetPos before the call.
  const int row = Row();
  const int col = Col();
  const int height = heading ? nHeaderHeight : nFooterHeight;
  if (height == 1 && (!linesAtSemicolons || text.find(';') == std::string_view::npos)) {
    DispOut(PadRCells(text, width), colour);
  } else {
    const std::vector<std::string_view> lines = Lines(text, linesAtSemicolons);
    const int n = static_cast<int>(lines.size());
    // Headings sit on the bottom of their band, footings on the top of theirs; a band cut
    // to fewer lines than the text shows its first lines.
    const int blank_above = heading ? std::max(height - n, 0) : 0;
    for (int k = 1; k <= height; ++k) {
      // A heading of 2 lines in a band of 3 has blank_above 1, so the index runs -1, 0, 1: a blank
      // line, then both texts. An index outside the list paints blanks, which wipes older text.
      const int index = k - 1 - blank_above;
      const std::string_view line =
          index >= 0 && index < n ? lines[static_cast<size_t>(index)] : "";
      // Headings count down from the anchor row and footings up to it: for a footing of height 3
      // anchored at row 24, the lines go to 22, 23 and 24.
      const int y = heading ? row + k - 1 : row - (height - k);
      DispOutAt(y, col, PadRCells(line, width), colour);
    }
  }
  // The cursor ends just past the text on the anchor row, whichever line was painted last.
  SetPos(row, col + std::max(width, 0));
  return *this;
}

bool TBrowse::DrawARow(int nRow) {
  Routine r("TBROWSE:DRAWAROW");
  // Reading one displayed cell makes the cache fetch the row. That must come first, because the
  // checks for dropped rows and for a missing row depend on the outcome.
  const int first = nFrozenCols > 0 ? 1 : leftVisible;
  oDataCache->GetCell(nRow, first);
  if (AdoptDroppedRows()) return true;  // the rows moved up: every one is painted again
  // A row is present when the data source reached its record, whatever its values.
  if (oDataCache->HoldsRow(nRow)) {
    PaintRow(nRow, RowContent::kCached);
    aRedraw[static_cast<size_t>(nRow - 1)] = 0;
    return true;
  }
  // Once a row has no record, the rows below it have none either, so they are all blanked and
  // unmarked in one go. Rows count from 1 and aRedraw from 0.
  for (int row = nRow; row <= static_cast<int>(aRedraw.size()); ++row) {
    PaintRow(row, RowContent::kBlank);
    aRedraw[static_cast<size_t>(row - 1)] = 0;
  }
  return true;
}

void TBrowse::PaintRow(int nRow, RowContent content) {
  const std::string_view std_colour = StdColour();
  const size_t count = screenOrder_.size();
  const size_t first_scrollable = static_cast<size_t>(std::min(nFrozenCols, nColumns()));
  // The row is written from left to right at the cursor, and each piece starts where the one
  // before ended. A column that wrote fewer cells than its width would shift everything after it.
  SetPos(nRowData + nRow, nwLeft);
  for (size_t k = 0; k < count; ++k) {
    const int i = screenOrder_[k];
    const ColumnLayout& info = Info(i);
    if (k == first_scrollable) DispOut(cSpacePre, std_colour);
    if (content == RowContent::kCached) {
      DispCell(nRow, i, oDataCache->GetCell(nRow, i), 1);
    } else {
      DispOut(Blanks(info.nColWidth), PairText(info.aColorIdx[0]));
    }
    if (k + 1 < count && info.lShown()) DispOut(Info(screenOrder_[k + 1]).cSep, std_colour);
  }
  // When no scrollable column is in the list, the loop never reaches the margin, so it is written
  // here to keep the row at its full width.
  if (count <= first_scrollable) DispOut(cSpacePre, std_colour);
  DispOut(cSpaceLast, std_colour);
}

std::optional<int> TBrowse::DispCell(int r, int i, const Value& v, int n) {
  Routine routine("TBROWSE:DISPCELL");
  const ColumnLayout& info = Info(i);
  // A column of this type still has to move the cursor over its width, or the next column would be
  // painted on top of it.
  if (info.cType == 0) {
    // Never refreshed: the cell keeps what the screen shows.
    SetPos(Row(), Col() + std::max(info.nColWidth, 0));
    return std::nullopt;
  }
  const std::string_view std_colour = PairText(info.aColorIdx[0]);
  // Here n counts from 1 and selects the use of the cell: 1 is the normal colour and 2 the
  // highlight, as DeHilite and Hilite pass them. A colour list kept for the cell is indexed in the
  // same way.
  std::string_view cell_colour = PairText(info.aColorIdx[static_cast<size_t>(n - 1)]);
  if (const Value& colours = oDataCache->GetCellColor(r, i);
      !IsEmpty(colours) && colours.IsArray()) {
    const Array& list = *colours.Arr();
    // A list without entry n leaves the column's own colour for that use.
    if (static_cast<size_t>(n) <= list.size() && list[static_cast<size_t>(n - 1)].IsNumber()) {
      cell_colour = PairText(static_cast<int>(list[static_cast<size_t>(n - 1)].Int()));
    }
  }
  const CellFormat format{info.cType, &info.cPict, info.nColWidth, info.nDataWidth,
                          info.column && !info.column->Width().IsNil()};
  return PaintCell(v, format, cell_colour, std_colour);
}

std::optional<int> TBrowse::PaintCurrentCell(int n) {
  // The current column may briefly be 0 or one past the last, after Left or Right at the edge.
  // Nothing is painted then, and the caller learns it from the nullopt.
  if (nColPos < 1 || nColPos > nColumns() || nRowPos <= 0 || nRowPos > rowCount)
    return std::nullopt;
  const int row = nRowData + nRowPos;
  const ColumnLayout& info = Info(nColPos);
  const int x = info.nScreenCol;
  SetPos(row, x);
  const Value* v = &oDataCache->GetCell(nRowPos, nColPos);
  Value blank;
  // Only a nil from a missing row is replaced. A nil in a row that does exist is passed on to the
  // painter as it is.
  if (v->IsNil() && !oDataCache->HoldsRow(nRowPos)) {
    // A row past the end of the data shows the blank value of the column's kind.
    switch (info.cType) {
      case 'N':
        blank = Value::Integer(0);
        break;
      case 'D':
        blank = Value::MakeDate(0);
        break;
      case 'L':
        blank = Value::Logical(false);
        break;
      default:
        blank = Value::String(std::string(Blanks(info.nDataWidth)));
        break;
    }
    v = &blank;
  }
  // A cell that is not repainted gives no position, so the cursor goes to the start of the column.
  const int at = DispCell(nRowPos, nColPos, *v, n).value_or(x);
  SetPos(row, at);
  return at;
}

TBrowse& TBrowse::Hilite() {
  Routine r("TBROWSE:HILITE");
  // nRow and nCol change only if a cell was painted, so with the cursor off the columns they keep
  // the last position.
  if (const std::optional<int> at = PaintCurrentCell(2)) {
    nRow = nRowData + nRowPos;
    nCol = *at;
  }
  return *this;
}

TBrowse& TBrowse::DeHilite() {
  Routine r("TBROWSE:DEHILITE");
  PaintCurrentCell(1);
  return *this;
}

// Used instead of a highlight when autoLite is off: it places the cursor on the cell without
// painting anything.
TBrowse& TBrowse::PosCursor() {
  Routine r("TBROWSE:POSCURSOR");
  if (nColPos < 1 || nColPos > nColumns()) return *this;
  const int row = nRowData + nRowPos;
  const ColumnLayout& info = Info(nColPos);
  int x = info.nScreenCol;
  const bool explicit_width = info.column && !info.column->Width().IsNil();
  // Numbers stand at the right of their column: with a column 10 wide and data 4 wide, the cursor
  // goes 6 cells in. With an explicit width it stays at the start.
  if (info.cType == 'N' && !explicit_width) x += info.nColWidth - info.nDataWidth;
  // Logicals are centred: in a column 10 wide with data 1 wide, the shift is (10 - 1 + 1) / 2 = 5.
  if (info.cType == 'L') x += (info.nColWidth - info.nDataWidth + 1) / 2;
  SetPos(row, x);
  nRow = row;
  nCol = x;
  return *this;
}

}  // namespace clientes

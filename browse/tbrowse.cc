// TBrowse construction, properties, the column list, colour rectangles and styles.
#include "browse/tbrowse.h"

#include <algorithm>

#include "browse/browse_errors.h"
#include "console/colour_spec.h"
#include "console/console.h"
#include "core/program_text.h"
#include "core/trace.h"

namespace clientes {

namespace {

// The pointer is borrowed: the shared object stays owned by the Value, so ColumnLayout keeps
// oColumn beside it. Anything other than a TBColumn gives nullptr, and such an entry still takes a
// place in the list.
TBColumn* AsColumn(const Value& v) {
  return v.IsObject() ? dynamic_cast<TBColumn*>(v.Obj().get()) : nullptr;
}

// Four colour pair numbers from a list, missing or non-numeric entries being 1, 2, 1, 1.
std::array<int, 4> ColourIndexes(const Value& list) {
  std::array<int, 4> idx{1, 2, 1, 1};
  if (!list.IsArray()) return idx;
  const Array& a = *list.Arr();
  // A short list overrides only its own places: {5} gives 5, 2, 1, 1. Entries past the fourth are
  // ignored.
  for (size_t k = 0; k < idx.size() && k < a.size(); ++k) {
    if (a[k].IsNumber()) idx[k] = static_cast<int>(a[k].Int());
  }
  return idx;
}

}  // namespace

TBrowse::TBrowse(std::optional<int> top, std::optional<int> left, std::optional<int> bottom,
                 std::optional<int> right) {
  Routine r("TBROWSE:NEW");
  nwTop = top.value_or(0);
  nwLeft = left.value_or(0);
  nwBottom = bottom.value_or(MaxRow());
  nwRight = right.value_or(MaxCol());
  // No heading, footing or separator is known yet, so every window row counts as a data row: edges
  // 0 and 24 give 25. Configure later takes the bands off.
  rowCount = nwBottom - nwTop + 1;
  nRowData = nwTop;
  nVisWidth = nwRight - nwLeft + 1;
  UseColorSpec(SetColor());
  // Must come after rowCount is set, because NewCache sizes the cache from it.
  oDataCache = NewCache(1);
}

TBrowse::~TBrowse() = default;

std::shared_ptr<TBrowse> TBrowseNew(std::optional<int> top, std::optional<int> left,
                                    std::optional<int> bottom, std::optional<int> right) {
  Routine r("TBROWSENEW");
  return std::make_shared<TBrowse>(top, left, bottom, right);
}

// Sets the text and its pieces together. PairText and StdColour read the pieces while ReadCells
// and the column records use the text, so changing one alone would make them disagree.
void TBrowse::UseColorSpec(const std::string& text) {
  cColorSpec = Value::String(text);
  aColorSpec = Color2Array(cColorSpec, text);
}

// The view points into aColorSpec and is good only until UseColorSpec replaces that list.
std::string_view TBrowse::PairText(int k) const noexcept {
  if (k < 1 || static_cast<size_t>(k) > aColorSpec.size()) return {};
  // A pair is its piece without the blanks around it.
  std::string_view pair = aColorSpec[static_cast<size_t>(k - 1)];
  while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
  while (!pair.empty() && pair.back() == ' ') pair.remove_suffix(1);
  return pair;
}

// Unlike PairText(1), this keeps any blanks around the first piece.
std::string_view TBrowse::StdColour() const noexcept {
  return aColorSpec.empty() ? std::string_view() : std::string_view(aColorSpec.front());
}

std::unique_ptr<TDataCache> TBrowse::NewCache(int nCurRow) {
  // RowSource is a private base, so the conversion has to be made here, inside a member;
  // make_unique could not make it from a TBrowse.
  RowSource& source = *this;
  return std::make_unique<TDataCache>(source, rowCount, nCurRow);
}

std::array<int, 4> TBrowse::rect() const noexcept {
  // With nwTop 2, a heading of one line and a heading separator, the data starts on screen row 4.
  // The heights are those the last Configure left, so a stale layout gives a stale rectangle.
  return {nwTop + nHeaderHeight + ((lHeadSep || lColHeadSep) ? 1 : 0), nwLeft,
          nwBottom - nFooterHeight - ((lFootSep || lColFootSep) ? 1 : 0), nwRight};
}

int TBrowse::SkipRecords(int n) {
  Value count = Value::Integer(n);
  const Value moved = Eval(skipBlock, std::span<Value>(&count, 1));
  // An answer that is not a number counts as no movement.
  return moved.IsNumber() ? static_cast<int>(moved.Int()) : 0;
}

void TBrowse::GoTopRecord() { Eval(goTopBlock); }

void TBrowse::GoBottomRecord() { Eval(goBottomBlock); }

void TBrowse::ReadCells(std::vector<TDataCell>& cells) {
  for (const ColumnLayout& info : aColsInfo) {
    // The cell is appended before the column is tested, so cell k always belongs to column k, even
    // when that entry has no TBColumn and its cell stays empty.
    TDataCell& cell = cells.emplace_back();
    if (!info.column) continue;
    cell.xData = Eval(info.column->Block());
    if (const Value& colour_block = info.column->ColorBlock(); !IsEmpty(colour_block)) {
      // Eval takes a writable span, so the colour block is given a copy and not the cell's own
      // value.
      Value data = cell.xData;
      cell.aColor =
          DefColorOK(cColorSpec, Eval(colour_block, std::span<Value>(&data, 1)), cColorSpec.Str());
    }
  }
}

// Window rows 0 to 24 with a two-line heading and one heading separator leave 25 - 2 - 1 = 22. The
// result can be zero or negative in a small window; Configure then gives up optional rows and asks
// again.
int TBrowse::RowCountFormula() const noexcept {
  return (nwBottom - nwTop + 1) - (lHeaders ? nHeaderHeight : 0) - (lFooters ? nFooterHeight : 0) -
         ((lHeadSep || lColHeadSep) ? 1 : 0) - ((lFootSep || lColFootSep) ? 1 : 0);
}

void TBrowse::MarkAll() noexcept { std::fill(aRedraw.begin(), aRedraw.end(), 1); }

void TBrowse::MarkRow(int row) noexcept {
  // Rows outside the marks are ignored, which includes every row before the first configuration,
  // while aRedraw is still empty.
  if (row >= 1 && static_cast<size_t>(row) <= aRedraw.size())
    aRedraw[static_cast<size_t>(row - 1)] = 1;
}

// ---- Properties ----

int TBrowse::ColCount() const {
  Routine r("TBROWSE:COLCOUNT");
  return nColumns();
}

int TBrowse::colPos() const {
  Routine r("TBROWSE:COLPOS");
  return nColPos;
}

int TBrowse::rowPos() const {
  Routine r("TBROWSE:ROWPOS");
  return nRowPos;
}

int TBrowse::SetRowPos(const Value& n) {
  Routine r("TBROWSE:_ROWPOS");
  if (!n.IsNumber() || n.Int() < 1 || n.Int() > rowCount) return nRowPos;
  const int row = static_cast<int>(n.Int());
  Moved();
  // Only the distance is recorded: from row 3 to row 7 it is 4. nRowPos keeps its old value here,
  // although the target row is what is returned.
  nRecsToSkip = row - nRowPos;
  return row;
}

bool TBrowse::HitTop() const {
  Routine r("TBROWSE:HITTOP");
  return lHitTop;
}

bool TBrowse::SetHitTop(bool l) {
  Routine r("TBROWSE:_HITTOP");
  lHitTop = l;
  return l;
}

bool TBrowse::HitBottom() const {
  Routine r("TBROWSE:HITBOTTOM");
  return lHitBottom;
}

bool TBrowse::SetHitBottom(bool l) {
  Routine r("TBROWSE:_HITBOTTOM");
  lHitBottom = l;
  return l;
}

const std::string& TBrowse::colorSpec() const {
  Routine r("TBROWSE:COLORSPEC");
  return cColorSpec.Str();
}

const std::string& TBrowse::SetColorSpec(const Value& c) {
  Routine r("TBROWSE:_COLORSPEC");
  if (!c.IsString() || IsEmpty(c)) return cColorSpec.Str();
  lConfigured = false;
  UseColorSpec(c.Str());
  return cColorSpec.Str();
}

const Value& TBrowse::colSep() const {
  Routine r("TBROWSE:COLSEP");
  return cColSep;
}

Value TBrowse::SetColSep(const Value& c) {
  Routine r("TBROWSE:_COLSEP");
  lConfigured = false;
  // Serves only columns whose own ColSep is nil. The column records take the new text at the next
  // configuration.
  cColSep = c;
  return c;
}

const std::string& TBrowse::headSep() const {
  Routine r("TBROWSE:HEADSEP");
  return cHeadSep;
}

bool TBrowse::SetHeadSep(const Value& c) {
  Routine r("TBROWSE:_HEADSEP");
  lConfigured = false;
  if (IsNonEmptyText(c)) cHeadSep = c.Str();
  // Follows the text kept, not the argument. Configure may have cleared lHeadSep to save a row in
  // a low window; an assignment, even of "", turns it on again while there is a text.
  lHeadSep = !cHeadSep.empty();
  return lHeadSep;
}

const std::string& TBrowse::footSep() const {
  Routine r("TBROWSE:FOOTSEP");
  return cFootSep;
}

bool TBrowse::SetFootSep(const Value& c) {
  Routine r("TBROWSE:_FOOTSEP");
  lConfigured = false;
  if (IsNonEmptyText(c)) cFootSep = c.Str();
  lFootSep = !cFootSep.empty();
  return lFootSep;
}

int TBrowse::freeze() const {
  Routine r("TBROWSE:FREEZE");
  return nFrozenCols;
}

int TBrowse::SetFreeze(int n) {
  Routine r("TBROWSE:_FREEZE");
  SetFrozenCols(n, ColumnWindow::kShowCurrent);
  lConfigured = false;
  // May differ from n: SetFrozenCols clamps to the column count, and on a displayed browse drops
  // freezing when the frozen columns would fill the window.
  return nFrozenCols;
}

const std::string& TBrowse::border() const {
  Routine r("TBROWSE:BORDER");
  return cBorder;
}

TBrowse& TBrowse::SetBorder(const Value& c) {
  Routine r("TBROWSE:SETBORDER");
  if (!c.IsString() || (!c.Str().empty() && CharacterCount(c.Str()) != 8)) return *this;
  // The stored edges are the inner ones, so the outer window stays put: adding a frame shrinks
  // them by one (-1), removing it grows them (1), and swapping one frame for another changes
  // nothing. Inner rows 0 to 24 become 1 to 23, and nTop still answers 0.
  const int grow = c.Str().empty() ? (cBorder.empty() ? 0 : 1) : (cBorder.empty() ? -1 : 0);
  nwTop -= grow;
  nwLeft -= grow;
  nwBottom += grow;
  nwRight += grow;
  cBorder = c.Str();
  Configure();
  return *this;
}

int TBrowse::nTop() const {
  Routine r("TBROWSE:NTOP");
  return nwTop - Border();
}

int TBrowse::SetTop(int n) {
  Routine r("TBROWSE:_NTOP");
  Moved(HitFlags::kKeep);  // the highlight may lie outside the new window
  nwTop = n + Border();
  lConfigured = false;
  // Uses the band heights of the last configuration. When the count no longer matches the size of
  // aRedraw, the next full or stale configuration builds a new row cache.
  rowCount = RowCountFormula();
  return nwTop;
}

int TBrowse::nLeft() const {
  Routine r("TBROWSE:NLEFT");
  return nwLeft - Border();
}

int TBrowse::SetLeft(int n) {
  Routine r("TBROWSE:_NLEFT");
  Moved(HitFlags::kKeep);  // the highlight may lie outside the new window
  nwLeft = n + Border();
  lConfigured = false;
  nVisWidth = nwRight - nwLeft + 1;
  return nwLeft;
}

int TBrowse::nBottom() const {
  Routine r("TBROWSE:NBOTTOM");
  return nwBottom + Border();
}

int TBrowse::SetBottom(int n) {
  Routine r("TBROWSE:_NBOTTOM");
  Moved(HitFlags::kKeep);  // the highlight may lie outside the new window
  nwBottom = n - Border();
  lConfigured = false;
  rowCount = RowCountFormula();
  return nwBottom;
}

int TBrowse::nRight() const {
  Routine r("TBROWSE:NRIGHT");
  return nwRight + Border();
}

int TBrowse::SetRight(int n) {
  Routine r("TBROWSE:_NRIGHT");
  Moved(HitFlags::kKeep);  // the highlight may lie outside the new window
  nwRight = n - Border();
  lConfigured = false;
  nVisWidth = nwRight - nwLeft + 1;
  return nwRight;
}

// ---- Column list ----

TBrowse::ColumnLayout TBrowse::MakeAddedRecord(const Value& oCol) const {
  // The width stays 0 and the texts empty until RefreshRecord fills them, so no callback is needed
  // here.
  ColumnLayout info;
  info.oColumn = oCol;
  info.column = AsColumn(oCol);
  return info;
}

TBrowse::ColumnLayout TBrowse::MakeGivenRecord(const Value& oCol) {
  ColumnLayout info = MakeAddedRecord(oCol);
  if (!info.column || !info.column->Block().IsCallback()) return info;
  // Runs the column's callback at once, against the record the data source is on. SetColumnWidth
  // runs it again unless the column has its own Width.
  info.cType = Eval(info.column->Block()).Type();
  info.nColWidth = SetColumnWidth(info.column);
  info.aColorIdx = ColourIndexes(info.column->DefColor());
  return info;
}

TBrowse& TBrowse::AddColumn(const std::shared_ptr<TBColumn>& oCol) {
  return AddColumn(Value::MakeObject(oCol));
}

TBrowse& TBrowse::AddColumn(const Value& oCol) {
  Routine r("TBROWSE:ADDCOLUMN");
  Moved();
  aColsInfo.push_back(MakeAddedRecord(oCol));
  if (nColumns() == 1) {
    leftVisible = 1;
    // Configure limits nColPos to the column count, so it can be 0 while the list is empty; the
    // first column brings it back to 1.
    nColPos = 1;
  }
  if (!lNeverDisplayed || nColumns() == 1) Configure(ConfigureMode::kColumnList);
  // The column list mode returns before the row cache and frozen columns are handled, so the
  // layout stays marked stale for a later configuration to finish.
  lConfigured = false;
  return *this;
}

Value TBrowse::InsColumn(int n, const Value& oCol) {
  Routine r("TBROWSE:INSCOLUMN");
  if (n <= 0) return oCol;
  Moved();
  ColumnLayout info = MakeGivenRecord(oCol);
  if (n > nColumns()) {
    aColsInfo.push_back(std::move(info));
  } else {
    // The new column takes position n and the old column n moves right.
    aColsInfo.insert(aColsInfo.begin() + (n - 1), std::move(info));
  }
  if (!lNeverDisplayed) Configure(ConfigureMode::kColumnList);
  lConfigured = false;
  return oCol;
}

Value TBrowse::SetColumn(int n, const Value& oCol) {
  Routine r("TBROWSE:SETCOLUMN");
  if (n < 1 || n > nColumns()) return Value();
  Moved();
  Value old = Info(n).oColumn;
  Info(n) = MakeGivenRecord(oCol);
  if (!lNeverDisplayed) Configure(ConfigureMode::kColumnList);
  lConfigured = false;
  return old;
}

Value TBrowse::GetColumn(int n) const {
  Routine r("TBROWSE:GETCOLUMN");
  return n >= 1 && n <= nColumns() ? Info(n).oColumn : Value();
}

std::optional<int> TBrowse::ColWidth(int n) const {
  Routine r("TBROWSE:COLWIDTH");
  if (n < 1 || n > nColumns()) return std::nullopt;
  return Info(n).nColWidth;
}

Value TBrowse::DelColumn(int n) {
  Routine r("TBROWSE:DELCOLUMN");
  if (n < 1 || n > nColumns()) {
    RaiseArrayAccessError();
    // Reached when the error handler returns; nothing has been changed by then.
    return Value();
  }
  // Set only while 0, so a run of deletions remembers the position held before the first of them.
  if (nPrevDelColPos == 0) nPrevDelColPos = nColPos;
  Moved();
  Value removed = Info(n).oColumn;
  // Worked out in the old numbering, so it must precede the erase. With five columns, 3 to 5
  // visible and the current one 5, deleting column 2 leaves rightVisible 4 and nColPos 4.
  if (nColPos == nColumns() || n == nColumns() || n == nColPos || rightVisible == nColumns()) {
    if (leftVisible == rightVisible && leftVisible > 1) --leftVisible;
    --rightVisible;
    if (nColPos == nColumns()) --nColPos;
  }
  aColsInfo.erase(aColsInfo.begin() + (n - 1));
  // Freezing is dropped altogether, not reduced: three frozen columns with two left gives 0.
  if (nColumns() < nFrozenCols) nFrozenCols = 0;
  if (nColumns() == 0) {
    // An emptied browse starts over as one never displayed. Without marks, ColorRect holds its
    // rectangles again and the next full or stale configuration makes a new cache.
    lNeverDisplayed = true;
    aRedraw.clear();
  }
  if (!lNeverDisplayed) Configure(ConfigureMode::kColumnList);
  lConfigured = false;
  return removed;
}

// ---- Colour rectangles and styles ----

TBrowse& TBrowse::ColorRect(const std::array<int, 4>& area, const Value& colours) {
  Routine r("TBROWSE:COLORRECT");
  // With 20 rows and 4 columns, {0, 2, 99, 9} becomes rows 1 to 20, columns 2 to 4. An area wholly
  // outside ends up with crossed edges and is dropped below.
  ColourRect clipped{std::max(area[0], 1), std::max(area[1], 1), std::min(area[2], rowCount),
                     std::min(area[3], nColumns()), colours};
  if (clipped.top > clipped.bottom || clipped.left > clipped.right) return *this;
  if (aRedraw.empty()) {
    aRect.push_back(std::move(clipped));  // handed to the cache by the first configuration
    return *this;
  }
  oDataCache->SetColorRect(clipped);
  for (int row = clipped.top; row <= clipped.bottom; ++row) MarkRow(row);
  stable = false;
  lRectPainting = true;
  ForceStable();
  return *this;
}

bool TBrowse::SetStyle(const Value& n, const Value& l) {
  Routine r("TBROWSE:SETSTYLE");
  // The answer tells only whether the arguments are of the right kind; a false l also gives true.
  return n.IsNumber() && n.Int() >= 1 && l.IsLogical();
}

}  // namespace clientes

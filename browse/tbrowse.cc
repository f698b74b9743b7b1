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

// Gives nullptr for a non-object and for an object of another class. The pointer owns nothing;
// ColumnLayout keeps the value beside it, which holds the column alive.
TBColumn* AsColumn(const Value& v) {
  return v.IsObject() ? dynamic_cast<TBColumn*>(v.Obj().get()) : nullptr;
}

// Four colour pair numbers from a list, missing or non-numeric entries being 1, 2, 1, 1.
std::array<int, 4> ColourIndexes(const Value& list) {
  // Entries are replaced one by one, so a gap keeps its default: {5, "x", 3} gives {5, 2, 3, 1}.
  // Entries past the fourth are ignored.
  std::array<int, 4> idx{1, 2, 1, 1};
  if (!list.IsArray()) return idx;
  const Array& a = *list.Arr();
  for (size_t k = 0; k < idx.size() && k < a.size(); ++k) {
    if (a[k].IsNumber()) idx[k] = static_cast<int>(a[k].Int());
  }
  return idx;
}

}  // namespace

// The edges come first because the row count and visible width derive from them: rows 0 to 24 give
// 25 rows. No heading, footing or separator is known yet, so nothing is subtracted. cColorSpec
// must be set before ReadColourPairs reads it.
TBrowse::TBrowse(std::optional<int> top, std::optional<int> left, std::optional<int> bottom,
                 std::optional<int> right) {
  Routine r("TBROWSE:NEW");
  nwTop = top.value_or(0);
  nwLeft = left.value_or(0);
  nwBottom = bottom.value_or(MaxRow());
  nwRight = right.value_or(MaxCol());
  rowCount = nwBottom - nwTop + 1;
  nRowData = nwTop;
  nVisWidth = nwRight - nwLeft + 1;
  cColorSpec = SetColor();
  ReadColourPairs();
  rect = {nwTop, nwLeft, nwBottom, nwRight};
  oDataCache = std::make_unique<TDataCache>(*this);
}

TBrowse::~TBrowse() = default;

std::shared_ptr<TBrowse> TBrowseNew(std::optional<int> top, std::optional<int> left,
                                    std::optional<int> bottom, std::optional<int> right) {
  Routine r("TBROWSENEW");
  return std::make_shared<TBrowse>(top, left, bottom, right);
}

// Rebuilds the texts that PairText hands out, so it has to run after each change of cColorSpec.
// Color2Array supplies just the number of pairs; the texts are picked by a position counted from
// 0, which puts pair 1 at index 0.
void TBrowse::ReadColourPairs() {
  colorSpecValue_ = Value::String(cColorSpec);
  pairTexts_.clear();
  const size_t pairs = Color2Array(colorSpecValue_, cColorSpec).size();
  for (size_t k = 0; k < pairs; ++k) {
    pairTexts_.push_back(ColourPairPick(cColorSpec, static_cast<int>(k)));
  }
}

// Returns a reference, so a pair number of 0 or beyond the list needs a static empty string that
// outlives the call.
const std::string& TBrowse::PairText(int k) const noexcept {
  static const std::string kNone;
  return k >= 1 && static_cast<size_t>(k) <= pairTexts_.size()
             ? pairTexts_[static_cast<size_t>(k - 1)]
             : kNone;
}

const std::string& TBrowse::StdColour() const noexcept {
  static const std::string kNone;
  return aColorSpec.empty() ? kNone : aColorSpec.front();
}

// A separator row counts once, whether the browse, a column or both ask for it. With window rows 2
// to 20, a two-line heading, a one-line footing and a heading separator, 19 - 2 - 1 - 1 leaves 15
// data rows. The result is not limited to positive values.
int TBrowse::RowCountFormula() const noexcept {
  return (nwBottom - nwTop + 1) - (lHeaders ? nHeaderHeight : 0) - (lFooters ? nFooterHeight : 0) -
         ((lHeadSep || lColHeadSep) ? 1 : 0) - ((lFootSep || lColFootSep) ? 1 : 0);
}

void TBrowse::MarkAll() noexcept { std::fill(aRedraw.begin(), aRedraw.end(), 1); }

// Rows outside aRedraw are ignored, so a call before the flags exist does nothing.
void TBrowse::MarkRow(int row) noexcept {
  if (row >= 1 && static_cast<size_t>(row) <= aRedraw.size())
    aRedraw[static_cast<size_t>(row - 1)] = 1;
}

// ---- Properties ----

int TBrowse::ColCount() const {
  Routine r("TBROWSE:COLCOUNT");
  return nColumns;
}

int TBrowse::colPos() const {
  Routine r("TBROWSE:COLPOS");
  return nColPos;
}

int TBrowse::rowPos() const {
  Routine r("TBROWSE:ROWPOS");
  return nRowPos;
}

// Records a movement instead of changing nRowPos: going from row 3 to row 7 sets nRecsToSkip to 4.
// The result is the requested row, which rowPos() does not report until the movement is carried
// out.
int TBrowse::SetRowPos(const Value& n) {
  Routine r("TBROWSE:_ROWPOS");
  if (!n.IsNumber() || n.Int() < 1 || n.Int() > rowCount) return nRowPos;
  const int row = static_cast<int>(n.Int());
  Moved();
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
  return cColorSpec;
}

// The pair list and the pair texts both derive from the specification and are rebuilt together, so
// that they describe the same colours. A refused value returns before the configuration is marked
// stale.
const std::string& TBrowse::SetColorSpec(const Value& c) {
  Routine r("TBROWSE:_COLORSPEC");
  if (!c.IsString() || IsEmpty(c)) return cColorSpec;
  lConfigured = false;
  aColorSpec = Color2Array(c, c.Str());
  cColorSpec = c.Str();
  ReadColourPairs();
  return cColorSpec;
}

const Value& TBrowse::colSep() const {
  Routine r("TBROWSE:COLSEP");
  return cColSep;
}

// Takes a value of any kind without checking it and returns it as given.
Value TBrowse::SetColSep(const Value& c) {
  Routine r("TBROWSE:_COLSEP");
  lConfigured = false;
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
  // The flag follows the text that is kept, not the argument: after a separator has been set,
  // passing "" still gives true and the row stays.
  if (IsNonEmptyText(c)) cHeadSep = c.Str();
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

// Returns the number of frozen columns in force after SetFrozenCols, which need not be n.
int TBrowse::SetFreeze(int n) {
  Routine r("TBROWSE:_FREEZE");
  SetFrozenCols(n, true);
  lConfigured = false;
  return nFrozenCols;
}

const std::string& TBrowse::border() const {
  Routine r("TBROWSE:BORDER");
  return cBorder;
}

TBrowse& TBrowse::SetBorder(const Value& c) {
  Routine r("TBROWSE:SETBORDER");
  if (!c.IsString() || (!c.Str().empty() && CharacterCount(c.Str()) != 8)) return *this;
  // The nw edges describe the area inside the frame. A first border moves them in by one, so 0, 0,
  // 24, 79 becomes 1, 1, 23, 78; removing it moves them back out, and exchanging one frame for
  // another leaves them alone. The outer edges that nTop() and its siblings report thus stay the
  // same. This must be worked out before cBorder is overwritten.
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

// n is the outer edge, but the inner row is stored and returned: with a border, 5 gives 6 while
// nTop() reads 5. rowCount is updated here because SetRowPos checks against it before the next
// configuration.
int TBrowse::SetTop(int n) {
  Routine r("TBROWSE:_NTOP");
  Moved(false);  // the highlight may lie outside the new window
  nwTop = n + Border();
  lConfigured = false;
  rowCount = RowCountFormula();
  return nwTop;
}

int TBrowse::nLeft() const {
  Routine r("TBROWSE:NLEFT");
  return nwLeft - Border();
}

int TBrowse::SetLeft(int n) {
  Routine r("TBROWSE:_NLEFT");
  Moved(false);  // the highlight may lie outside the new window
  nwLeft = n + Border();
  lConfigured = false;
  nVisWidth = nwRight - nwLeft + 1;
  return nwLeft;
}

int TBrowse::nBottom() const {
  Routine r("TBROWSE:NBOTTOM");
  return nwBottom + Border();
}

// The bottom edge lies on the other side of the frame, so the border is subtracted: 20 is stored
// as 19 when there is one.
int TBrowse::SetBottom(int n) {
  Routine r("TBROWSE:_NBOTTOM");
  Moved(false);  // the highlight may lie outside the new window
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
  Moved(false);  // the highlight may lie outside the new window
  nwRight = n - Border();
  lConfigured = false;
  nVisWidth = nwRight - nwLeft + 1;
  return nwRight;
}

// ---- Column list ----

ColumnLayout TBrowse::MakeAddedRecord(const Value& oCol) const {
  // Evaluates no callback; the kind stays 0 and the width 0 until the record is refreshed. An
  // object that is not a TBColumn is kept too, with a null column pointer.
  ColumnLayout info;
  info.oColumn = oCol;
  info.column = AsColumn(oCol);
  return info;
}

// Evaluates the column's block once, on the record the data source is on, to learn the kind of its
// values. Without a column or a callback the record keeps its defaults. The kind is filled in
// before the record is passed to SetColumnWidth.
ColumnLayout TBrowse::MakeGivenRecord(const Value& oCol) {
  ColumnLayout info = MakeAddedRecord(oCol);
  if (!info.column || !info.column->Block().IsCallback()) return info;
  info.cType = Eval(info.column->Block()).Type();
  info.nColWidth = SetColumnWidth(info);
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
  nColumns = static_cast<int>(aColsInfo.size());
  // Deleting the last remaining column can leave nColPos and leftVisible out of step with a new
  // list, so the first column added starts both at 1.
  if (nColumns == 1) {
    leftVisible = 1;
    nColPos = 1;
  }
  if (!lNeverDisplayed || nColumns == 1) Configure(1);
  // Cleared after Configure, so the flag ends up false whatever that call does with it.
  lConfigured = false;
  return *this;
}

Value TBrowse::InsColumn(int n, const Value& oCol) {
  Routine r("TBROWSE:INSCOLUMN");
  if (n <= 0) return oCol;
  Moved();
  ColumnLayout info = MakeGivenRecord(oCol);
  // The new column goes in front of the present column n; with three columns, 2 makes it the
  // second and 9 appends it as the fourth.
  if (n > nColumns) {
    aColsInfo.push_back(std::move(info));
  } else {
    aColsInfo.insert(aColsInfo.begin() + (n - 1), std::move(info));
  }
  nColumns = static_cast<int>(aColsInfo.size());
  if (!lNeverDisplayed) Configure(1);
  lConfigured = false;
  return oCol;
}

Value TBrowse::SetColumn(int n, const Value& oCol) {
  Routine r("TBROWSE:SETCOLUMN");
  if (n < 1 || n > nColumns) return Value();
  Moved();
  // Copied out before the record is overwritten, because it is the result.
  Value old = Info(n).oColumn;
  Info(n) = MakeGivenRecord(oCol);
  if (!lNeverDisplayed) Configure(1);
  lConfigured = false;
  return old;
}

Value TBrowse::GetColumn(int n) const {
  Routine r("TBROWSE:GETCOLUMN");
  return n >= 1 && n <= nColumns ? Info(n).oColumn : Value();
}

std::optional<int> TBrowse::ColWidth(int n) const {
  Routine r("TBROWSE:COLWIDTH");
  if (n < 1 || n > nColumns) return std::nullopt;
  return Info(n).nColWidth;
}

Value TBrowse::DelColumn(int n) {
  Routine r("TBROWSE:DELCOLUMN");
  if (n < 1 || n > nColumns) {
    RaiseArrayAccessError();
    return Value();
  }
  // Set only while it is 0, so a run of deletions keeps the position from before the first one.
  if (nPrevDelColPos == 0) nPrevDelColPos = nColPos;
  Moved();
  Value removed = Info(n).oColumn;
  // Compares with the count before the erase. With five columns all visible and the cursor on the
  // fifth, deleting column 2 makes both rightVisible and nColPos 4. When a single column past the
  // first is visible, leftVisible moves along so that it does not pass rightVisible.
  if (nColPos == nColumns || n == nColumns || n == nColPos || rightVisible == nColumns) {
    if (leftVisible == rightVisible && leftVisible > 1) --leftVisible;
    --rightVisible;
    if (nColPos == nColumns) --nColPos;
  }
  aColsInfo.erase(aColsInfo.begin() + (n - 1));
  nColumns = static_cast<int>(aColsInfo.size());
  // Freezing is dropped altogether, not reduced: with three columns all frozen, deleting one
  // leaves none frozen.
  if (nColumns < nFrozenCols) nFrozenCols = 0;
  // An emptied browse counts as never displayed again, which skips the Configure call below. With
  // aRedraw empty, ColorRect goes back to queueing its areas.
  if (nColumns == 0) {
    lNeverDisplayed = true;
    aRedraw.clear();
  }
  if (!lNeverDisplayed) Configure(1);
  lConfigured = false;
  return removed;
}

// ---- Colour rectangles and styles ----

TBrowse& TBrowse::ColorRect(const std::array<int, 4>& area, const Value& colours) {
  Routine r("TBROWSE:COLORRECT");
  // Clips to existing cells: with 10 rows and 4 columns, {0, 2, 99, 9} becomes {1, 2, 10, 4}. An
  // area wholly outside comes out with its edges crossed and is ignored.
  ColourRect clipped{std::max(area[0], 1), std::max(area[1], 1), std::min(area[2], rowCount),
                     std::min(area[3], nColumns), colours};
  if (clipped.top > clipped.bottom || clipped.left > clipped.right) return *this;
  if (aRedraw.empty()) {
    aRect.push_back(std::move(clipped));  // handed to the cache by the first configuration
    return *this;
  }
  // The cache must know the colours before ForceStable repaints the marked rows, and stable is
  // cleared first so that there is work to carry out.
  oDataCache->SetColorRect(clipped);
  for (int row = clipped.top; row <= clipped.bottom; ++row) MarkRow(row);
  stable = false;
  lRectPainting = true;
  ForceStable();
  return *this;
}

bool TBrowse::SetStyle(const Value& n, const Value& l) {
  Routine r("TBROWSE:SETSTYLE");
  if (!n.IsNumber() || n.Int() < 1 || !l.IsLogical()) return false;
  const size_t index = static_cast<size_t>(n.Int() - 1);
  // A style past the end extends the list, with false in between: with the initial six flags,
  // setting 9 makes nine and leaves 7 and 8 false.
  if (index >= aStyle.size()) aStyle.resize(index + 1, false);
  aStyle[index] = l.Bool();
  return true;
}

}  // namespace clientes

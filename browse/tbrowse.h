// TBrowse: a text-mode table view over a data source it never sees directly.
//
// The owner gives it a window on the console, three positioning callbacks (goTopBlock and
// goBottomBlock take no argument; skipBlock takes a signed count n and answers the records
// actually moved) and a list of columns (TBColumn), each of whose callbacks yields the value
// of its column for the record the data source is on. The browse lays the columns out,
// keeps the rows on screen in a row cache (TDataCache) and paints the window incrementally:
// navigation only records a movement; ForceStable (all at once) or Stabilize (one row per
// call) carries it out, fetching through the callbacks only the rows on screen that are not
// cached, and ends by highlighting the current cell.
//
// The data may change under the browse. When going back finds fewer records than the rows
// on screen show, the record reached is taken as the first one: the rows move up to it and
// the current record stays current. A layout changed on a displayed browse (separators,
// border, window edges, the column list) keeps the current record on its row, or on the
// last row when the window lost that row.
//
// Rows, columns and list positions count from 1; screen rows and columns from 0. Methods
// that change state return the browse. Every method runs as a routine of the trace
// ("TBROWSE:FORCESTABLE"), so an error raised inside a callback is reported with the
// routines that led to it. Callback errors are not caught; they reach the error handler.
// The browse raises "Width limit exceeded" / "High limit exceeded" (TBROWSE 31) when the
// layout does not fit, and "Bound error: array access" for DelColumn out of range.
//
// The browse answers its methods and properties by name as well (Send(browse, "DOWN"),
// "_COLPOS" for an assignment); the public data members answer their names and assignment
// forms too, a value of the wrong kind being ignored.
//
// All painting of one stabilisation happens inside one display batch, with the cursor
// hidden and its shape restored afterwards. A browse needs an installed console.
#ifndef CLIENTES_BROWSE_TBROWSE_H_
#define CLIENTES_BROWSE_TBROWSE_H_

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browse/tbcolumn.h"
#include "browse/tdata_cache.h"
#include "core/object.h"
#include "core/value.h"

namespace clientes {

// The browse's own view of one column, refreshed by Configure.
struct ColumnLayout {
  Value oColumn;               // the column object
  TBColumn* column = nullptr;  // oColumn when it is a TBColumn, else nullptr
  char cType = 0;              // kind letter seen at the last refresh; 0 until then
  int nColWidth = 0;
  std::string cHeadingText;  // lines separated by ";" (see linesAtSemicolons)
  std::string cFootingText;
  Value cPict = Value::String("");  // "" or a picture; "@D" for a date column without one
  int nDataWidth = 0;
  std::string cSep;  // drawn to the left of this column
  int nSepWidth = 0;
  std::array<int, 4> aColorIdx{1, 2, 1, 1};  // pairs for cell, highlight, heading, footing
  bool lFixedWidth = false;                  // width cut by the frozen-column rule
  bool lShown = true;                        // nColWidth > 0
  int nScreenCol = 0;
};

class TBrowse : public Object {
 public:
  // Window rows nTop..nBottom, columns nLeft..nRight; missing values are 0, 0, MaxRow(),
  // MaxCol(). Paints nothing and calls no callback.
  TBrowse(std::optional<int> nTop = {}, std::optional<int> nLeft = {},
          std::optional<int> nBottom = {}, std::optional<int> nRight = {});
  ~TBrowse() override;

  std::string ClassName() const override { return "TBROWSE"; }

  // Public data members: plain values, reading or writing them does nothing else.
  bool autoLite = true;
  Value cargo;
  Value goTopBlock;
  Value goBottomBlock;
  Value skipBlock;
  int leftVisible = 1;
  int rightVisible = 1;
  int rowCount = 0;
  bool stable = false;
  int nRow = 0;
  int nCol = 0;
  std::vector<int> aColumnsSep;
  Value aKeys;
  int mColpos = 0;
  int mrowPos = 0;
  std::string message;
  // When true, the visible columns start at the window's left edge and the spare width lies
  // after them, rather than the block of columns being centred. False after New.
  bool alignLeft = false;
  // When true, as after New, a heading or footing is lines separated by ";"; when false it
  // is one line, whatever characters it holds.
  bool linesAtSemicolons = true;

  // Properties. Each Set form is the assignment ("_colPos") and returns its stated result.
  int ColCount() const;
  int colPos() const;
  int SetColPos(const Value& n);  // moves to column n and stabilises; the new position
  int rowPos() const;
  int SetRowPos(const Value& n);  // n, or rowPos when n is outside 1..rowCount
  bool HitTop() const;
  bool SetHitTop(bool l);
  bool HitBottom() const;
  bool SetHitBottom(bool l);
  const std::string& colorSpec() const;
  const std::string& SetColorSpec(const Value& c);  // an empty c changes nothing
  const Value& colSep() const;
  Value SetColSep(const Value& c);
  const std::string& headSep() const;
  bool SetHeadSep(const Value& c);  // "" keeps the old text; gives whether a row is drawn
  const std::string& footSep() const;
  bool SetFootSep(const Value& c);
  int freeze() const;
  int SetFreeze(int n);
  const std::string& border() const;
  // "" or 8 frame characters (clockwise from the top left); anything else is ignored.
  TBrowse& SetBorder(const Value& c);
  int nTop() const;
  int SetTop(int n);
  int nLeft() const;
  int SetLeft(int n);
  int nBottom() const;
  int SetBottom(int n);
  int nRight() const;
  int SetRight(int n);

  // The column list. Adding a column to a browse never displayed calls no callback.
  TBrowse& AddColumn(const Value& oCol);
  TBrowse& AddColumn(const std::shared_ptr<TBColumn>& oCol);
  Value InsColumn(int n, const Value& oCol);  // n > ColCount appends; returns oCol
  Value SetColumn(int n, const Value& oCol);  // the column replaced, nil out of range
  Value GetColumn(int n) const;               // nil out of range
  std::optional<int> ColWidth(int n) const;   // none out of range
  Value DelColumn(int n);                     // the column removed; raises out of range

  // Colours the data cells of rows rect[0]..rect[2], columns rect[1]..rect[3] (clipped)
  // with the pair numbers {normal, highlighted}; repaints them at once when configured.
  TBrowse& ColorRect(const std::array<int, 4>& rect, const Value& colours);
  // aStyle[n] := l for a number n > 0 and a logical l; false for other arguments.
  bool SetStyle(const Value& n, const Value& l);

  // Layout.
  TBrowse& Configure(int nMode = 0);
  int SetColumnWidth(const ColumnLayout& info);
  int SetFrozenCols(int n, bool lRearrange = false);
  int LeftDetermine() const;
  void HowManyCol();

  // Stabilisation.
  TBrowse& ForceStable();
  bool Stabilize();

  // Navigation and refresh.
  TBrowse& Moved(bool lClearHits = true, bool lForceHitsFalse = false);
  TBrowse& Down();
  TBrowse& Up();
  TBrowse& PageDown();
  TBrowse& PageUp();
  TBrowse& GoTop();
  TBrowse& GoBottom();
  TBrowse& Right();
  TBrowse& Left();
  TBrowse& Home();
  TBrowse& End();
  TBrowse& PanLeft();
  TBrowse& PanRight();
  TBrowse& PanHome();
  TBrowse& PanEnd();
  TBrowse& RefreshCurrent();
  TBrowse& RefreshAll();
  TBrowse& Invalidate();

  // Painting of the current cell.
  TBrowse& Hilite();
  TBrowse& DeHilite();
  TBrowse& PosCursor();

 protected:
  const MethodTable* Methods() const override;

  bool PerformStabilization(bool lForce);
  bool CheckRowsToBeRedrawn();
  int EvalSkipBlock(int n);
  void CheckRowPos();

  void RepaintFrame();
  void PaintSeparatorRow(int row, bool heading);
  bool DrawARow(int nRow);
  TBrowse& RedrawHeaders(int nWidth);
  TBrowse& WriteMLineText(std::string_view text, int width, bool heading, std::string_view colour);
  std::optional<int> DispCell(int r, int i, const Value& v, int n);

  // Internal state.
  int nwTop, nwLeft, nwBottom, nwRight;
  std::string cColorSpec;
  std::vector<std::string> aColorSpec;
  Value cColSep = Value::String(" ");
  std::string cHeadSep, cFootSep;
  std::string cBorder;
  bool lHeadSep = false, lFootSep = false;
  bool lColHeadSep = false, lColFootSep = false;
  bool lHeaders = false, lFooters = false;
  int nHeaderHeight = 0, nFooterHeight = 0;
  int nRowData;
  int nVisWidth;
  int nColumns = 0;
  std::vector<ColumnLayout> aColsInfo;
  int nColPos = 1, nRowPos = 1;
  int nNewRowPos = 1;
  int nRecsToSkip = 0;
  bool lHitTop = false, lHitBottom = false;
  bool lForceHitsFalse = false;
  std::vector<char> aRedraw;
  bool lRedrawFrame = true;
  bool lPaintBottomUp = false;
  bool lConfigured = false;
  bool lNeverDisplayed = true;
  int nColsWidth = 0;
  std::string cSpacePre, cSpaceLast;
  int nFrozenCols = 0, nFrozenWidth = 0;
  int nPrevDelColPos = 0;
  bool lRectPainting = false;
  std::vector<ColourRect> aRect;
  std::array<int, 4> rect;
  std::vector<bool> aStyle = std::vector<bool>(6, false);
  int DataSource = 0;
  std::unique_ptr<TDataCache> oDataCache;

 private:
  friend class TDataCache;

  int Border() const noexcept { return cBorder.empty() ? 0 : 1; }
  int RowCountFormula() const noexcept;
  ColumnLayout& Info(int i) { return aColsInfo[static_cast<size_t>(i - 1)]; }
  const ColumnLayout& Info(int i) const { return aColsInfo[static_cast<size_t>(i - 1)]; }
  ColumnLayout MakeAddedRecord(const Value& oCol) const;
  ColumnLayout MakeGivenRecord(const Value& oCol);
  void RefreshRecord(ColumnLayout& info);
  void ScrollLeftUntilLeftVisibleChanges();
  // Brings the data source back to the current record; when it stops short, the record it
  // reached becomes the current one.
  void ReturnToCurrentRow();
  // Follows the row cache when it dropped rows above its current row: the current record
  // moves up as many rows and every row is painted again. False when nothing was dropped.
  bool AdoptDroppedRows();
  void MarkAll() noexcept;
  void MarkRow(int row) noexcept;
  // The text of colour pair k (1-based) of cColorSpec; "" when there is none.
  const std::string& PairText(int k) const noexcept;
  const std::string& StdColour() const noexcept;
  void ReadColourPairs();
  void CollectScreenOrder();
  void RecomputeWidths(ColumnLayout& info);
  // Paints the current cell with colour index n (1 normal, 2 highlighted); the column the
  // cursor is left at, or none when there is no current cell.
  std::optional<int> PaintCurrentCell(int n);
  // Paints data row nRow from the cache (present) or blank.
  void PaintRow(int nRow, bool present);

  std::vector<std::string> pairTexts_;  // pair texts of cColorSpec, by pair number - 1
  Value colorSpecValue_;                // cColorSpec as a value, for colour validation
  std::vector<int> screenOrder_;        // visible columns in screen order (frozen first)
  std::string lastHeadSepText_;         // the heading separator text last painted
};

// Makes a browse with New's arguments.
std::shared_ptr<TBrowse> TBrowseNew(std::optional<int> nTop = {}, std::optional<int> nLeft = {},
                                    std::optional<int> nBottom = {},
                                    std::optional<int> nRight = {});

}  // namespace clientes

#endif  // CLIENTES_BROWSE_TBROWSE_H_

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

namespace testing {
class BrowseInternals;
}  // namespace testing

class TBrowse : public Object, private RowSource {
 public:
  // What Configure recomputes; the CONFIGURE message takes the number in brackets.
  enum class ConfigureMode {
    kFull,          // everything; a displayed browse refreshes its column records (0)
    kColumnList,    // after a column list change: column records and row count only (1)
    kStale,         // a stale layout before painting; calls no column callback (2)
    kFirstDisplay,  // kFull with every column record refreshed, displayed or not (3)
  };
  // What a movement does to the hit flags.
  enum class HitFlags {
    kClear,             // cleared
    kKeep,              // left as they are
    kClearAndSuppress,  // cleared, and not set by the next stabilisation (GoTop, GoBottom)
  };
  // Whether SetFrozenCols moves the scrollable columns to keep the current one on screen.
  enum class ColumnWindow { kLeave, kShowCurrent };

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
  // The data area after configuration, for hit testing: {top row, left column, bottom
  // row, right column} on screen.
  std::array<int, 4> rect() const noexcept;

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
  // True for a number n > 0 and a logical l, false for other arguments. The browse has no
  // styles of its own, so the switch is answered and not kept.
  bool SetStyle(const Value& n, const Value& l);

  // Layout.
  TBrowse& Configure(ConfigureMode nMode = ConfigureMode::kFull);
  // The width of a column (0 for nullptr): its own Width, else the widest of its heading,
  // footing and the value its callback returns now; at most the window's width.
  int SetColumnWidth(const TBColumn* oCol) const;
  int SetFrozenCols(int n, ColumnWindow window = ColumnWindow::kLeave);
  int LeftDetermine() const;
  void HowManyCol();

  // Stabilisation.
  TBrowse& ForceStable();
  bool Stabilize();

  // Navigation and refresh.
  TBrowse& Moved(HitFlags hits = HitFlags::kClear);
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

 private:
  friend class testing::BrowseInternals;  // the tests' reader of this state

  // The browse's own view of one column, refreshed by Configure.
  struct ColumnLayout {
    Value oColumn;               // the column object
    TBColumn* column = nullptr;  // oColumn when it is a TBColumn, else nullptr
    char cType = 0;              // kind letter seen at the last refresh; 0 until then
    int nColWidth = 0;
    std::string cHeadingText;  // lines separated by ";"
    std::string cFootingText;
    Value cPict = Value::String("");  // "" or a picture; "@D" for a date column without one
    int nDataWidth = 0;
    std::string cSep;  // drawn to the left of this column
    int nSepWidth = 0;
    std::array<int, 4> aColorIdx{1, 2, 1, 1};  // pairs for cell, highlight, heading, footing
    bool lFixedWidth = false;                  // width cut by the frozen-column rule
    int nScreenCol = 0;

    bool lShown() const noexcept { return nColWidth > 0; }
  };
  enum class Pace { kAllRows, kOneRow };  // what one stabilisation call paints
  enum class Band { kHeading, kFooting };
  enum class RowContent { kCached, kBlank };  // a row of the data, or one past its end

  const MethodTable* Methods() const override;

  // A cache of rowCount rows over this browse, the data source on the record of nCurRow.
  std::unique_ptr<TDataCache> NewCache(int nCurRow);
  // The row cache's reach into the browse.
  int SkipRecords(int n) override;
  void GoTopRecord() override;
  void GoBottomRecord() override;
  void ReadCells(std::vector<TDataCell>& cells) override;

  // Stabilisation.
  bool PerformStabilization(Pace pace);
  bool CheckRowsToBeRedrawn();
  // The data rows on screen and their marks follow what the cache did to its rows for a
  // movement of 'moved' records past an edge.
  void ScrollDataRows(int moved, RowsMove rows);
  int EvalSkipBlock(int n);
  void CheckRowPos();
  // Brings the data source back to the current record; when it stops short, the record it
  // reached becomes the current one.
  void ReturnToCurrentRow();
  // Follows the row cache when it dropped rows above its current row: the current record
  // moves up as many rows and every row is painted again. False when nothing was dropped.
  bool AdoptDroppedRows();

  // Layout.
  int nColumns() const noexcept { return static_cast<int>(aColsInfo.size()); }
  ColumnLayout& Info(int i) { return aColsInfo[static_cast<size_t>(i - 1)]; }
  const ColumnLayout& Info(int i) const { return aColsInfo[static_cast<size_t>(i - 1)]; }
  ColumnLayout MakeAddedRecord(const Value& oCol) const;
  ColumnLayout MakeGivenRecord(const Value& oCol);
  void RefreshRecord(ColumnLayout& info);
  void RecomputeWidths(ColumnLayout& info);
  void ScrollLeftUntilLeftVisibleChanges();
  int Border() const noexcept { return cBorder.empty() ? 0 : 1; }
  int RowCountFormula() const noexcept;
  void MarkAll() noexcept;
  void MarkRow(int row) noexcept;

  // Colours.
  void UseColorSpec(const std::string& text);
  // The text of colour pair k (1-based) of cColorSpec; "" when there is none.
  std::string_view PairText(int k) const noexcept;
  std::string_view StdColour() const noexcept;

  // Painting.
  void RepaintFrame();
  TBrowse& RedrawHeaders(int nWidth);
  void PaintSeparatorRow(int row, Band band);
  TBrowse& WriteMLineText(std::string_view text, int width, Band band, std::string_view colour);
  void CollectScreenOrder();
  bool DrawARow(int nRow);
  void PaintRow(int nRow, RowContent content);
  std::optional<int> DispCell(int r, int i, const Value& v, int n);
  // Paints the current cell with colour index n (1 normal, 2 highlighted); the column the
  // cursor is left at, or none when there is no current cell.
  std::optional<int> PaintCurrentCell(int n);

  // Window: the inner rectangle (the outer one less the border).
  int nwTop, nwLeft, nwBottom, nwRight;
  int nVisWidth;
  // Colours: the colour text and its pairs cut at commas, both set by UseColorSpec.
  Value cColorSpec;
  std::vector<std::string> aColorSpec;
  // Separators and frame.
  Value cColSep = Value::String(" ");
  std::string cHeadSep, cFootSep;
  std::string cBorder;
  // Bands and rows: what Configure worked out.
  bool lHeadSep = false, lFootSep = false;
  bool lColHeadSep = false, lColFootSep = false;
  bool lHeaders = false, lFooters = false;
  int nHeaderHeight = 0, nFooterHeight = 0;
  int nRowData;
  bool lConfigured = false;
  bool lNeverDisplayed = true;
  // Columns: their records, the visible ones and the frozen ones.
  std::vector<ColumnLayout> aColsInfo;
  int nColsWidth = 0;
  std::string cSpacePre, cSpaceLast;
  int nFrozenCols = 0, nFrozenWidth = 0;
  std::vector<int> screenOrder_;  // visible columns in screen order (frozen first)
  // The current cell and the movement still to be carried out.
  int nColPos = 1, nRowPos = 1;
  int nNewRowPos = 1;
  int nRecsToSkip = 0;
  int nPrevDelColPos = 0;
  bool lHitTop = false, lHitBottom = false;
  bool lForceHitsFalse = false;
  // Painting still to do.
  std::vector<char> aRedraw;
  bool lRedrawFrame = true;
  bool lPaintBottomUp = false;
  bool lRectPainting = false;
  std::string lastHeadSepText_;  // the heading separator text last painted
  // Rows: the cache, and the colour rectangles given before it could take them.
  std::vector<ColourRect> aRect;
  std::unique_ptr<TDataCache> oDataCache;
};

// Makes a browse with New's arguments.
std::shared_ptr<TBrowse> TBrowseNew(std::optional<int> nTop = {}, std::optional<int> nLeft = {},
                                    std::optional<int> nBottom = {},
                                    std::optional<int> nRight = {});

}  // namespace clientes

#endif  // CLIENTES_BROWSE_TBROWSE_H_

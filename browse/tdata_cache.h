// TDataCache: the rows a browse has on screen, one cached row per data row, kept in step
// with the data source through the owner's skip, go-top and go-bottom callbacks.
//
// A cached row is empty (not fetched) or holds one TDataCell per column: the value the
// column callback returned with the data source on that row's record, and the colours that
// override the column's for that cell. nCurRow is the cache row of the record the data
// source is on; rows after nLastRow are known to lie past the end of the data.
//
// The cache reaches its data through a RowSource (the browse that owns it), which must
// outlive it. Rows are fetched one at a time, only when their entry is empty. The cache
// alone decides what a movement does to the rows (LastMove): the owner repaints and
// scrolls its screen by that answer, so the two never disagree. A skip of one row past
// either edge shifts the cached rows, so a one-line scroll fetches only the new edge row.
// The callbacks' errors are not caught.
//
// Rows and columns count from 1. Row buffers keep their capacity when emptied, so a stable
// browse fetches rows without allocating beyond the values themselves.
#ifndef CLIENTES_BROWSE_TDATA_CACHE_H_
#define CLIENTES_BROWSE_TDATA_CACHE_H_

#include <optional>
#include <vector>

#include "core/value.h"

namespace clientes {

namespace testing {
class BrowseInternals;
}  // namespace testing

struct TDataCell {
  Value xData;       // what the column callback returned for this record
  Value aColor;      // the colour callback's pair numbers, validated; nil without one
  Value aColorRect;  // pair numbers from a colour rectangle; they win over aColor
};

// A colour rectangle: rows top..bottom, columns left..right, and the pair numbers {normal,
// highlighted} for its cells.
struct ColourRect {
  int top = 0, left = 0, bottom = 0, right = 0;
  Value colours;
};

// What a cache needs from its owner: the data source's positioning callbacks and one read
// of the columns for the record the data source is on.
class RowSource {
 public:
  // Moves the data source n records; the records actually moved (0 for an answer that is
  // not a number).
  virtual int SkipRecords(int n) = 0;
  virtual void GoTopRecord() = 0;
  virtual void GoBottomRecord() = 0;
  // Appends one cell per column, in column order: the value of the column callback and the
  // pair numbers of its colour callback. Column callbacks run in column order.
  virtual void ReadCells(std::vector<TDataCell>& cells) = 0;

 protected:
  ~RowSource() = default;
};

// What a movement of the data source did to the cached rows. Past an edge by less than a
// window the current row stays on its row and the rows move with the screen.
enum class RowsMove {
  kNone,          // the data source stayed on its record
  kWithinWindow,  // the current row moved to another row; the reached row is read again
                  // when the movement stopped short
  kShiftedUp,     // one record past the bottom edge: the rows moved up one, the last empty
  kShiftedDown,   // one record past the top edge: the rows moved down one, the first empty
  kEmptied,       // more records past an edge: every row was emptied
  kRefilled,      // a window or more, or stopped short past an edge: every row was emptied
                  // and the current row is the edge row reached
};

class TDataCache {
 public:
  // A cache of 'rows' empty rows over 'source', with the data source on the record of
  // nCurRow. 'source' must outlive the cache.
  TDataCache(RowSource& source, int rows, int nCurRow = 1);
  TDataCache(const TDataCache&) = delete;
  TDataCache& operator=(const TDataCache&) = delete;

  // Moves the data source n records through the skip callback and keeps the cache in step;
  // n = 0 re-reads the current record into its row. Returns the records moved (0 when the
  // callback answers nil or something that is not a number).
  int dbSkip(int n);
  // What the last dbSkip did to the rows.
  RowsMove LastMove() const noexcept { return lastMove_; }
  // Moves the data source to its first record; the cache's current row becomes 1.
  void dbGoTop();
  // Moves the data source to its last record, then back rows - 1 records so that the last
  // record can show on the bottom row. Returns how many records it moved back (>= 0).
  int dbGoBottom();

  // The value of a cell, fetching its row when needed; nil for a row past the end of the
  // data, for row or column 0, or when the data source does not reach the row.
  const Value& GetCell(int nRow, int nCol);
  // The pair numbers that override the column's colours for a cell: its rectangle colours
  // when not empty, else its colour callback's; nil when there are none or the cell is not
  // cached.
  const Value& GetCellColor(int nRow, int nCol) const;
  // True when the row is cached, i.e. the data source reached its record.
  bool HoldsRow(int nRow) const noexcept;

  // Colours the cells of a rectangle: cached rows at once, the others when fetched. The
  // rectangle is kept and applied again after a full invalidation.
  TDataCache& SetColorRect(const std::optional<ColourRect>& rect);
  // Forgets one row; without a row, marks the whole cache for emptying at the next
  // PerformInvalidation.
  TDataCache& Invalidate();
  TDataCache& Invalidate(int nRow);
  // When marked: empties every row, brings the data source back to row 1's record and
  // re-applies the last colour rectangle.
  TDataCache& PerformInvalidation();

  // For a data source that stopped short going back, or did not move at all: the record it
  // is on is the first one (the data shrank, or the source goes no further), so the rows
  // above the current row hold no record. The cached rows move up until the current row is
  // row 1; the owner takes the count with TakeRowsDropped and moves its rows the same way.
  void DropRowsAboveCurrent();
  // The rows dropped since the last call.
  int TakeRowsDropped() noexcept;
  // The owner moved the data source onto the record of row 1 itself.
  void AtFirstRow() noexcept { nCurRow = 1; }

  int rows() const noexcept { return static_cast<int>(aCache.size()); }
  int CurrentRow() const noexcept { return nCurRow; }
  int LastRow() const noexcept { return nLastRow; }

 private:
  friend class testing::BrowseInternals;  // the tests' reader of this state

  struct Row {
    bool filled = false;
    std::vector<TDataCell> cells;
  };
  // The part of a colour rectangle that falls on a row not fetched yet.
  struct PendingRectRow {
    int row = 0, first = 0, last = 0;
    Value colours;
  };

  void InitCache();
  void FillRow(int nRow);
  void EmptyRow(int nRow) noexcept;
  void EmptyRows() noexcept;

  RowSource& oCachedBrowse;
  std::vector<Row> aCache;
  int nCurRow;
  int nLastRow = 1;
  std::vector<PendingRectRow> aRect;
  std::optional<ColourRect> aRectClone;
  bool lInvalid = false;
  RowsMove lastMove_ = RowsMove::kNone;
  int rowsDropped_ = 0;
};

}  // namespace clientes

#endif  // CLIENTES_BROWSE_TDATA_CACHE_H_

// TDataCache: the rows a browse has on screen, one cached row per data row, kept in step
// with the data source through the browse's skip, go-top and go-bottom callbacks.
//
// A cached row is empty (not fetched) or holds one TDataCell per column: the value the
// column callback returned with the data source on that row's record, and the colours that
// override the column's for that cell. nCurRow is the cache row of the record the data
// source is on; rows after nLastRow are known to lie past the end of the data.
//
// The browse owns its cache and must outlive it. Rows are fetched one at a time, only when
// their entry is empty; a skip of one row past either edge shifts the cached rows, so a
// one-line scroll fetches only the new edge row. The callbacks' errors are not caught.
//
// Rows and columns count from 1. Row buffers keep their capacity when emptied, so a stable
// browse fetches rows without allocating beyond the values themselves.
#ifndef CLIENTES_BROWSE_TDATA_CACHE_H_
#define CLIENTES_BROWSE_TDATA_CACHE_H_

#include <optional>
#include <vector>

#include "core/value.h"

namespace clientes {

class TBrowse;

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

// The part of a colour rectangle that falls on a row not fetched yet.
struct PendingRectRow {
  int row = 0, first = 0, last = 0;
  Value colours;
};

class TDataCache {
 public:
  struct Row {
    bool filled = false;
    std::vector<TDataCell> cells;
  };

  // A cache of browse.rowCount empty rows.
  explicit TDataCache(TBrowse& browse);
  TDataCache(const TDataCache&) = delete;
  TDataCache& operator=(const TDataCache&) = delete;

  // Moves the data source n records through the skip callback and keeps the cache in step;
  // n = 0 re-reads the current record into its row. Returns the records moved (0 when the
  // callback answers nil or something that is not a number).
  int dbSkip(int n);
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

  // Empties every row (the browse does so when its rows move by more than one line).
  void EmptyRows() noexcept;
  // For a data source that stopped short going back, or did not move at all: the record it
  // is on is the first one (the data shrank, or the source goes no further), so the rows
  // above the current row hold no record. The cached rows move up until the current row is
  // row 1; the browse takes the count with TakeRowsDropped and moves its rows the same way.
  void DropRowsAboveCurrent();
  // The rows dropped since the last call.
  int TakeRowsDropped() noexcept;
  int rows() const noexcept { return static_cast<int>(aCache.size()); }

  TBrowse& oCachedBrowse;
  std::vector<Row> aCache;
  int nCurRow = 1;
  int nLastRow = 1;
  std::vector<PendingRectRow> aRect;
  std::optional<ColourRect> aRectClone;
  bool lInvalid = false;

 private:
  int rowsDropped_ = 0;

  void InitCache();
  void FillRow(int nRow);
  void EmptyRow(int nRow) noexcept;
  int CallSkip(int n);
};

}  // namespace clientes

#endif  // CLIENTES_BROWSE_TDATA_CACHE_H_

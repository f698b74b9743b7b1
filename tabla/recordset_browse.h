// The browse both of tabla's screens lay over a record set, through the glue clientes uses
// too (record_browse/recordset_source.h): its positioning blocks move an "adodb.recordset"
// automation object and its columns read the record set's fields.
//
// An empty record set (no records when it was opened) is neither moved nor read: its columns
// give nil. The blocks hold the record set; it lives as long as they do.
#ifndef CLIENTES_TABLA_RECORDSET_BROWSE_H_
#define CLIENTES_TABLA_RECORDSET_BROWSE_H_

#include <cstdint>
#include <memory>
#include <string>

#include "browse/tbrowse.h"
#include "core/value.h"
#include "record_browse/recordset_source.h"

namespace clientes::tabla {

// Where the blocks of a browse over `recordset` find it: nowhere when it is `empty` (read
// once at the start).
RecordsetAt RecordsetOf(const Value& recordset, bool empty);

// A browse from screen row `top` to the row above the last, across the screen, moving
// `recordset` (AttachRecordset); its columns are left-aligned, drawn between line
// separators under a heading separator.
std::shared_ptr<TBrowse> RecordsetBrowse(int top, const Value& recordset, bool empty);
// The same, finding the record set where `recordset` says at every call.
std::shared_ptr<TBrowse> RecordsetBrowse(int top, const RecordsetAt& recordset);

// The data row (from 1) that screen row `row` shows in a browse made by RecordsetBrowse, 0
// for a row that shows none (the heading, its separator, the rows below the window).
int DataRowAt(const TBrowse& browse, int row);

// Makes the record on data row `row` the current one, at once.
void MoveToRow(TBrowse& browse, int row);

// Whether a record set has no records (it is both before its first and after its last).
bool IsEmptyRecordset(const Value& recordset);

// The record set's AbsolutePosition, 0 when it is on no record.
int64_t Position(const Value& recordset);

// A text field of the current record whole, however much longer than a cell it is; "" when
// it is no text.
std::string WholeText(const Value& recordset, int field);

}  // namespace clientes::tabla

#endif  // CLIENTES_TABLA_RECORDSET_BROWSE_H_

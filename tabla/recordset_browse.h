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

// Whether a record set has no records (it is both before its first and after its last).
bool IsEmptyRecordset(const Value& recordset);

// The record set's AbsolutePosition, 0 when it is on no record.
int64_t Position(const Value& recordset);

}  // namespace clientes::tabla

#endif  // CLIENTES_TABLA_RECORDSET_BROWSE_H_

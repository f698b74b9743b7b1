// A record set as a browse's data source: the three positioning callbacks that move an
// "adodb.recordset" automation object, the columns that read its fields, and the browse
// both of tabla's screens lay over one.
//
// The record set is reached only by messages through the automation bridge, as clientes
// reaches its own. An empty record set (no records when it was opened) is neither moved nor
// read: its columns give nil. The callbacks hold the record set; it lives as long as they do.
#ifndef CLIENTES_TABLA_RECORDSET_SOURCE_H_
#define CLIENTES_TABLA_RECORDSET_SOURCE_H_

#include <functional>
#include <memory>
#include <string>

#include "browse/tbrowse.h"
#include "core/value.h"

namespace clientes::tabla {

// Moves `recordset` n records and answers the records moved, with the same sign: a move past
// either end is pulled back onto the last or first record and counts only the records passed.
int64_t RecordsetSkip(const Value& recordset, int64_t n);

// Sets the browse's goTopBlock, goBottomBlock and skipBlock to move `recordset`; `empty`
// (read once at the start) keeps them from moving a record set without records.
void AttachRecordset(TBrowse& browse, const Value& recordset, bool empty);

// A browse from screen row `top` to the row above the last, across the screen, moving
// `recordset` (AttachRecordset); its columns are left-aligned, drawn between line
// separators under a heading separator.
std::shared_ptr<TBrowse> RecordsetBrowse(int top, const Value& recordset, bool empty);

// Moves the browse by `movement`, the row it leaves re-read first.
void Navigate(TBrowse& browse, TBrowse& (TBrowse::*movement)());

// Whether a record set has no records (it is both before its first and after its last).
bool IsEmptyRecordset(const Value& recordset);

// A column headed `heading` whose value is `show` applied to field `field` (0-based) of the
// record set's current record; nil while the record set is empty.
Value FieldColumn(const Value& recordset, int field, const std::string& heading, bool empty,
                  const std::function<Value(const Value&)>& show);

// Field `field` of the current record, or nil for a record set that is empty.
Value FieldValue(const Value& recordset, int field);

// A text field of the current record whole, however much longer than a cell it is; "" when
// it is no text.
std::string WholeText(const Value& recordset, int field);

// `text` cut to `width` characters, a cut one ending in "…" so that the cut shows.
std::string CutWithMark(const std::string& text, int width);

// The record set's AbsolutePosition, 0 when it is on no record.
int64_t Position(const Value& recordset);

bool IsTrue(const Value& v);

}  // namespace clientes::tabla

#endif  // CLIENTES_TABLA_RECORDSET_SOURCE_H_

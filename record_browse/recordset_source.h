// A record set as a browse's data source, as clientes and tabla both lay a browse over one:
// the record set opened, the three positioning blocks that move it, the skip adaptor, and
// the columns that read its fields.
//
// The record set (an "adodb.recordset" automation object) is reached only by messages sent by
// name through the automation bridge, and the browse by messages sent by name too: whatever
// answers them can stand in for either. Every failure goes to the error handler from the send
// that failed.
#ifndef CLIENTES_RECORD_BROWSE_RECORDSET_SOURCE_H_
#define CLIENTES_RECORD_BROWSE_RECORDSET_SOURCE_H_

#include <cstdint>
#include <functional>
#include <string>

#include "core/value.h"

namespace clientes {

// The data source answers EOF and BOF with a logical and AbsolutePosition with a number;
// anything else (a substitute from a handler) counts as false and 0 rather than stopping the
// program here.
bool IsTrue(const Value& v);
int64_t NumberOr0(const Value& v);

// Opens `recordset` on the query `source` over `connection` with a keyset cursor: it assigns
// LockType `lock_type` (1 read-only, 3 optimistic) and CursorType 1, sends ActiveConnection
// with the connection as its one argument (a send, not an assignment), assigns Source and
// sends Open.
void OpenRecordset(const Value& recordset, const Value& connection, const std::string& source,
                   int lock_type);

// The skip adaptor: moves `recordset` n records (negative towards the first, 0 re-reads the
// current one) and answers the number actually moved, with the same sign. It reads
// AbsolutePosition, sends Move with n, MoveLast when EOF is then true, MoveFirst when BOF
// is, and reads AbsolutePosition again: a move past either end is pulled back onto the last
// or first record and counts only the records passed.
int64_t RecordsetSkip(const Value& recordset, const Value& n);

// Field `field` (0-based) of the record set's current record: Fields with the index, then
// Value to the field object that answers.
Value FieldValue(const Value& recordset, int field);

// Where the blocks below find the record set they move and read, asked at every call, so a
// program may keep its record set where it likes (clientes keeps it in ORECORDSET). nullptr
// while there is none to move or read (a record set without records): the positioning
// blocks then move nothing and the columns give nil.
using RecordsetAt = std::function<const Value*()>;

// Gives `browse` its positioning blocks, callbacks made by the routine `routine`: assigns
// goBottomBlock (sends MoveLast), goTopBlock (sends MoveFirst) and skipBlock (one argument
// n, answers RecordsetSkip(n)).
void AttachRecordset(const Value& browse, const char* routine, const RecordsetAt& recordset);

// A column (TBColumn) headed `heading` whose value callback, made by the routine `routine`,
// gives FieldValue(field) of the current record, passed through `show` when there is one.
Value FieldColumn(const char* routine, const std::string& heading, const RecordsetAt& recordset,
                  int field, const std::function<Value(const Value&)>& show = {});

}  // namespace clientes

#endif  // CLIENTES_RECORD_BROWSE_RECORDSET_SOURCE_H_

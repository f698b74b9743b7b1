/*
 * Drives an automation record set and a browse by sending both of them named messages. A record
 * set has to be open, as OpenRecordset leaves it, before the moves and reads can work.
 * AttachRecordset and FieldColumn wrap those in callbacks that run later: the skip block goes
 * through RecordsetSkip and a column through FieldValue. What the callbacks share is the record
 * set's current record, so a column shows whichever record the last move left.
 */
#include "record_browse/recordset_source.h"

#include <span>

#include "browse/tbcolumn.h"
#include "core/object.h"
#include "core/trace.h"

namespace clientes {

bool IsTrue(const Value& v) { return v.IsLogical() && v.Bool(); }
int64_t NumberOr0(const Value& v) { return v.IsNumber() ? v.Int() : 0; }

void OpenRecordset(const Value& recordset, const Value& connection, const std::string& source,
                   int lock_type) {
  Send(recordset, "_LOCKTYPE", {Value::Integer(lock_type)});
  Send(recordset, "_CURSORTYPE", {Value::Integer(1)});
  Send(recordset, "ACTIVECONNECTION", {connection});
  Send(recordset, "_SOURCE", {Value::String(source)});
  Send(recordset, "OPEN");
}

int64_t RecordsetSkip(const Value& recordset, const Value& n) {
  Routine routine("RECORDSETSKIP");
  // Read before the move, since the answer is a difference of positions. From record 9 of 10 with
  // n = 5, Move runs to EOF, MoveLast returns to 10 and the answer is 1.
  const int64_t old_position = NumberOr0(Send(recordset, "ABSOLUTEPOSITION"));
  Send(recordset, "MOVE", {n});
  if (IsTrue(Send(recordset, "EOF"))) Send(recordset, "MOVELAST");
  if (IsTrue(Send(recordset, "BOF"))) Send(recordset, "MOVEFIRST");
  return NumberOr0(Send(recordset, "ABSOLUTEPOSITION")) - old_position;
}

Value FieldValue(const Value& recordset, int field) {
  Value object = Send(recordset, "FIELDS", {Value::Integer(field)});
  return Send(object, "VALUE");
}

void AttachRecordset(const Value& browse, const char* routine, const RecordsetAt& recordset) {
  Send(browse, "_GOBOTTOMBLOCK", {MakeBlock(routine, [recordset](std::span<Value>) {
         const Value* records = recordset();
         return records != nullptr ? Send(*records, "MOVELAST") : Value();
       })});
  Send(browse, "_GOTOPBLOCK", {MakeBlock(routine, [recordset](std::span<Value>) {
         const Value* records = recordset();
         return records != nullptr ? Send(*records, "MOVEFIRST") : Value();
       })});
  Send(browse, "_SKIPBLOCK", {MakeBlock(routine, [recordset](std::span<Value> args) {
         const Value* records = recordset();
         return Value::Integer(records != nullptr ? RecordsetSkip(*records, Arg(args, 0)) : 0);
       })});
}

Value FieldColumn(const char* routine, const std::string& heading, const RecordsetAt& recordset,
                  int field, const std::function<Value(const Value&)>& show) {
  Value block = MakeBlock(routine, [recordset, field, show](std::span<Value>) {
    const Value* records = recordset();
    // Leaves before any read, so `show` is not called when there is no record set.
    if (records == nullptr) return Value();
    Value value = FieldValue(*records, field);
    return show ? show(value) : value;
  });
  return Value::MakeObject(TBColumnNew(Value::String(heading), block));
}

}  // namespace clientes

/*
 * Lets a browse walk an automation record set by sending it messages. The blocks set by
 * AttachRecordset move the record set; a skip goes through RecordsetSkip, which reports the
 * distance really covered, and the blocks made by FieldColumn read whichever record it then stands
 * on. That current record is the shared state, so a value read depends on the last move. The empty
 * flag is captured when the blocks are made and does not follow later changes.
 */
#include "tabla/recordset_source.h"

#include <algorithm>

#include "browse/tbcolumn.h"
#include "console/console.h"
#include "core/object.h"
#include "core/program_text.h"
#include "core/trace.h"

namespace clientes::tabla {
namespace {

int64_t NumberOr0(const Value& v) { return v.IsNumber() ? v.Int() : 0; }

}  // namespace

bool IsTrue(const Value& v) { return v.IsLogical() && v.Bool(); }

int64_t RecordsetSkip(const Value& recordset, int64_t n) {
  Routine routine("RECORDSETSKIP");
  // The answer is the difference of two positions, so the old one is read before the move. With 9
  // records, a skip of 10 from record 5 runs past the end, MOVELAST brings it back to 9 and the
  // answer is 4; a skip of -5 from record 2 ends on 1 and answers -1.
  const int64_t old_position = NumberOr0(Send(recordset, "ABSOLUTEPOSITION"));
  Send(recordset, "MOVE", {Value::Integer(n)});
  if (IsTrue(Send(recordset, "EOF"))) Send(recordset, "MOVELAST");
  if (IsTrue(Send(recordset, "BOF"))) Send(recordset, "MOVEFIRST");
  return NumberOr0(Send(recordset, "ABSOLUTEPOSITION")) - old_position;
}

void AttachRecordset(TBrowse& browse, const Value& recordset, bool empty) {
  browse.goTopBlock = MakeBlock("TABLA", [recordset, empty](std::span<Value>) {
    return empty ? Value() : Send(recordset, "MOVEFIRST");
  });
  browse.goBottomBlock = MakeBlock("TABLA", [recordset, empty](std::span<Value>) {
    return empty ? Value() : Send(recordset, "MOVELAST");
  });
  browse.skipBlock = MakeBlock("TABLA", [recordset, empty](std::span<Value> args) {
    const int64_t n = !args.empty() && args[0].IsNumber() ? args[0].Int() : 0;
    return Value::Integer(empty ? 0 : RecordsetSkip(recordset, n));
  });
}

std::shared_ptr<TBrowse> RecordsetBrowse(int top, const Value& recordset, bool empty) {
  std::shared_ptr<TBrowse> browse = TBrowseNew(top, 0, MaxRow() - 1, MaxCol());
  browse->alignLeft = true;
  browse->SetColSep(Value::String("\xE2\x94\x82"));               // │
  browse->SetHeadSep(Value::String("\xE2\x94\xBC\xE2\x94\x80"));  // ┼─
  AttachRecordset(*browse, recordset, empty);
  return browse;
}

void Navigate(TBrowse& browse, TBrowse& (TBrowse::*movement)()) {
  // The refresh comes first because it applies to the row that is current at that moment; after
  // the movement it would mark the row arrived at.
  browse.RefreshCurrent();
  (browse.*movement)();
}

bool IsEmptyRecordset(const Value& recordset) {
  return IsTrue(Send(recordset, "BOF")) && IsTrue(Send(recordset, "EOF"));
}

Value FieldValue(const Value& recordset, int field) {
  return Send(Send(recordset, "FIELDS", {Value::Integer(field)}), "VALUE");
}

std::string WholeText(const Value& recordset, int field) {
  const Value object = Send(recordset, "FIELDS", {Value::Integer(field)});
  const int64_t length = NumberOr0(Send(object, "ACTUALSIZE"));
  if (length <= 0) return "";
  const Value whole = Send(object, "GETCHUNK", {Value::Integer(length)});
  return whole.IsString() ? whole.Str() : "";
}

std::string CutWithMark(const std::string& text, int width) {
  // For width 5, "Clientes" has 8 characters, so 4 are kept and the mark takes the fifth place. A
  // width below 1 counts as 1, which keeps room - 1 from wrapping round.
  const auto room = static_cast<size_t>(std::max(width, 1));
  if (CharacterCount(text) <= room) return text;
  return text.substr(0, PrefixBytes(text, room - 1)) + "\xE2\x80\xA6";  // …
}

Value FieldColumn(const Value& recordset, int field, const std::string& heading, bool empty,
                  const std::function<Value(const Value&)>& show) {
  Value block = MakeBlock("TABLA", [recordset, field, empty, show](std::span<Value>) {
    return empty ? Value() : show(FieldValue(recordset, field));
  });
  return Value::MakeObject(TBColumnNew(Value::String(heading), block));
}

int64_t Position(const Value& recordset) {
  // Before the first record and after the last the record set answers below 0.
  return std::max<int64_t>(NumberOr0(Send(recordset, "ABSOLUTEPOSITION")), 0);
}

}  // namespace clientes::tabla

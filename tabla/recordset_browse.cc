#include "tabla/recordset_browse.h"

#include <algorithm>

#include "console/console.h"
#include "core/object.h"

namespace clientes::tabla {

RecordsetAt RecordsetOf(const Value& recordset, bool empty) {
  return [recordset, empty]() -> const Value* { return empty ? nullptr : &recordset; };
}

std::shared_ptr<TBrowse> RecordsetBrowse(int top, const Value& recordset, bool empty) {
  return RecordsetBrowse(top, RecordsetOf(recordset, empty));
}

std::shared_ptr<TBrowse> RecordsetBrowse(int top, const RecordsetAt& recordset) {
  std::shared_ptr<TBrowse> browse = TBrowseNew(top, 0, MaxRow() - 1, MaxCol());
  browse->alignLeft = true;
  browse->linesAtSemicolons = false;  // a heading is a field's name, whatever it holds
  browse->SetColSep(Value::String("\xE2\x94\x82"));               // │
  browse->SetHeadSep(Value::String("\xE2\x94\xBC\xE2\x94\x80"));  // ┼─
  AttachRecordset(Value::MakeObject(browse), "TABLA", recordset);
  return browse;
}

bool IsEmptyRecordset(const Value& recordset) {
  return IsTrue(Send(recordset, "BOF")) && IsTrue(Send(recordset, "EOF"));
}

int64_t Position(const Value& recordset) {
  // Before the first record and after the last the record set answers below 0.
  return std::max<int64_t>(NumberOr0(Send(recordset, "ABSOLUTEPOSITION")), 0);
}

}  // namespace clientes::tabla

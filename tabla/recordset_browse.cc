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

int DataRowAt(const TBrowse& browse, int row) {
  // A line of headings and the heading separator come before the data rows.
  const int data_row = row - (browse.nTop() + 1);
  return data_row >= 1 && data_row <= browse.rowCount ? data_row : 0;
}

void MoveToRow(TBrowse& browse, int row) {
  browse.RefreshCurrent();
  browse.SetRowPos(Value::Integer(row));
  browse.ForceStable();
}

bool IsEmptyRecordset(const Value& recordset) {
  return IsTrue(Send(recordset, "BOF")) && IsTrue(Send(recordset, "EOF"));
}

int64_t Position(const Value& recordset) {
  // Before the first record and after the last the record set answers below 0.
  return std::max<int64_t>(NumberOr0(Send(recordset, "ABSOLUTEPOSITION")), 0);
}

std::string WholeText(const Value& recordset, int field) {
  const Value object = Send(recordset, "FIELDS", {Value::Integer(field)});
  const int64_t length = NumberOr0(Send(object, "ACTUALSIZE"));
  if (length <= 0) return "";
  const Value whole = Send(object, "GETCHUNK", {Value::Integer(length)});
  return whole.IsString() ? whole.Str() : "";
}

}  // namespace clientes::tabla

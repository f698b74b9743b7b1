#include "app/clientes.h"

#include "automation/tole_auto.h"
#include "browse/tbrowse.h"
#include "console/console.h"
#include "core/object.h"
#include "core/trace.h"
#include "entry/entry_routine.h"
#include "record_browse/key_movement.h"
#include "record_browse/recordset_source.h"

namespace clientes {

namespace {
struct ProgramValues {
  Value conexion, recordset, brw, tecla = Value::Integer(0);
};
ProgramValues& Program() {
  static ProgramValues values;
  return values;
}

const char* const kHeadings[] = {"Columna 1", "Columna 2", "Columna 3",
                                 "Columna 4", "Columna 5", "Columna 6"};

// The browse's blocks read ORECORDSET as it stands at each call.
const Value* CurrentRecordset() { return &ORECORDSET(); }

// What the key loop does with a key; false when the key ends the loop.
bool HandleKey(int64_t key) {
  if (key == keys::kEsc) return false;
  if (const char* movement = MovementOfKey(key)) Navigate(OBRW(), movement);
  return true;
}
}  // namespace

Value& OCONEXION() { return Program().conexion; }
Value& ORECORDSET() { return Program().recordset; }
Value& OBRW() { return Program().brw; }
Value& TECLA() { return Program().tecla; }

void ReleaseProgramValues() noexcept { Program() = ProgramValues{}; }

Value RecordsetSkip(const Value& n) { return Value::Integer(RecordsetSkip(ORECORDSET(), n)); }

namespace {
// MAIN's work: binds the record set, builds the browse and runs the key loop until Esc.
void BrowseCustomers() {
  OCONEXION() = NewOleAuto({Value::String("adodb.connection")});
  Send(OCONEXION(), "OPEN", {Value::String(kConnectionString)});

  ORECORDSET() = NewOleAuto({Value::String("adodb.recordset")});
  OpenRecordset(ORECORDSET(), OCONEXION(), "Select * from Clientes", 3);
  Send(ORECORDSET(), "MOVEFIRST");

  OBRW() = Value::MakeObject(TBrowseNew(kBrowseTop, kBrowseLeft, kBrowseBottom, kBrowseRight));
  AttachRecordset(OBRW(), "MAIN", CurrentRecordset);
  for (int k = 1; k <= 6; ++k) {
    Send(OBRW(), "ADDCOLUMN", {FieldColumn("MAIN", kHeadings[k - 1], CurrentRecordset, k - 1)});
  }

  bool idle = false;  // the last turn read no key
  for (;;) {
    Send(OBRW(), "FORCESTABLE");
    // After a turn without a key, a stable browse has nothing left to do (the turn has
    // done the re-reading a refresh leaves): the turns that would follow repaint the same
    // cell until something happens, so sleep until a key, a resize or a signal comes.
    if (idle && IsTrue(Send(OBRW(), "STABLE"))) WaitForEvent();
    TECLA() = Value::Integer(Inkey());
    idle = TECLA().Int() == 0;
    // HitTop is read only when HitBottom is false.
    if (IsTrue(Send(OBRW(), "HITBOTTOM")) || IsTrue(Send(OBRW(), "HITTOP"))) {
      QQOut("\x07");  // the console skips it: no sound, nothing drawn
      Send(OBRW(), "_HITBOTTOM", {Value::Logical(false)});
      Send(OBRW(), "_HITTOP", {Value::Logical(false)});
    }
    if (!HandleKey(TECLA().Int())) break;
  }

  Scroll();
  SetPos(0, 0);
}
}  // namespace

void MAIN() {
  Routine routine("MAIN");
  RunReportingExceptions(BrowseCustomers);
}

}  // namespace clientes

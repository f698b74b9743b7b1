#include "app/clientes.h"

#include <exception>
#include <string>

#include "automation/tole_auto.h"
#include "browse/tbcolumn.h"
#include "browse/tbrowse.h"
#include "console/console.h"
#include "core/object.h"
#include "core/raise.h"
#include "core/trace.h"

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

// The data source answers these with a logical and a number; anything else (a substitute
// from a handler) counts as false and 0 rather than stopping the program here.
bool IsTrue(const Value& v) { return v.IsLogical() && v.Bool(); }
int64_t NumberOr0(const Value& v) { return v.IsNumber() ? v.Int() : 0; }

// The column value callback of column k: field k - 1 of the current record.
Value FieldBlock(int k) {
  return MakeBlock("MAIN", [k](std::span<Value>) {
    Value field = Send(ORECORDSET(), "FIELDS", {Value::Integer(k - 1)});
    return Send(field, "VALUE");
  });
}

// Every navigation is preceded by RefreshCurrent, so that the row being left is re-read
// and repainted at the next stabilisation.
void Navigate(const char* movement) {
  Send(OBRW(), "REFRESHCURRENT");
  Send(OBRW(), movement);
}

// What the key loop does with a key; false when the key ends the loop.
bool HandleKey(int64_t key) {
  switch (key) {
    case keys::kEsc:
      return false;
    case keys::kUp:
      Navigate("UP");
      break;
    case keys::kDown:
      Navigate("DOWN");
      break;
    case keys::kPgUp:
      Navigate("PAGEUP");
      break;
    case keys::kLeft:
      Navigate("LEFT");
      break;
    case keys::kRight:
      Navigate("RIGHT");
      break;
    case keys::kPgDn:
      Navigate("PAGEDOWN");
      break;
    case keys::kCtrlHome:
      Navigate("GOTOP");
      break;
    case keys::kCtrlEnd:
      Navigate("GOBOTTOM");
      break;
    default:
      break;
  }
  return true;
}
}  // namespace

Value& OCONEXION() { return Program().conexion; }
Value& ORECORDSET() { return Program().recordset; }
Value& OBRW() { return Program().brw; }
Value& TECLA() { return Program().tecla; }

void ReleaseProgramValues() noexcept { Program() = ProgramValues{}; }

Value RecordsetSkip(const Value& n) {
  Routine routine("RECORDSETSKIP");
  Value& rs = ORECORDSET();
  const int64_t old_position = NumberOr0(Send(rs, "ABSOLUTEPOSITION"));
  Send(rs, "MOVE", {n});
  if (IsTrue(Send(rs, "EOF"))) Send(rs, "MOVELAST");
  if (IsTrue(Send(rs, "BOF"))) Send(rs, "MOVEFIRST");
  return Value::Integer(NumberOr0(Send(rs, "ABSOLUTEPOSITION")) - old_position);
}

namespace {
// MAIN's work: binds the record set, builds the browse and runs the key loop until Esc.
void BrowseCustomers() {
  OCONEXION() = NewOleAuto({Value::String("adodb.connection")});
  Send(OCONEXION(), "OPEN", {Value::String(kConnectionString)});

  ORECORDSET() = NewOleAuto({Value::String("adodb.recordset")});
  Send(ORECORDSET(), "_LOCKTYPE", {Value::Integer(3)});
  Send(ORECORDSET(), "_CURSORTYPE", {Value::Integer(1)});
  Send(ORECORDSET(), "ACTIVECONNECTION", {OCONEXION()});
  Send(ORECORDSET(), "_SOURCE", {Value::String("Select * from Clientes")});
  Send(ORECORDSET(), "OPEN");
  Send(ORECORDSET(), "MOVEFIRST");

  OBRW() = Value::MakeObject(TBrowseNew(kBrowseTop, kBrowseLeft, kBrowseBottom, kBrowseRight));
  Send(OBRW(), "_GOBOTTOMBLOCK",
       {MakeBlock("MAIN", [](std::span<Value>) { return Send(ORECORDSET(), "MOVELAST"); })});
  Send(OBRW(), "_GOTOPBLOCK",
       {MakeBlock("MAIN", [](std::span<Value>) { return Send(ORECORDSET(), "MOVEFIRST"); })});
  Send(OBRW(), "_SKIPBLOCK",
       {MakeBlock("MAIN", [](std::span<Value> args) { return RecordsetSkip(Arg(args, 0)); })});
  for (int k = 1; k <= 6; ++k) {
    Value column = Value::MakeObject(TBColumnNew(Value::String(kHeadings[k - 1]), FieldBlock(k)));
    Send(OBRW(), "ADDCOLUMN", {column});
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
  try {
    BrowseCustomers();
  } catch (const std::exception& thrown) {
    // A C++ exception from beneath the program's own error road (the browse or the console
    // out of memory, say) is reported as a run-time error with its text. It permits no
    // answer but the end: the abandoned key loop cannot resume.
    RuntimeError error;
    error.description = thrown.what();
    RaiseError(error);
  }
}

}  // namespace clientes

// The bridge's free functions: creating and finding automation objects, reference counts
// by pointer number, and the message box stand-in. The last result code and its texts
// (OleError, Ole2TxtError, OleExceptionSource, OleExceptionDescription) are in
// automation/ole_state.h.
//
// Interface pointers travel as numbers (automation/pointer_number.h). A function that
// returns one hands its caller one reference, which the caller gives to a TOleAuto
// (NEW with the number adds its own, so release the original with OleReleaseObject) or
// releases.
#ifndef CLIENTES_AUTOMATION_OLE_FUNCTIONS_H_
#define CLIENTES_AUTOMATION_OLE_FUNCTIONS_H_

#include "automation/ole_state.h"
#include "core/value.h"
#include "platform/com/guid.h"

namespace clientes {

// Turns a ProgID or a braced CLSID text into the CLSID, through a BSTR made from the ANSI
// code page; sets the last result code. E_INVALIDARG for a value that is not text.
com::HRESULT ClassIdOf(const Value& name, com::CLSID* clsid);

// The interface an optional argument asks for: IID_IDispatch when it is not text; a braced
// text by CLSIDFromString; any other text's first 16 bytes taken as the identifier
// (E_INVALIDARG for a shorter text).
com::HRESULT InterfaceIdOf(const Value& iface, com::IID* iid);

// CreateOleObject(name [, interface]): CoCreateInstance(CLSCTX_SERVER) of the class the
// name gives; the interface pointer as a number, 0 on failure. Sets the last result code.
Value CreateOleObject(const Value& name, const Value& iface = Value());

// GetOleObject(name [, interface]): the running object of the class the name gives, asked
// for the interface; the pointer as a number, nil on failure. Sets the last result code.
Value GetOleObject(const Value& name, const Value& iface = Value());

// AddRef / Release on the interface whose pointer number is 'n': the count it reports,
// which also becomes the last result code. 0 for a null pointer.
Value OleAddRef(const Value& n);
Value OleReleaseObject(const Value& n);

// CreateObject(ProgID): TOleAuto():New(ProgID).
Value CreateObject(const Value& progid);

// GetActiveObject(ProgID): TOleAuto():GetActiveObject(ProgID).
Value GetActiveObject(const Value& progid);

// MessageBox(window, text, caption, type): shows the text on the error output (this program
// has no windows) and answers 1, the code of the OK button.
Value MessageBox(const Value& window, const Value& text, const Value& caption, const Value& type);

}  // namespace clientes

#endif  // CLIENTES_AUTOMATION_OLE_FUNCTIONS_H_

// The bridge's program-wide state and the functions over it.
//
// Start-up and shutdown: StartAutomation runs once at start-up, after the console and the
// default error handler and before the application's entry: OleInitialize on the program's
// thread (only S_OK sets the initialised flag), then the bridge state is set up (last result
// code 0) whatever OleInitialize answered. StopAutomation runs last, after every program
// value (and with it every TOleAuto) is gone: OleUninitialize when the flag is set.
// AutomationSession does both for a scope; declare it before any automation object so that
// it ends after them.
//
// The last result code is the HRESULT of the latest COM call the bridge made (name lookup,
// IDispatch::Invoke, CLSID lookup, CoCreateInstance, GetActiveObject, QueryInterface);
// OleAddRef and OleReleaseObject store the reference count they got instead. The last
// exception information is the EXCEPINFO the latest Invoke filled; it is emptied, its
// strings freed, before each Invoke.
//
// Interface pointers travel as numbers (automation/pointer_number.h). A function that
// returns one hands its caller one reference, which the caller gives to a TOleAuto
// (NEW with the number adds its own, so release the original with OleReleaseObject) or
// releases.
//
// Thread safety: none. Everything here belongs to the program's one thread; nothing is
// guarded, and nothing here may be called from a signal handler.
#ifndef CLIENTES_AUTOMATION_OLE_BRIDGE_H_
#define CLIENTES_AUTOMATION_OLE_BRIDGE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "core/value.h"
#include "platform/com/guid.h"
#include "platform/com/interfaces.h"

namespace clientes {

// Start-up and shutdown.

void StartAutomation() noexcept;
void StopAutomation() noexcept;

class AutomationSession {
 public:
  AutomationSession() noexcept { StartAutomation(); }
  ~AutomationSession() { StopAutomation(); }
  AutomationSession(const AutomationSession&) = delete;
  AutomationSession& operator=(const AutomationSession&) = delete;
};

// The last result code and exception information.

// OleError(): the last result code.
int32_t OleError() noexcept;
void SetOleError(int32_t code) noexcept;

// The name of a result code ("DISP_E_EXCEPTION"); "Unknown error" for a code without one,
// which also writes "TOleAuto Error %p" to the trace log.
std::string_view ResultCodeText(int32_t code) noexcept;

// Ole2TxtError(): the name of the last result code.
std::string Ole2TxtError();

// When the last result code is DISP_E_EXCEPTION, the exception's source or description
// ("" when the server gave none); otherwise nil.
Value OleExceptionSource();
Value OleExceptionDescription();

// The exception information of the latest Invoke.
const com::EXCEPINFO& LastExceptionInfo() noexcept;

// The bridge's two calls into a server. A C++ exception the server throws ends either as
// DISP_E_EXCEPTION with the exception's text as the last exception's description.

// GetIDsOfNames(IID_NULL, {name}, 1, lcid) on 'target'; the HRESULT becomes the last result
// code.
com::HRESULT LookUpName(com::IDispatch* target, const com::OLECHAR* name, com::LCID lcid,
                        com::DISPID* dispid) noexcept;

// IDispatch::Invoke with IID_NULL, LOCALE_SYSTEM_DEFAULT, the bridge's EXCEPINFO (emptied
// first) and an argument-error index; 'result' is nullptr for puts. The HRESULT becomes the
// last result code.
com::HRESULT InvokeMember(com::IDispatch* target, com::DISPID dispid, uint16_t flags,
                          com::DISPPARAMS* params, com::VARIANT* result) noexcept;

// Creating and finding automation objects, reference counts by pointer number, and the
// message box stand-in.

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

// MessageBox(window, text, caption, type): shows the text on the error output (this program
// has no windows) and answers 1, the code of the OK button.
Value MessageBox(const Value& window, const Value& text, const Value& caption, const Value& type);

}  // namespace clientes

#endif  // CLIENTES_AUTOMATION_OLE_BRIDGE_H_

// The bridge's process-wide state and the COM calls that update it.
//
// The last result code is the HRESULT of the latest COM call the bridge made (name lookup,
// IDispatch::Invoke, CLSID lookup, CoCreateInstance, GetActiveObject, QueryInterface);
// OleAddRef and OleReleaseObject store the reference count they got instead. The last
// exception information is the EXCEPINFO the latest Invoke filled; it is emptied, its
// strings freed, before each Invoke. One thread; nothing here is guarded.
#ifndef CLIENTES_AUTOMATION_OLE_STATE_H_
#define CLIENTES_AUTOMATION_OLE_STATE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "core/value.h"
#include "platform/com/interfaces.h"

namespace clientes {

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

// Empties the last exception information and sets the last result code to 0, as at
// start-up.
void ResetOleState() noexcept;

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

}  // namespace clientes

#endif  // CLIENTES_AUTOMATION_OLE_STATE_H_

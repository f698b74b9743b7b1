/*
 * Keeps the bridge's last result code and last exception information in two file-level variables
 * and turns them into names and texts. LookUpName and InvokeMember write this state as they call a
 * server; the reading functions look at it afterwards, so a caller must read what it needs before
 * another wrapped call replaces it. The exception texts count only while the code is
 * DISP_E_EXCEPTION.
 */
#include "automation/ole_state.h"

#include "automation/bstr_text.h"
#include "automation/trace_log.h"
#include "platform/com/hresult.h"

namespace clientes {

namespace {
int32_t g_last_code = 0;
com::EXCEPINFO g_exception{};

struct NamedCode {
  com::HRESULT code;
  std::string_view name;
};
constexpr NamedCode kCodeNames[] = {
    {com::S_OK, "S_OK"},
    {com::E_NOTIMPL, "E_NOTIMPL"},
    {com::E_FAIL, "E_FAIL"},
    {com::E_UNEXPECTED, "E_UNEXPECTED"},
    {com::DISP_E_UNKNOWNINTERFACE, "DISP_E_UNKNOWNINTERFACE"},
    {com::DISP_E_MEMBERNOTFOUND, "DISP_E_MEMBERNOTFOUND"},
    {com::DISP_E_PARAMNOTFOUND, "DISP_E_PARAMNOTFOUND"},
    {com::DISP_E_TYPEMISMATCH, "DISP_E_TYPEMISMATCH"},
    {com::DISP_E_UNKNOWNNAME, "DISP_E_UNKNOWNNAME"},
    {com::DISP_E_NONAMEDARGS, "DISP_E_NONAMEDARGS"},
    {com::DISP_E_BADVARTYPE, "DISP_E_BADVARTYPE"},
    {com::DISP_E_EXCEPTION, "DISP_E_EXCEPTION"},
    {com::DISP_E_OVERFLOW, "DISP_E_OVERFLOW"},
    {com::DISP_E_UNKNOWNLCID, "DISP_E_UNKNOWNLCID"},
    {com::DISP_E_BADPARAMCOUNT, "DISP_E_BADPARAMCOUNT"},
    {com::DISP_E_PARAMNOTOPTIONAL, "DISP_E_PARAMNOTOPTIONAL"},
    {com::OLE_E_WRONGCOMPOBJ, "OLE_E_WRONGCOMPOBJ"},
    {com::REGDB_E_WRITEREGDB, "REGDB_E_WRITEREGDB"},
    {com::REGDB_E_CLASSNOTREG, "REGDB_E_CLASSNOTREG"},
    {com::MK_E_UNAVAILABLE, "MK_E_UNAVAILABLE"},
    {com::CO_E_CLASSSTRING, "CO_E_CLASSSTRING"},
    {com::E_OUTOFMEMORY, "E_OUTOFMEMORY"},
    {com::E_INVALIDARG, "E_INVALIDARG"},
    {com::CO_E_SERVER_EXEC_FAILURE, "CO_E_SERVER_EXEC_FAILURE"},
};

// The code is tested because g_exception can outlast the call that filled it: a later LookUpName
// or SetOleError changes the code and leaves the old strings in place.
Value ExceptionText(com::BSTR text) {
  if (g_last_code != com::DISP_E_EXCEPTION) return Value();
  return Value::String(BstrToString(text));
}
}  // namespace

int32_t OleError() noexcept { return g_last_code; }
void SetOleError(int32_t code) noexcept { g_last_code = code; }

// The returned view points at a string literal, so it stays valid after the call.
std::string_view ResultCodeText(int32_t code) noexcept {
  for (const NamedCode& named : kCodeNames) {
    if (named.code == code) return named.name;
  }
  TraceUnnamedResult(code);
  return "Unknown error";
}

std::string Ole2TxtError() { return std::string(ResultCodeText(g_last_code)); }

Value OleExceptionSource() { return ExceptionText(g_exception.bstrSource); }
Value OleExceptionDescription() { return ExceptionText(g_exception.bstrDescription); }

const com::EXCEPINFO& LastExceptionInfo() noexcept { return g_exception; }

void ResetOleState() noexcept {
  com::ClearExcepInfo(&g_exception);
  g_last_code = 0;
}

com::HRESULT LookUpName(com::IDispatch* target, const com::OLECHAR* name, com::LCID lcid,
                        com::DISPID* dispid) noexcept {
  // GetIDsOfNames takes an array of names, so the one name is wrapped in an array of length 1, and
  // 'dispid' needs room for one DISPID.
  const com::OLECHAR* names[] = {name};
  g_last_code = target->GetIDsOfNames(com::IID_NULL, names, 1, lcid, dispid);
  return g_last_code;
}

com::HRESULT InvokeMember(com::IDispatch* target, com::DISPID dispid, uint16_t flags,
                          com::DISPPARAMS* params, com::VARIANT* result) noexcept {
  // Must come before the call: the server writes its BSTRs straight into g_exception, and the
  // strings of an earlier exception would leak.
  com::ClearExcepInfo(&g_exception);
  uint32_t arg_error = 0;
  g_last_code = target->Invoke(dispid, com::IID_NULL, com::LOCALE_SYSTEM_DEFAULT, flags, params,
                               result, &g_exception, &arg_error);
  return g_last_code;
}

}  // namespace clientes

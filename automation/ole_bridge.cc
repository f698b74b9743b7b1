/*
 * Makes the calls into automation servers and keeps their outcome in process-wide state: a last
 * result code and the exception information of the latest Invoke. Name lookups and invocations
 * pass through CallServer, which turns a thrown C++ exception into a result code. The creation
 * functions first resolve a class and an interface identifier, then hand the object out as a
 * pointer number. Later operations overwrite the code, reference counting included, so it must be
 * read right after the call it belongs to. StartAutomation comes first and StopAutomation last.
 */
#include "automation/ole_bridge.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "automation/automation_state.h"
#include "automation/bstr_text.h"
#include "automation/pointer_number.h"
#include "automation/trace_log.h"
#include "platform/com/bstr.h"
#include "platform/com/hresult.h"
#include "platform/com/registry.h"
#include "platform/com/text_conversion.h"

namespace clientes {

namespace {
int32_t& LastCode() noexcept { return TheAutomationState().last_code; }
com::EXCEPINFO& Exception() noexcept { return TheAutomationState().exception.info(); }

// As at start-up: no exception information (its strings freed), last result code 0.
void ClearLastResult() noexcept {
  com::ClearExcepInfo(&Exception());
  LastCode() = 0;
}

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

// Runs one call into a server. A C++ exception it throws ends the call as an automation
// exception (DISP_E_EXCEPTION) whose description is the exception's text, so that nothing a
// server throws crosses into the program: it becomes an error object like any refusal.
template <class Call>
com::HRESULT CallServer(const Call& call) noexcept {
  try {
    return call();
  } catch (const std::exception& thrown) {
    // The server may have filled in strings before it threw, and a name lookup leaves those of an
    // earlier Invoke in place; overwriting the description without this would leak them.
    com::ClearExcepInfo(&Exception());
    // Out of memory, the error goes without its text.
    Exception().bstrDescription = com::Utf8ToBstr(thrown.what());
    Exception().scode = com::DISP_E_EXCEPTION;
    return com::DISP_E_EXCEPTION;
  }
}

bool IsBraced(const std::string& text) noexcept { return !text.empty() && text[0] == '{'; }

// The strings can outlast the code they belong to. If an Invoke ends in DISP_E_EXCEPTION and
// OleAddRef then stores a count of 2 as the last code, the text is still held but the answer is
// nil.
Value ExceptionText(com::BSTR text) {
  if (LastCode() != com::DISP_E_EXCEPTION) return Value();
  return Value::String(BstrToString(text));
}
}  // namespace

int32_t OleError() noexcept { return LastCode(); }
void SetOleError(int32_t code) noexcept { LastCode() = code; }

// Searches the table from the top and traces a code it does not find. Reference counts are stored
// as codes too: a count of 0 reads as "S_OK", a count of 2 as "Unknown error". The names are
// literals, so the returned view stays valid.
std::string_view ResultCodeText(int32_t code) noexcept {
  for (const NamedCode& named : kCodeNames) {
    if (named.code == code) return named.name;
  }
  TraceUnnamedResult(code);
  return "Unknown error";
}

std::string Ole2TxtError() { return std::string(ResultCodeText(LastCode())); }

Value OleExceptionSource() { return ExceptionText(Exception().bstrSource); }
Value OleExceptionDescription() { return ExceptionText(Exception().bstrDescription); }

const com::EXCEPINFO& LastExceptionInfo() noexcept { return Exception(); }

com::HRESULT LookUpName(com::IDispatch* target, const com::OLECHAR* name, com::LCID lcid,
                        com::DISPID* dispid) noexcept {
  const com::OLECHAR* names[] = {name};
  LastCode() =
      CallServer([&] { return target->GetIDsOfNames(com::IID_NULL, names, 1, lcid, dispid); });
  return LastCode();
}

com::HRESULT InvokeMember(com::IDispatch* target, com::DISPID dispid, uint16_t flags,
                          com::DISPPARAMS* params, com::VARIANT* result) noexcept {
  // Frees the previous call's strings before the server gets the same structure to fill, so that
  // what it holds afterwards comes from this call alone.
  com::ClearExcepInfo(&Exception());
  uint32_t arg_error = 0;
  // The code is stored once the server has returned, so it replaces any code that nested sends set
  // during the call.
  LastCode() = CallServer([&] {
    return target->Invoke(dispid, com::IID_NULL, com::LOCALE_SYSTEM_DEFAULT, flags, params, result,
                          &Exception(), &arg_error);
  });
  return LastCode();
}

void StartAutomation() noexcept {
  if (com::OleInitialize(nullptr) == com::S_OK) TheAutomationState().initialised = true;
  ClearLastResult();
}

void StopAutomation() noexcept {
  ClearLastResult();  // frees the strings of the last exception information
  if (TheAutomationState().initialised) com::OleUninitialize();
  // With the flag down, a second StopAutomation does not call OleUninitialize again.
  TheAutomationState().initialised = false;
}

com::HRESULT ClassIdOf(const Value& name, com::CLSID* clsid) {
  if (!name.IsString()) {
    SetOleError(com::E_INVALIDARG);
    return com::E_INVALIDARG;
  }
  ScopedBstr text(name.Str());
  // A name such as "{...}" is parsed as the identifier itself; any other string is looked up as a
  // ProgID.
  com::HRESULT hr = IsBraced(name.Str()) ? com::CLSIDFromString(text.get(), clsid)
                                         : com::CLSIDFromProgID(text.get(), clsid);
  SetOleError(hr);
  return hr;
}

com::HRESULT InterfaceIdOf(const Value& iface, com::IID* iid) {
  *iid = com::IID_IDispatch;
  // Without an interface string IDispatch stands, and the last result code stays as ClassIdOf left
  // it.
  if (!iface.IsString()) return com::S_OK;
  const std::string& text = iface.Str();
  com::HRESULT hr = com::S_OK;
  if (IsBraced(text)) {
    ScopedBstr wide(text);
    hr = com::CLSIDFromString(wide.get(), iid);
  } else if (text.size() >= sizeof(com::IID)) {
    // The string holds the identifier as raw bytes. The size test above keeps the copy within the
    // string, and bytes after the identifier are ignored.
    std::memcpy(iid, text.data(), sizeof(com::IID));
  } else {
    hr = com::E_INVALIDARG;  // too short to hold an identifier
  }
  SetOleError(hr);
  return hr;
}

Value CreateOleObject(const Value& name, const Value& iface) {
  com::CLSID clsid{};
  com::IID iid{};
  // The class is resolved first and a failure there skips the interface, so the last result code
  // names the step that failed.
  if (com::FAILED(ClassIdOf(name, &clsid)) || com::FAILED(InterfaceIdOf(iface, &iid))) {
    return Value::Integer(0);
  }
  void* object = nullptr;
  com::HRESULT hr = com::CoCreateInstance(clsid, nullptr, com::CLSCTX_SERVER, iid, &object);
  SetOleError(hr);
  // The reference made by the creation goes to the caller with the number, to be given back
  // through OleReleaseObject.
  return com::SUCCEEDED(hr) ? PointerNumber(object) : Value::Integer(0);
}

// Attaches to an object that is already running instead of creating one. Failure gives nil here,
// where CreateOleObject gives 0.
Value GetOleObject(const Value& name, const Value& iface) {
  com::CLSID clsid{};
  com::IID iid{};
  if (com::FAILED(ClassIdOf(name, &clsid)) || com::FAILED(InterfaceIdOf(iface, &iid))) {
    return Value();
  }
  com::IUnknown* running = nullptr;
  com::HRESULT hr = com::GetActiveObject(clsid, nullptr, &running);
  SetOleError(hr);
  if (com::FAILED(hr) || running == nullptr) return Value();
  void* object = nullptr;
  hr = running->QueryInterface(iid, &object);
  SetOleError(hr);
  // Drops the reference from GetActiveObject only after QueryInterface has taken its own, which is
  // the one the caller receives.
  running->Release();
  return com::SUCCEEDED(hr) ? PointerNumber(object) : Value();
}

Value OleAddRef(const Value& n) {
  com::IUnknown* p = PointerFromNumber(n);
  auto count = static_cast<int32_t>(p != nullptr ? p->AddRef() : 0);
  SetOleError(count);
  return Value::Integer(count);
}

// The new count is both the answer and the last result code, and a number that yields no pointer
// counts as 0. After a count of 0 the object is gone and the number must not be used again.
Value OleReleaseObject(const Value& n) {
  com::IUnknown* p = PointerFromNumber(n);
  auto count = static_cast<int32_t>(p != nullptr ? p->Release() : 0);
  SetOleError(count);
  return Value::Integer(count);
}

// Shows no window and does not wait: it writes one line to stderr and answers 1. Caption "Stock"
// with text "Saved" gives "Stock: Saved"; an empty or non-string caption drops the prefix, and a
// non-string text counts as empty.
Value MessageBox(const Value&, const Value& text, const Value& caption, const Value&) {
  std::string line = caption.IsString() && !caption.Str().empty() ? caption.Str() + ": " : "";
  line += text.IsString() ? text.Str() : std::string();
  std::fprintf(stderr, "%s\n", line.c_str());
  return Value::Integer(1);
}

}  // namespace clientes

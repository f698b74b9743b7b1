/*
 * Resolves a class and an interface from program values, asks COM for the object and hands its
 * pointer back as a number. The steps report through SetOleError, so after a failure the last
 * result code belongs to the step that stopped the work. CreateObject and GetActiveObject instead
 * build a TOleAuto and leave the work to it.
 */
#include "automation/ole_functions.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "automation/bstr_text.h"
#include "automation/pointer_number.h"
#include "automation/tole_auto.h"
#include "platform/com/registry.h"

namespace clientes {

namespace {
bool IsBraced(const std::string& text) noexcept { return !text.empty() && text[0] == '{'; }
}  // namespace

com::HRESULT ClassIdOf(const Value& name, com::CLSID* clsid) {
  if (!name.IsString()) {
    SetOleError(com::E_INVALIDARG);
    return com::E_INVALIDARG;
  }
  ScopedBstr text(name.Str());
  com::HRESULT hr = IsBraced(name.Str()) ? com::CLSIDFromString(text.get(), clsid)
                                         : com::CLSIDFromProgID(text.get(), clsid);
  SetOleError(hr);
  return hr;
}

com::HRESULT InterfaceIdOf(const Value& iface, com::IID* iid) {
  *iid = com::IID_IDispatch;
  if (!iface.IsString()) return com::S_OK;
  const std::string& text = iface.Str();
  com::HRESULT hr = com::S_OK;
  if (IsBraced(text)) {
    ScopedBstr wide(text);
    hr = com::CLSIDFromString(wide.get(), iid);
  } else if (text.size() >= sizeof(com::IID)) {
    // The text is used as raw bytes, not parsed: of 20 bytes the first 16 are copied and the rest
    // ignored, while 15 are refused below.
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
  if (com::FAILED(ClassIdOf(name, &clsid)) || com::FAILED(InterfaceIdOf(iface, &iid))) {
    return Value::Integer(0);
  }
  void* object = nullptr;
  com::HRESULT hr = com::CoCreateInstance(clsid, nullptr, com::CLSCTX_SERVER, iid, &object);
  SetOleError(hr);
  // The reference from CoCreateInstance is not released here; it passes to the caller along with
  // the number.
  return com::SUCCEEDED(hr) ? PointerNumber(object) : Value::Integer(0);
}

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
  // Replaces the code of the successful GetActiveObject, so a running object that lacks the
  // interface is reported with QueryInterface's refusal.
  SetOleError(hr);
  running->Release();
  return com::SUCCEEDED(hr) ? PointerNumber(object) : Value();
}

Value OleAddRef(const Value& n) {
  com::IUnknown* p = PointerFromNumber(n);
  auto count = static_cast<int32_t>(p != nullptr ? p->AddRef() : 0);
  SetOleError(count);
  return Value::Integer(count);
}

Value OleReleaseObject(const Value& n) {
  com::IUnknown* p = PointerFromNumber(n);
  // At a count of 0 the object has normally destroyed itself, and the number must not be used
  // again.
  auto count = static_cast<int32_t>(p != nullptr ? p->Release() : 0);
  SetOleError(count);
  return Value::Integer(count);
}

Value CreateObject(const Value& progid) { return NewOleAuto({progid}); }

Value GetActiveObject(const Value& progid) {
  Value object = Value::MakeObject(std::make_shared<TOleAuto>());
  return Send(object, "GETACTIVEOBJECT", {progid});
}

Value MessageBox(const Value&, const Value& text, const Value& caption, const Value&) {
  // Caption "Error" and text "Disk full" print "Error: Disk full"; an empty or non-text caption
  // drops the prefix with its colon. A text argument that is not a string adds nothing to the
  // line.
  std::string line = caption.IsString() && !caption.Str().empty() ? caption.Str() + ": " : "";
  line += text.IsString() ? text.Str() : std::string();
  std::fprintf(stderr, "%s\n", line.c_str());
  return Value::Integer(1);
}

}  // namespace clientes

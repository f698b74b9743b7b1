/*
 * Plays an automation server from a script and keeps a text log of what it was asked. Member and
 * On fill two tables: GetIDsOfNames takes a name to its dispatch id, and Invoke takes the id
 * together with the exact call flags to an Answer. Both write their log line before deciding the
 * outcome, with arguments rendered by DescribeVariant. The registered class serves the object left
 * by ServeNextCreation once and otherwise makes an empty one. The live count and that waiting
 * object are unguarded globals shared by all tests in the process.
 */
#include "automation/scripted_dispatch_for_test.h"

#include <cstdio>

#include "platform/com/interfaces.h"
#include "platform/com/registry.h"
#include "platform/com/text_conversion.h"

namespace clientes {

namespace {

using com::VARIANT;

int g_live = 0;
com::ComPtr<ScriptedDispatch> g_next;

// Folds ASCII letters alone, whatever the locale; the bytes of other UTF-8 characters pass
// unchanged, so names differing in the case of an accented letter stay different.
std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

std::string Hex(uint32_t v, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%0*X", digits, v);
  return buf;
}

// Ten significant digits hide binary rounding: 0.1 + 0.2 is shown as 0.3, and 2.0 as 2.
std::string Number(double d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.10g", d);
  return buf;
}

const char* TypeName(com::VARTYPE t) {
  switch (t) {
    case com::VT_EMPTY:
      return "EMPTY";
    case com::VT_NULL:
      return "NULL";
    case com::VT_I2:
      return "I2";
    case com::VT_I4:
      return "I4";
    case com::VT_R4:
      return "R4";
    case com::VT_R8:
      return "R8";
    case com::VT_CY:
      return "CY";
    case com::VT_DATE:
      return "DATE";
    case com::VT_BSTR:
      return "BSTR";
    case com::VT_DISPATCH:
      return "DISPATCH";
    case com::VT_ERROR:
      return "ERROR";
    case com::VT_BOOL:
      return "BOOL";
    case com::VT_VARIANT:
      return "VARIANT";
    case com::VT_UNKNOWN:
      return "UNKNOWN";
    case com::VT_DECIMAL:
      return "DECIMAL";
    case com::VT_I1:
      return "I1";
    case com::VT_UI1:
      return "UI1";
    case com::VT_UI2:
      return "UI2";
    case com::VT_UI4:
      return "UI4";
    case com::VT_I8:
      return "I8";
    case com::VT_UI8:
      return "UI8";
    case com::VT_INT:
      return "INT";
    case com::VT_UINT:
      return "UINT";
    case com::VT_PTR:
      return "PTR";
    default:
      return "?";
  }
}

std::string FlagsName(uint16_t flags) {
  // Matches the whole flag word, not single bits. A combination without a case falls to hex: PUT
  // with PUTREF, 4 | 8, gives "0xC".
  switch (flags) {
    case com::DISPATCH_METHOD:
      return "METHOD";
    case com::DISPATCH_PROPERTYGET:
      return "GET";
    case com::DISPATCH_PROPERTYPUT:
      return "PUT";
    case com::DISPATCH_PROPERTYPUTREF:
      return "PUTREF";
    case com::DISPATCH_METHOD | com::DISPATCH_PROPERTYGET:
      return "METHOD|GET";
    default:
      return Hex(flags, 1);
  }
}

// Gives the lower bound and the elements, so a two-element I4 array from 0 reads " lb0 [1,2]"
// after its type name. Arrays of more than one dimension show just their dimension count.
std::string DescribeArray(const com::SAFEARRAY* array, com::VARTYPE t) {
  if (array == nullptr) return " null";
  uint32_t dims = com::SafeArrayGetDim(array);
  if (dims != 1) return " dims=" + std::to_string(dims);
  int32_t lower = 0;
  // Starting below the lower bound makes the loop run zero times if the bounds cannot be read; an
  // empty array prints "[]".
  int32_t upper = -1;
  com::SafeArrayGetLBound(array, 1, &lower);
  com::SafeArrayGetUBound(array, 1, &upper);
  std::string text = " lb" + std::to_string(lower) + " [";
  for (int32_t i = lower; i <= upper; ++i) {
    if (i > lower) text += ",";
    VARIANT element{};
    // SafeArrayGetElement writes a complete VARIANT for VT_VARIANT arrays but a bare value for
    // typed ones. The bare value must land in the union, whose members share cVal's address, and
    // the type tag is then set by hand below.
    void* slot = t == com::VT_VARIANT ? static_cast<void*>(&element) : &element.cVal;
    if (com::FAILED(com::SafeArrayGetElement(array, &i, slot))) {
      text += "?";
      continue;
    }
    if (t != com::VT_VARIANT) element.vt = t;
    // For a typed element the text up to the first space is cut: "I4 5" becomes "5". A non-null
    // "DISPATCH" has no space, so npos + 1 wraps to 0 and the whole word stays.
    std::string described = DescribeVariant(element);
    // Typed elements show their value only; VARIANT elements their type too.
    text += t == com::VT_VARIANT ? described : described.substr(described.find(' ') + 1);
    // SafeArrayGetElement hands out a copied string or an added reference, which would leak
    // without this.
    com::VariantClear(&element);
  }
  return text + "]";
}

// The value part of a by-value VARIANT of scalar type t whose data is at 'v'.
std::string DescribeValue(const VARIANT& v) {
  switch (v.vt) {
    case com::VT_EMPTY:
    case com::VT_NULL:
      return "";
    case com::VT_I1:
      return " " + std::to_string(v.cVal);
    case com::VT_UI1:
      return " " + std::to_string(v.bVal);
    case com::VT_I2:
      return " " + std::to_string(v.iVal);
    case com::VT_UI2:
      return " " + std::to_string(v.uiVal);
    case com::VT_I4:
    case com::VT_INT:
      return " " + std::to_string(v.lVal);
    case com::VT_UI4:
    case com::VT_UINT:
      return " " + std::to_string(v.ulVal);
    case com::VT_I8:
      return " " + std::to_string(v.llVal);
    case com::VT_UI8:
      return " " + std::to_string(v.ullVal);
    case com::VT_R4:
      return " " + Number(v.fltVal);
    case com::VT_R8:
    case com::VT_DATE:
      return " " + Number(v.dblVal);
    case com::VT_CY:
      // The raw integer, which is scaled by 10,000: a currency value of 1.5 is shown as 15000.
      return " " + std::to_string(v.cyVal.int64);
    case com::VT_BOOL:
      // VARIANT_TRUE is -1, so true is shown as "-1" and false as "0".
      return " " + std::to_string(v.boolVal);
    case com::VT_ERROR:
      return " " + Hex(static_cast<uint32_t>(v.scode), 8);
    case com::VT_BSTR:
      return v.bstrVal == nullptr ? " null"
                                  : " '" + com::Utf16ToUtf8(com::BstrView(v.bstrVal)) + "'";
    case com::VT_DISPATCH:
    case com::VT_UNKNOWN:
      // The address is left out, as it would change from run to run and spoil comparison of log
      // lines.
      return v.punkVal == nullptr ? " null" : "";
    default:
      return "";
  }
}

}  // namespace

// Builds the text from the outside in: flag prefixes, base type, then value. VT_BYREF | VT_I4
// pointing at 7 gives "BYREF|I4 7"; a reference to a VARIANT recurses and gives "BYREF|VARIANT I4
// 7".
std::string DescribeVariant(const VARIANT& v) {
  std::string text;
  const bool by_reference = (v.vt & com::VT_BYREF) != 0;
  const bool array = (v.vt & com::VT_ARRAY) != 0;
  const com::VARTYPE t = v.vt & com::VT_TYPEMASK;
  if (by_reference) text += "BYREF|";
  if (array) text += "ARRAY|";
  text += TypeName(t);
  if (array) {
    const com::SAFEARRAY* sa = by_reference ? (v.pparray ? *v.pparray : nullptr) : v.parray;
    return text + DescribeArray(sa, t);
  }
  if (by_reference && t == com::VT_VARIANT) {
    return v.pvarVal ? text + " " + DescribeVariant(*v.pvarVal) : text + " null";
  }
  // A shallow view of the referenced data. It borrows the BSTR or interface pointer without a copy
  // or AddRef, so it must not be cleared here.
  VARIANT value{};
  value.vt = t;
  if (by_reference) {
    if (v.byref == nullptr) return text + " null";
    switch (t) {
      case com::VT_I2:
        value.iVal = *v.piVal;
        break;
      case com::VT_I4:
        value.lVal = *v.plVal;
        break;
      case com::VT_I8:
        value.llVal = *v.pllVal;
        break;
      case com::VT_R8:
        value.dblVal = *v.pdblVal;
        break;
      case com::VT_DATE:
        value.date = *v.pdate;
        break;
      case com::VT_BOOL:
        value.boolVal = *v.pboolVal;
        break;
      case com::VT_BSTR:
        value.bstrVal = *v.pbstrVal;
        break;
      case com::VT_DISPATCH:
        value.pdispVal = *v.ppdispVal;
        break;
      case com::VT_UNKNOWN:
        value.punkVal = *v.ppunkVal;
        break;
      default:
        // Other referenced types show their type without a value.
        return text;
    }
    return text + DescribeValue(value);
  }
  return text + DescribeValue(v);
}

Answer Answer::Returns(VARIANT value) {
  Answer a;
  // Takes over what the VARIANT owns. Copies of the Answer share this one VARIANT, and the deleter
  // clears it when the last copy goes, so the caller must not clear it too.
  a.value = std::shared_ptr<VARIANT>(new VARIANT(value), [](VARIANT* v) {
    com::VariantClear(v);
    delete v;
  });
  return a;
}

Answer Answer::ReturnsInt(int32_t v) {
  VARIANT value{};
  value.vt = com::VT_I4;
  value.lVal = v;
  return Returns(value);
}

Answer Answer::ReturnsBool(bool v) {
  VARIANT value{};
  value.vt = com::VT_BOOL;
  value.boolVal = v ? com::VARIANT_TRUE : com::VARIANT_FALSE;
  return Returns(value);
}

Answer Answer::ReturnsString(std::u16string_view v) {
  VARIANT value{};
  value.vt = com::VT_BSTR;
  // The explicit length keeps embedded null characters.
  value.bstrVal = com::SysAllocStringLen(v.data(), static_cast<uint32_t>(v.size()));
  return Returns(value);
}

Answer Answer::ReturnsDispatch(com::IDispatch* object) {
  VARIANT value{};
  value.vt = com::VT_DISPATCH;
  value.pdispVal = object;
  // The answer's deleter will release one reference through VariantClear; this supplies it and
  // leaves the caller's own untouched.
  if (object != nullptr) object->AddRef();
  return Returns(value);
}

Answer Answer::Refuses(com::HRESULT code) {
  Answer a;
  a.code = code;
  return a;
}

Answer Answer::Raises(std::u16string_view source, std::u16string_view description) {
  Answer a;
  a.code = com::DISP_E_EXCEPTION;
  a.exception_source = source;
  a.exception_description = description;
  return a;
}

Answer Answer::Runs(Run run) {
  Answer a;
  a.run = std::move(run);
  return a;
}

// Counts objects, not references: Live stays above zero as long as one leaked reference keeps an
// object from being destroyed.
ScriptedDispatch::ScriptedDispatch() { ++g_live; }
ScriptedDispatch::~ScriptedDispatch() { --g_live; }
int ScriptedDispatch::Live() noexcept { return g_live; }

void ScriptedDispatch::Member(const std::string& name, com::DISPID dispid) {
  dispids_[Upper(name)] = dispid;
}

void ScriptedDispatch::On(com::DISPID dispid, uint16_t flags, Answer answer) {
  // A second answer for the same pair replaces the first. The flags must match exactly: an answer
  // for METHOD|GET is not found by a call with GET alone.
  answers_[{dispid, flags}] = std::move(answer);
}

com::HRESULT ScriptedDispatch::GetTypeInfoCount(uint32_t* count) {
  if (count != nullptr) *count = 0;
  return com::E_NOTIMPL;
}

com::HRESULT ScriptedDispatch::GetIDsOfNames(const com::IID& iid, const com::OLECHAR* const* names,
                                             uint32_t count, com::LCID lcid, com::DISPID* dispids) {
  std::string name = com::Utf16ToUtf8(names[0]);
  log_.push_back("names " + name + " " + Hex(lcid, 4));
  if (iid != com::IID_NULL) return com::DISP_E_UNKNOWNINTERFACE;
  // Every id is reset first, so a failed lookup leaves no stale id behind.
  for (uint32_t i = 0; i < count; ++i) dispids[i] = com::DISPID_UNKNOWN;
  auto found = dispids_.find(Upper(name));
  // One name per lookup is served; asking for argument names as well is answered as unknown.
  if (found == dispids_.end() || count != 1) return com::DISP_E_UNKNOWNNAME;
  dispids[0] = found->second;
  return com::S_OK;
}

com::HRESULT ScriptedDispatch::Invoke(com::DISPID dispid, const com::IID& iid, com::LCID lcid,
                                      uint16_t flags, com::DISPPARAMS* params, VARIANT* result,
                                      com::EXCEPINFO* excepinfo, uint32_t*) {
  // A complete line reads "invoke 5 METHOD|GET 0x0800 [I4 1, BSTR 'a'] named[] result"; a put
  // shows "named[-3]", the id DISPID_PROPERTYPUT.
  std::string line = "invoke " + std::to_string(dispid) + " " + FlagsName(flags) + " " +
                     Hex(lcid, 4) + (iid == com::IID_NULL ? "" : " riid?") + " [";
  // rgvarg holds the arguments last to first, so counting down logs them in the order they were
  // written. Testing before the decrement ends the unsigned loop at 0.
  for (uint32_t i = params->cArgs; i-- > 0;) {
    line += DescribeVariant(params->rgvarg[i]);
    if (i > 0) line += ", ";
  }
  line += "] named[";
  for (uint32_t i = 0; i < params->cNamedArgs; ++i) {
    if (i > 0) line += ",";
    line += std::to_string(params->rgdispidNamedArgs[i]);
  }
  line += result != nullptr ? "] result" : "] no-result";
  log_.push_back(std::move(line));

  auto found = answers_.find({dispid, flags});
  if (found == answers_.end()) return com::DISP_E_MEMBERNOTFOUND;
  const Answer& answer = found->second;
  // A function answers the whole call; the scripted code, value and exception texts below are then
  // not used.
  if (answer.run) return answer.run(*params, result);
  if (answer.code == com::DISP_E_EXCEPTION && excepinfo != nullptr) {
    // Frees strings left from before, which the assignments below would otherwise leak. The new
    // ones belong to the caller.
    com::ClearExcepInfo(excepinfo);
    excepinfo->bstrSource = com::SysAllocStringLen(
        answer.exception_source.data(), static_cast<uint32_t>(answer.exception_source.size()));
    excepinfo->bstrDescription =
        com::SysAllocStringLen(answer.exception_description.data(),
                               static_cast<uint32_t>(answer.exception_description.size()));
    excepinfo->scode = com::E_FAIL;
  }
  if (com::SUCCEEDED(answer.code) && answer.value && result != nullptr) {
    // A copy, so the same answer can serve repeated calls while each caller clears its own result.
    com::VariantCopy(result, answer.value.get());
  }
  return answer.code;
}

void RegisterScriptedClass() {
  com::RegisterClass(kScriptedProgId, kScriptedClsid, [](const com::IID& iid, void** object) {
    // Moving out of g_next makes it serve a single creation. The local reference ends on return,
    // so the object lives on through the one QueryInterface adds, and goes at once if the
    // interface is refused and nobody else holds it.
    com::ComPtr<ScriptedDispatch> served =
        g_next ? std::move(g_next) : com::MakeCom<ScriptedDispatch>();
    return served->QueryInterface(iid, object);
  });
}

// Replaces an object still waiting to be served. One that is never created stays held here and
// keeps counting in Live; passing an empty pointer drops it.
void ServeNextCreation(com::ComPtr<ScriptedDispatch> object) { g_next = std::move(object); }

}  // namespace clientes

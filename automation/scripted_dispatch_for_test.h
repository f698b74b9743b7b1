// ScriptedDispatch: a test automation object that records every GetIDsOfNames and Invoke it
// receives and answers each as the test scripted it.
//
// The script: Member(name, dispid) makes a name known (matched without regard to case,
// under any LCID); On(dispid, flags, answer) says how Invoke answers that member called in
// that way. Unscripted names answer DISP_E_UNKNOWNNAME, unscripted calls
// DISP_E_MEMBERNOTFOUND. An Answer returns a value, refuses with a code, raises a server
// exception (DISP_E_EXCEPTION with its texts), or runs a function of the test's own (to
// change by-reference arguments, for instance).
//
// The record, one line per call, in the order received:
//   "names LOCKTYPE 0x0800"                              GetIDsOfNames: name, LCID
//   "invoke 2 PUT 0x0800 [I4 3] named[-3] no-result"     Invoke: DISPID, flags, LCID,
//                                                        arguments first to last, named
//                                                        DISPIDs, whether a result VARIANT
//                                                        was passed
// DescribeVariant gives the text of one argument ("I4 3", "BSTR 'text'", "BYREF|I4 5").
//
// Every object counts itself in Live(), so a test can tell that the bridge released every
// reference it took (Live() back to 0 once the test dropped its own).
#ifndef CLIENTES_AUTOMATION_SCRIPTED_DISPATCH_FOR_TEST_H_
#define CLIENTES_AUTOMATION_SCRIPTED_DISPATCH_FOR_TEST_H_

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/com/com_object.h"
#include "platform/com/com_ptr.h"
#include "platform/com/guid.h"
#include "platform/com/interfaces.h"

namespace clientes {

// How one scripted member call answers.
struct Answer {
  using Run = std::function<com::HRESULT(com::DISPPARAMS& params, com::VARIANT* result)>;

  com::HRESULT code = com::S_OK;
  std::shared_ptr<com::VARIANT> value;  // copied into the result VARIANT when one is passed
  std::u16string exception_source;
  std::u16string exception_description;
  Run run;

  // Accepts the call with 'value' as its result (the answer takes ownership of 'value').
  static Answer Returns(com::VARIANT value);
  static Answer ReturnsInt(int32_t v);
  static Answer ReturnsBool(bool v);
  static Answer ReturnsString(std::u16string_view v);
  static Answer ReturnsDispatch(com::IDispatch* object);  // adds a reference; nullptr allowed
  // Accepts the call without a result.
  static Answer Accepts() { return Answer{}; }
  // Refuses the call with 'code'.
  static Answer Refuses(com::HRESULT code = com::DISP_E_MEMBERNOTFOUND);
  // Refuses with DISP_E_EXCEPTION and these texts.
  static Answer Raises(std::u16string_view source, std::u16string_view description);
  // Runs 'run', which answers the call.
  static Answer Runs(Run run);
};

class ScriptedDispatch : public com::ComObject<com::IDispatch> {
 public:
  ScriptedDispatch();
  ~ScriptedDispatch() override;

  // Objects of this class alive now.
  static int Live() noexcept;

  void Member(const std::string& name, com::DISPID dispid);
  void On(com::DISPID dispid, uint16_t flags, Answer answer);

  const std::vector<std::string>& log() const noexcept { return log_; }
  void ClearLog() { log_.clear(); }

  com::HRESULT GetTypeInfoCount(uint32_t* count) override;
  com::HRESULT GetIDsOfNames(const com::IID& iid, const com::OLECHAR* const* names, uint32_t count,
                             com::LCID lcid, com::DISPID* dispids) override;
  com::HRESULT Invoke(com::DISPID dispid, const com::IID& iid, com::LCID lcid, uint16_t flags,
                      com::DISPPARAMS* params, com::VARIANT* result, com::EXCEPINFO* excepinfo,
                      uint32_t* arg_error) override;

 private:
  std::map<std::string, com::DISPID> dispids_;  // upper-case names
  std::map<std::pair<com::DISPID, uint16_t>, Answer> answers_;
  std::vector<std::string> log_;
};

// The text of one VARIANT as the record shows arguments.
std::string DescribeVariant(const com::VARIANT& v);

// The ProgID and CLSID ScriptedDispatch is registered under.
inline constexpr const char* kScriptedProgId = "Clientes.ScriptedTest";
inline constexpr com::CLSID kScriptedClsid = {
    0x5C219700, 0x7E57, 0x4A11, {0x80, 0x00, 0x53, 0x43, 0x52, 0x49, 0x50, 0x54}};

// Registers the class; CoCreateInstance then hands out the object given to
// ServeNextCreation (once), or else a new unscripted one.
void RegisterScriptedClass();
void ServeNextCreation(com::ComPtr<ScriptedDispatch> object);

}  // namespace clientes

#endif  // CLIENTES_AUTOMATION_SCRIPTED_DISPATCH_FOR_TEST_H_

// NameTableDispatch: an IDispatch object written as a table of members, each a name, a
// DISPID and a handler per way of calling it (method, property get, put, put by
// reference). A derived class lists its members in its constructor:
//
//   class Counter : public NameTableDispatch {
//    public:
//     Counter() {
//       AddMembers({{.name = "Count", .dispid = 1,
//                    .get = [this](DispatchCall& call) { return call.ReturnInt32(count_); },
//                    .put = [this](DispatchCall& call) { return call.GetInt32(0, &count_); }}});
//     }
//    private:
//     int32_t count_ = 0;
//   };
//
// Objects of one class may share one table built once (ShareMembers): their handlers then
// capture nothing and reach the object through DispatchCall::object(), so making an object
// costs no table.
//
// GetIDsOfNames matches member names without regard to ASCII case, for any LCID; names of
// parameters are not known (DISPID_UNKNOWN, DISP_E_UNKNOWNNAME). Invoke finds the member
// by DISPID (DISP_E_MEMBERNOTFOUND when none) and picks the handler the flags ask for: the
// method for DISPATCH_METHOD, the getter for DISPATCH_PROPERTYGET (METHOD|PROPERTYGET
// tries the method first), the putter for DISPATCH_PROPERTYPUT, the reference putter for
// DISPATCH_PROPERTYPUTREF; a missing handler is DISP_E_MEMBERNOTFOUND. A put must name its
// last argument DISPID_PROPERTYPUT (else DISP_E_PARAMNOTFOUND); other calls take no named
// arguments (DISP_E_NONAMEDARGS). A riid other than IID_NULL is DISP_E_UNKNOWNINTERFACE.
// Handlers return the HRESULT Invoke answers.
#ifndef CLIENTES_PLATFORM_COM_NAME_TABLE_DISPATCH_H_
#define CLIENTES_PLATFORM_COM_NAME_TABLE_DISPATCH_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/com_object.h"
#include "platform/com/com_ptr.h"
#include "platform/com/interfaces.h"

namespace clientes::com {

class NameTableDispatch;

// One Invoke as a handler sees it. Arguments are numbered in the order the caller wrote
// them: Arg(0) is the first (rgvarg[cArgs - 1]); for a put the assigned value is the last
// argument, Arg(ArgCount() - 1). Valid only during the handler.
class DispatchCall {
 public:
  DispatchCall(NameTableDispatch& object, DISPID dispid, DISPPARAMS& params, VARIANT* result,
               EXCEPINFO* excepinfo, uint32_t* arg_error) noexcept;

  // The object whose member is called.
  NameTableDispatch& object() const noexcept { return object_; }
  DISPID dispid() const noexcept { return dispid_; }

  size_t ArgCount() const noexcept { return params_.cArgs; }
  // Argument i with VT_BYREF|VT_VARIANT followed to the VARIANT it points at.
  // REQUIRES: i < ArgCount().
  const VARIANT& Arg(size_t i) const noexcept;
  // Argument i is absent: beyond ArgCount(), or VT_ERROR DISP_E_PARAMNOTFOUND (the
  // caller's mark for an omitted optional argument).
  bool IsMissing(size_t i) const noexcept;

  // DISP_E_BADPARAMCOUNT unless min <= ArgCount() <= max.
  HRESULT RequireArgs(size_t min, size_t max) const noexcept;

  // Argument readers, by value or through VT_BYREF. They answer DISP_E_PARAMNOTFOUND for
  // an absent argument and DISP_E_TYPEMISMATCH (or DISP_E_OVERFLOW) for one of the wrong
  // type, setting the argument-error index. GetInt32 takes any integer type, VT_BOOL, and
  // VT_R4/VT_R8/VT_CY/VT_DECIMAL rounded half to even; GetString takes VT_BSTR (the null
  // BSTR is ""); GetDispatch takes VT_DISPATCH, VT_UNKNOWN that answers IDispatch, and
  // VT_EMPTY or a null pointer as nullptr.
  HRESULT GetInt32(size_t i, int32_t* out) const noexcept;
  HRESULT GetString(size_t i, std::u16string* out) const;
  HRESULT GetDispatch(size_t i, ComPtr<IDispatch>* out) const noexcept;

  // Result writers: each replaces the result VARIANT (cleared first) and answers S_OK, or
  // does nothing but answer S_OK when the caller passed no result VARIANT.
  HRESULT Return(const VARIANT& value) noexcept;  // a deep copy (VariantCopy)
  HRESULT ReturnInt32(int32_t value) noexcept;
  HRESULT ReturnBool(bool value) noexcept;
  HRESULT ReturnString(std::u16string_view value) noexcept;
  HRESULT ReturnDispatch(IDispatch* value) noexcept;  // adds a reference; nullptr allowed

  // Reports a server failure: fills the caller's EXCEPINFO (when given) with the texts and
  // `scode`, and returns DISP_E_EXCEPTION for the handler to answer.
  HRESULT Raise(std::u16string_view source, std::u16string_view description,
                SCODE scode = E_FAIL) noexcept;

 private:
  HRESULT ArgError(size_t i, HRESULT code) const noexcept;
  VARIANT* PrepareResult() noexcept;

  NameTableDispatch& object_;
  DISPID dispid_;
  DISPPARAMS& params_;
  VARIANT* result_;
  EXCEPINFO* excepinfo_;
  uint32_t* arg_error_;
};

using DispatchHandler = std::function<HRESULT(DispatchCall& call)>;

// One member; the ways of calling it that it does not answer stay empty.
struct DispatchMember {
  std::string name = {};  // ASCII; matched without regard to case
  DISPID dispid = DISPID_UNKNOWN;
  DispatchHandler method = {};
  DispatchHandler get = {};
  DispatchHandler put = {};
  DispatchHandler put_ref = {};
};
using DispatchMembers = std::vector<DispatchMember>;

class NameTableDispatch : public ComObject<IDispatch> {
 public:
  HRESULT GetTypeInfoCount(uint32_t* count) override;
  HRESULT GetIDsOfNames(const IID& iid, const OLECHAR* const* names, uint32_t count, LCID lcid,
                        DISPID* dispids) override;
  HRESULT Invoke(DISPID dispid, const IID& iid, LCID lcid, uint16_t flags, DISPPARAMS* params,
                 VARIANT* result, EXCEPINFO* excepinfo, uint32_t* arg_error) override;

 protected:
  NameTableDispatch() = default;
  ~NameTableDispatch() override = default;

  // Adds members; a later member with the name or DISPID of an earlier one replaces it.
  void AddMembers(DispatchMembers members);
  // Answers with `members`, a table of handlers that capture no object (see above), in place
  // of any members added before. Neither is to be called from a handler while it runs.
  void ShareMembers(std::shared_ptr<const DispatchMembers> members);
  // The member of `dispid`; nullptr when there is none.
  const DispatchMember* FindMember(DISPID dispid) const;

 private:
  // A handful of members each: a scan is quicker than a hash, and names need no copy.
  std::shared_ptr<const DispatchMembers> members_ = std::make_shared<const DispatchMembers>();
};

}  // namespace clientes::com

#endif  // CLIENTES_PLATFORM_COM_NAME_TABLE_DISPATCH_H_

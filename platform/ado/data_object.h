// DataObject: the automation-object base of the connection, record set, fields collection
// and field, on top of the name-table IDispatch.
//
// Members are declared with the ways they can be called. A handler reports a failure by
// throwing DataError; the object answers DISP_E_EXCEPTION with the object's source name
// and the error's sentence (any other exception the same way with its text, except
// std::bad_alloc, which is E_OUTOFMEMORY). A caller that tries the ways of calling one after
// another (method, then property get, then put) must see the data source's own complaint whatever
// attempt it ends on, so once a call of a member has failed (with the data source's
// complaint, or refusing its arguments), the ways that member does not have answer the same
// failure until a call of another member, or a call that succeeds; otherwise they answer
// DISP_E_MEMBERNOTFOUND. DISPATCH_METHOD|DISPATCH_PROPERTYGET runs
// the method when the member has one and the property get otherwise.
//
// An object made at every call (a field) shares its class's table, built once by
// SharedDataMembers from handlers that capture nothing and reach the object through
// DispatchCall::object().
#ifndef CLIENTES_PLATFORM_ADO_DATA_OBJECT_H_
#define CLIENTES_PLATFORM_ADO_DATA_OBJECT_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/name_table_dispatch.h"

namespace clientes {

class DataObject : public com::NameTableDispatch {
 public:
  com::HRESULT Invoke(com::DISPID dispid, const com::IID& iid, com::LCID lcid, uint16_t flags,
                      com::DISPPARAMS* params, com::VARIANT* result, com::EXCEPINFO* excepinfo,
                      uint32_t* arg_error) override;

 protected:
  // `source`, which outlives the object (a literal), names it in the failures it reports.
  explicit DataObject(std::u16string_view source) : source_(source) {}
  ~DataObject() override = default;

  using Handler = std::function<com::HRESULT(com::DispatchCall&)>;
  struct Member {
    std::string name;
    com::DISPID dispid;
    Handler method = nullptr;
    Handler get = nullptr;
    Handler put = nullptr;
    Handler put_ref = nullptr;
  };
  void AddDataMembers(std::vector<Member> members);
  static std::shared_ptr<const com::DispatchMembers> SharedDataMembers(std::vector<Member> members);

  // A property over `*value`, which the object owns: read at any time, assigned after
  // `before_put` (which throws DataError when the property may not change now). A text
  // property holds UTF-8.
  static Member TextProperty(std::string name, com::DISPID dispid, std::string* value,
                             std::function<void()> before_put);
  static Member Int32Property(std::string name, com::DISPID dispid, int32_t* value,
                              std::function<void()> before_put);
  // A method that takes no arguments and answers nothing: it runs `action`.
  static Member Procedure(std::string name, com::DISPID dispid, std::function<void()> action);

  // For the get of a property that takes no arguments, called with some: a caller trying
  // the ways of calling after an assignment to the property failed (see above) sees that
  // failure again; otherwise DISP_E_BADPARAMCOUNT.
  com::HRESULT RefuseArguments(com::DispatchCall& call) const;

 private:
  struct Failure {
    com::DISPID dispid;
    com::HRESULT code;           // DISP_E_EXCEPTION for the data source's own complaint
    std::u16string description;  // its sentence
  };

  // The members as the name table takes them, each handler keeping its object's failure for
  // the ways the member does not have; no exception leaves a handler.
  static com::DispatchMembers KeepingFailures(std::vector<Member> members);
  com::HRESULT Raise(com::DispatchCall& call, const Failure& failure) const;

  std::u16string_view source_;
  std::optional<Failure> failure_;
};

// Reads text argument i as UTF-8; the argument readers' failures otherwise.
com::HRESULT GetUtf8(const com::DispatchCall& call, size_t i, std::string* out);

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_ADO_DATA_OBJECT_H_

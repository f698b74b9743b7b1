// ArgumentList: the DISPPARAMS of one automation call, built from a send's arguments.
//
// rgvarg holds one VARIANT per argument in reverse order (rgvarg[0] is the last argument).
// Each argument goes over by value, or by reference when it is ByRef(variable): the VARIANT
// then points at a slot the list holds for the call. After the call WriteBackAndRelease
// gives every by-reference variable the slot's new content and frees everything the list
// acquired (strings, SAFEARRAYs, interface references); the destructor frees what is left
// without writing back, so unwinding leaks nothing. The arguments must outlive the list.
// Lists of up to kInlineArguments arguments allocate nothing of their own.
#ifndef CLIENTES_AUTOMATION_ARGUMENT_LIST_H_
#define CLIENTES_AUTOMATION_ARGUMENT_LIST_H_

#include <cstddef>
#include <memory>
#include <span>

#include "core/value.h"
#include "platform/com/interfaces.h"

namespace clientes {

class ArgumentList {
 public:
  static constexpr size_t kInlineArguments = 4;

  explicit ArgumentList(std::span<Value> args);
  ~ArgumentList();
  ArgumentList(const ArgumentList&) = delete;
  ArgumentList& operator=(const ArgumentList&) = delete;

  com::DISPPARAMS* params() noexcept { return &params_; }
  size_t size() const noexcept { return params_.cArgs; }

  // Names the last argument DISPID_PROPERTYPUT for a property put (no-op without arguments),
  // and takes the name away again.
  void NameLastForPut() noexcept;
  void UnnameLast() noexcept;

  // After the call: writes back the by-reference arguments, then clears every VARIANT.
  void WriteBackAndRelease();

 private:
  union SlotData {
    int32_t i4;
    int64_t i8;
    double r8;
    int16_t boolean;
    com::BSTR bstr;
    com::IDispatch* dispatch;
    com::SAFEARRAY* array;
  };
  struct Slot {
    SlotData data;
    Value* variable;  // the variable of a by-reference argument; nullptr when by value
  };

  void Convert(const Value& arg, com::VARIANT& variant, Slot& slot);
  void ConvertByReference(Value& variable, com::VARIANT& variant, Slot& slot);
  void Release() noexcept;

  com::VARIANT inline_variants_[kInlineArguments] = {};
  Slot inline_slots_[kInlineArguments] = {};
  std::unique_ptr<com::VARIANT[]> heap_variants_;
  std::unique_ptr<Slot[]> heap_slots_;
  com::VARIANT* variants_;
  Slot* slots_;
  com::DISPID put_name_ = com::DISPID_PROPERTYPUT;
  com::DISPPARAMS params_{};
  bool released_ = false;
};

}  // namespace clientes

#endif  // CLIENTES_AUTOMATION_ARGUMENT_LIST_H_

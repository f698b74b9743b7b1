// VTWrapper and VTArrayWrapper: program values that carry an explicit VARIANT type.
//
// A VTWrapper holds `vt` (a VARIANT type code) and `Value`. With vt VT_UNKNOWN (13) or
// VT_BYREF|VT_UNKNOWN (0x400D) and an interface pointer as Value it stands for that
// interface: the wrapper then holds one reference of its own on it for as long as it
// carries it, so the interface stays usable while the wrapper lives. Other vt values cannot
// be passed to automation (the bridge passes VT_EMPTY and writes a trace line).
//
// A VTArrayWrapper (derived from VTWrapper) stands for a SAFEARRAY: `vt` is the element type
// and Value the elements as an array (or, for VT_I1/VT_UI1, a byte string). Its "[]" reads
// and assigns elements of Value.
//
// Messages: NEW(vt, value) stores both and returns the object; VT, VALUE read, _VT, _VALUE
// assign (answering the value assigned).
#ifndef CLIENTES_AUTOMATION_VT_WRAPPER_H_
#define CLIENTES_AUTOMATION_VT_WRAPPER_H_

#include <cstdint>
#include <memory>
#include <string>

#include "core/object.h"
#include "core/value.h"
#include "platform/com/com_ptr.h"
#include "platform/com/interfaces.h"

namespace clientes {

class VTWrapper : public Object {
 public:
  VTWrapper() = default;
  VTWrapper(Value vt, Value value);
  std::string ClassName() const override { return "VTWRAPPER"; }

  const Value& vt() const noexcept { return vt_; }
  const Value& value() const noexcept { return value_; }
  void SetVt(Value vt);
  void SetValue(Value value);

  // The interface the wrapper carries (vt 13 or 0x400D with a pointer), or nullptr.
  com::IUnknown* Unknown() const noexcept { return held_.Get(); }
  // A slot holding Unknown(), for passing it as VT_BYREF|VT_UNKNOWN; valid while the
  // wrapper lives.
  com::IUnknown** UnknownSlot() noexcept;

 protected:
  const MethodTable* Methods() const override;

 private:
  void TakeInterface();

  Value vt_;
  Value value_;
  com::ComPtr<com::IUnknown> held_;
  com::IUnknown* slot_ = nullptr;
};

class VTArrayWrapper : public VTWrapper {
 public:
  VTArrayWrapper() = default;
  VTArrayWrapper(Value vt, Value value) : VTWrapper(std::move(vt), std::move(value)) {}
  std::string ClassName() const override { return "VTARRAYWRAPPER"; }

 protected:
  const MethodTable* Methods() const override;
};

// A VTWrapper of type 'vt' carrying 'unknown' (nullptr allowed), with its own reference.
Value MakeUnknownWrapper(uint16_t vt, com::IUnknown* unknown);

// A VTArrayWrapper of element type 'vt' over 'elements'.
Value MakeArrayWrapper(uint16_t vt, Value elements);

// The wrapper a value holds, or nullptr.
VTWrapper* AsVTWrapper(const Value& v) noexcept;

}  // namespace clientes

#endif  // CLIENTES_AUTOMATION_VT_WRAPPER_H_

// ComPtr<T>: owns one reference on a COM-style interface and releases it when it goes.
//
// Taking a pointer says how its reference is counted: Adopt takes over a reference the
// caller already holds (what a factory or an out parameter gave it); Retain adds one of
// its own. Copies are explicit (Copy adds a reference); moves transfer it. Receive is for
// out parameters: it releases what is held and gives the slot for the callee to fill.
#ifndef CLIENTES_PLATFORM_COM_COM_PTR_H_
#define CLIENTES_PLATFORM_COM_COM_PTR_H_

#include <concepts>
#include <cstddef>
#include <utility>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"

namespace clientes::com {

template <class T>
class ComPtr {
 public:
  ComPtr() noexcept = default;
  ComPtr(std::nullptr_t) noexcept {}  // NOLINT: a null pointer reads naturally as a ComPtr
  ~ComPtr() { Reset(); }

  // Takes over the reference the caller holds on `pointer` (may be nullptr).
  static ComPtr Adopt(T* pointer) noexcept {
    ComPtr result;
    result.pointer_ = pointer;
    return result;
  }
  // Adds a reference of its own to `pointer` (may be nullptr).
  static ComPtr Retain(T* pointer) noexcept {
    if (pointer != nullptr) pointer->AddRef();
    return Adopt(pointer);
  }

  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ComPtr(ComPtr&& other) noexcept : pointer_(other.Detach()) {}
  template <class U>
  requires std::convertible_to<U*, T*> ComPtr(ComPtr<U>&& other)
  noexcept : pointer_(other.Detach()) {}  // NOLINT: upcast
  ComPtr& operator=(ComPtr&& other) noexcept {
    if (this != &other) {
      Reset();
      pointer_ = other.Detach();
    }
    return *this;
  }

  // A second owner of the same interface.
  ComPtr Copy() const noexcept { return Retain(pointer_); }

  T* Get() const noexcept { return pointer_; }
  T* operator->() const noexcept { return pointer_; }
  explicit operator bool() const noexcept { return pointer_ != nullptr; }

  // Gives up the reference without releasing it; the caller now owns it.
  T* Detach() noexcept { return std::exchange(pointer_, nullptr); }
  void Reset() noexcept {
    if (T* old = Detach()) old->Release();
  }

  // Releases what is held; the callee writes a pointer carrying one reference into the slot.
  T** Receive() noexcept {
    Reset();
    return &pointer_;
  }
  void** ReceiveVoid() noexcept { return reinterpret_cast<void**>(Receive()); }

  // QueryInterface for U into *out; E_POINTER when nothing is held.
  template <class U>
  HRESULT As(ComPtr<U>* out) const noexcept {
    if (pointer_ == nullptr) {
      out->Reset();
      return E_POINTER;
    }
    return pointer_->QueryInterface(U::kIid, out->ReceiveVoid());
  }

 private:
  T* pointer_ = nullptr;
};

}  // namespace clientes::com

#endif  // CLIENTES_PLATFORM_COM_COM_PTR_H_

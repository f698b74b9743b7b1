// ComObject<Interfaces...>: the reference counting and QueryInterface that every object of
// this layer shares, so that an object is its interfaces' methods and nothing else:
//
//   class Counter : public ComObject<IDispatch> { ... IDispatch methods ... };
//   ComPtr<Counter> counter = MakeCom<Counter>();
//
// QueryInterface answers IID_IUnknown, each listed interface's kIid and the kIid of each
// interface it extends (IDispatch for an interface derived from IDispatch). A new object
// starts with one reference, owned by whoever made it (MakeCom hands it to a ComPtr); the
// last Release deletes it through its virtual destructor.
#ifndef CLIENTES_PLATFORM_COM_COM_OBJECT_H_
#define CLIENTES_PLATFORM_COM_COM_OBJECT_H_

#include <cstdint>
#include <type_traits>
#include <utility>

#include "platform/com/com_ptr.h"
#include "platform/com/interfaces.h"

namespace clientes::com {

namespace internal {

// Whether interface I is, or extends, the interface named `iid`.
template <class I>
bool Implements(const IID& iid) noexcept {
  if constexpr (std::is_void_v<I>) {
    return false;
  } else {
    return iid == I::kIid || Implements<typename I::Base>(iid);
  }
}

template <class First, class... Rest>
struct FirstOf {
  using Type = First;
};

}  // namespace internal

template <class... Interfaces>
class ComObject : public Interfaces... {
  static_assert(sizeof...(Interfaces) > 0, "a ComObject implements at least one interface");

 public:
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  HRESULT QueryInterface(const IID& iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown) {
      *object = static_cast<IUnknown*>(static_cast<Primary*>(this));
    } else {
      ((*object == nullptr && internal::Implements<Interfaces>(iid)
            ? (*object = static_cast<Interfaces*>(this), true)
            : false),
       ...);
    }
    if (*object == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  uint32_t AddRef() override { return ++references_; }
  uint32_t Release() override {
    uint32_t left = --references_;
    if (left == 0) delete this;
    return left;
  }

  // The current count, for tests and diagnostics.
  uint32_t RefCount() const noexcept { return references_; }

  // The object's identity as IUnknown (no reference added).
  IUnknown* AsUnknown() noexcept { return static_cast<Primary*>(this); }

 protected:
  ComObject() = default;
  ~ComObject() override = default;

 private:
  using Primary = typename internal::FirstOf<Interfaces...>::Type;
  uint32_t references_ = 1;
};

// Makes a T and gives its first reference to the returned ComPtr.
template <class T, class... Args>
ComPtr<T> MakeCom(Args&&... args) {
  return ComPtr<T>::Adopt(new T(std::forward<Args>(args)...));
}

}  // namespace clientes::com

#endif  // CLIENTES_PLATFORM_COM_COM_OBJECT_H_

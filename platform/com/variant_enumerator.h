// VariantEnumerator: an IEnumVARIANT over a fixed list of values, for collections that
// answer DISPID_NEWENUM.
//
// Make copies the values (VariantCopy); the enumerator and its clones share those copies,
// which are cleared when the last of them is released. Next hands out further deep copies.
#ifndef CLIENTES_PLATFORM_COM_VARIANT_ENUMERATOR_H_
#define CLIENTES_PLATFORM_COM_VARIANT_ENUMERATOR_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/com/com_object.h"
#include "platform/com/com_ptr.h"
#include "platform/com/interfaces.h"

namespace clientes::com {

class VariantEnumerator : public ComObject<IEnumVARIANT> {
 public:
  // A new enumerator over copies of `items`, positioned before the first.
  static ComPtr<IEnumVARIANT> Make(std::span<const VARIANT> items);

  HRESULT Next(uint32_t count, VARIANT* items, uint32_t* fetched) override;
  HRESULT Skip(uint32_t count) override;
  HRESULT Reset() override;
  HRESULT Clone(IEnumVARIANT** copy) override;

 private:
  class Items;
  VariantEnumerator(std::shared_ptr<const Items> items, size_t position) noexcept;

  std::shared_ptr<const Items> items_;
  size_t position_;
};

}  // namespace clientes::com

#endif  // CLIENTES_PLATFORM_COM_VARIANT_ENUMERATOR_H_

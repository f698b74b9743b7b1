/*
 * Walks a fixed list of variants that an enumerator shares with its clones. The list is not
 * changed once built, and a shared_ptr keeps it alive until the last enumerator goes. Each
 * enumerator has its own position, which Next and Skip advance and Reset returns to the start.
 */
#include "platform/com/variant_enumerator.h"

#include <new>
#include <utility>

namespace clientes::com {

// The enumerated values, owned: cleared when the last enumerator sharing them goes.
class VariantEnumerator::Items {
 public:
  // The vector starts its elements as VT_EMPTY, which VariantCopy needs because it clears its
  // destination first.
  explicit Items(std::span<const VARIANT> items) : values_(items.size()) {
    for (size_t k = 0; k < items.size(); ++k) VariantCopy(&values_[k], &items[k]);
  }
  ~Items() {
    for (VARIANT& value : values_) VariantClear(&value);
  }
  // A member-wise copy would own the same strings and references twice and clear them twice.
  Items(const Items&) = delete;
  Items& operator=(const Items&) = delete;

  size_t size() const noexcept { return values_.size(); }
  const VARIANT& operator[](size_t k) const noexcept { return values_[k]; }

 private:
  std::vector<VARIANT> values_;
};

ComPtr<IEnumVARIANT> VariantEnumerator::Make(std::span<const VARIANT> items) {
  return ComPtr<IEnumVARIANT>::Adopt(new VariantEnumerator(std::make_shared<Items>(items), 0));
}

VariantEnumerator::VariantEnumerator(std::shared_ptr<const Items> items, size_t position) noexcept
    : items_(std::move(items)), position_(position) {}

// The caller's slots must be initialised, since VariantCopy clears them. With three values, asking
// for two gives S_OK, and asking again gives S_FALSE with one fetched.
HRESULT VariantEnumerator::Next(uint32_t count, VARIANT* items, uint32_t* fetched) {
  if (items == nullptr && count > 0) return E_POINTER;
  uint32_t copied = 0;
  while (copied < count && position_ < items_->size()) {
    HRESULT hr = VariantCopy(&items[copied], &(*items_)[position_]);
    if (FAILED(hr)) {
      for (uint32_t k = 0; k < copied; ++k) VariantClear(&items[k]);
      if (fetched != nullptr) *fetched = 0;
      return hr;
    }
    ++copied;
    ++position_;
  }
  if (fetched != nullptr) *fetched = copied;
  return copied == count ? S_OK : S_FALSE;
}

HRESULT VariantEnumerator::Skip(uint32_t count) {
  // Comparing with what is left avoids an overflow in position_ + count. Skipping exactly to the
  // end still counts as success.
  const size_t left = items_->size() - position_;
  if (count > left) {
    position_ = items_->size();
    return S_FALSE;
  }
  position_ += count;
  return S_OK;
}

HRESULT VariantEnumerator::Reset() {
  position_ = 0;
  return S_OK;
}

HRESULT VariantEnumerator::Clone(IEnumVARIANT** copy) {
  if (copy == nullptr) return E_POINTER;
  *copy = new (std::nothrow) VariantEnumerator(items_, position_);
  return *copy == nullptr ? E_OUTOFMEMORY : S_OK;
}

}  // namespace clientes::com

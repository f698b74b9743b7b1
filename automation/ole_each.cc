/*
 * Steps through a collection from one of two sources chosen at construction: an array of elements
 * or a COM enumerator. Next takes one item at a time, and with neither source it answers false at
 * once. Finish lets the enumerator go, called by Next at the end or by the destructor when the
 * loop is left early.
 */
#include "automation/ole_each.h"

#include "automation/pointer_number.h"
#include "automation/tole_auto.h"
#include "automation/variant_conversion.h"
#include "automation/vt_wrapper.h"

namespace clientes {

OleEach::OleEach(const Value& collection) : collection_(collection) {
  if (auto* wrapper = dynamic_cast<VTArrayWrapper*>(AsVTWrapper(collection))) {
    if (wrapper->value().IsArray()) elements_ = wrapper->value().Arr();
    return;
  }
  ole_ = AsOleAuto(collection);
  if (ole_ == nullptr) return;
  // A handler's answer to a refusal is no enumerator: the iteration has nothing to step.
  ole_->NewEnumerator(&enumerator_);
  if (enumerator_) ole_->pOleEnumerator = PointerNumber(enumerator_.Get());
}

OleEach::~OleEach() { Finish(); }

bool OleEach::Next(Value* element) {
  if (elements_) {
    if (next_ >= elements_->size()) return false;
    *element = (*elements_)[next_++];
    return true;
  }
  if (!enumerator_) return false;
  com::VARIANT item{};
  uint32_t fetched = 0;
  // A failure ends the iteration just as S_FALSE does. Finish empties enumerator_, so further
  // calls keep answering false.
  if (enumerator_->Next(1, &item, &fetched) != com::S_OK) {
    com::VariantClear(&item);
    Finish();
    return false;
  }
  *element = VariantToValue(item);
  com::VariantClear(&item);
  return true;
}

void OleEach::Finish() noexcept {
  if (!enumerator_) return;
  // Clears the property only while it still holds this enumerator's number, so a nested loop over
  // the same object that has set its own is left alone. The comparison needs the pointer, hence
  // before Reset.
  if (ole_->pOleEnumerator.SameAs(PointerNumber(enumerator_.Get()))) ole_->pOleEnumerator = Value();
  enumerator_.Reset();
}

}  // namespace clientes

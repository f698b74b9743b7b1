// "FOR EACH" over an automation collection: a TOleAuto (through its enumerator) or a
// VTArrayWrapper (over its elements).
//
//   OleEach each(collection);
//   Value element;
//   while (each.Next(&element)) { ... }
//
// For a TOleAuto the iteration asks for the object's enumerator as OLENEWENUMERATOR does
// (raising the dispatch error when the object refuses) and sets pOleEnumerator while it runs; at
// its end (or when the OleEach goes) the enumerator is released and pOleEnumerator is nil again. An
// object that gives no enumerator, or a value of another kind, has no elements.
#ifndef CLIENTES_AUTOMATION_OLE_EACH_H_
#define CLIENTES_AUTOMATION_OLE_EACH_H_

#include <cstddef>

#include "core/value.h"
#include "platform/com/com_ptr.h"
#include "platform/com/interfaces.h"

namespace clientes {

class TOleAuto;

class OleEach {
 public:
  explicit OleEach(const Value& collection);
  ~OleEach();
  OleEach(const OleEach&) = delete;
  OleEach& operator=(const OleEach&) = delete;

  // The next element in *element; false, and the enumerator released, at the end.
  bool Next(Value* element);

 private:
  void Finish() noexcept;

  Value collection_;  // keeps the object alive while it is iterated
  TOleAuto* ole_ = nullptr;
  com::ComPtr<com::IEnumVARIANT> enumerator_;
  ArrayRef elements_;  // a VTArrayWrapper's elements
  size_t next_ = 0;
};

}  // namespace clientes

#endif  // CLIENTES_AUTOMATION_OLE_EACH_H_

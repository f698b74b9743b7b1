// Test objects that count how many of them are alive, so that a test can tell that every
// reference it handed out was released (the count returns to 0).
#ifndef CLIENTES_TESTING_COM_TRACKED_OBJECT_FOR_TEST_H_
#define CLIENTES_TESTING_COM_TRACKED_OBJECT_FOR_TEST_H_

#include "platform/com/com_object.h"
#include "platform/com/name_table_dispatch.h"

namespace clientes::com {

// An object with IUnknown only. `live` must outlive it.
class TrackedUnknown : public ComObject<IUnknown> {
 public:
  explicit TrackedUnknown(int* live) : live_(live) { ++*live_; }
  ~TrackedUnknown() override { --*live_; }

 private:
  int* live_;
};

// A dispatch object with no members. `live` must outlive it.
class TrackedDispatch : public NameTableDispatch {
 public:
  explicit TrackedDispatch(int* live) : live_(live) { ++*live_; }
  ~TrackedDispatch() override { --*live_; }

 private:
  int* live_;
};

}  // namespace clientes::com

#endif  // CLIENTES_TESTING_COM_TRACKED_OBJECT_FOR_TEST_H_

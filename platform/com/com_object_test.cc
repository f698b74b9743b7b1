/*
 * Tests reference counting, interface lookup and enumeration by comparing an object's own count,
 * or an outside `live` counter, with the owners expected at each step. Owners sit in an inner
 * scope or are reset by hand where `live` must be read after the last has gone. A reference
 * detached from a ComPtr passes to Adopt or to a VARIANT, which then releases it.
 */
#include "platform/com/com_object.h"

#include <gtest/gtest.h>

#include "platform/com/variant_enumerator.h"
#include "testing/com/tracked_object_for_test.h"

namespace clientes::com {
namespace {

// An object with two interfaces, to check identity and the interface walk.
class TwoFaced : public ComObject<IDispatch, IEnumVARIANT> {
 public:
  // The test owns the counter, which must outlive the object; it falls again only in the
  // destructor, so 0 shows that the last Release deleted the object.
  explicit TwoFaced(int* live) : live_(live) { ++*live_; }
  ~TwoFaced() override { --*live_; }
  HRESULT GetTypeInfoCount(uint32_t*) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(const IID&, const OLECHAR* const*, uint32_t, LCID, DISPID*) override {
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT Invoke(DISPID, const IID&, LCID, uint16_t, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                 uint32_t*) override {
    return DISP_E_MEMBERNOTFOUND;
  }
  HRESULT Next(uint32_t, VARIANT*, uint32_t*) override { return S_FALSE; }
  HRESULT Skip(uint32_t) override { return S_FALSE; }
  HRESULT Reset() override { return S_OK; }
  HRESULT Clone(IEnumVARIANT**) override { return E_NOTIMPL; }

 private:
  int* live_;
};

TEST(ComObject, QueryInterfaceAnswersEachInterfaceAndOneIdentity) {
  int live = 0;
  {
    auto object = MakeCom<TwoFaced>(&live);
    EXPECT_EQ(object->RefCount(), 1u);
    ComPtr<IDispatch> dispatch;
    ComPtr<IEnumVARIANT> enumerator;
    ASSERT_EQ(object.As(&dispatch), S_OK);
    ASSERT_EQ(object.As(&enumerator), S_OK);
    // MakeCom's first reference plus one for each successful As makes 3.
    EXPECT_EQ(object->RefCount(), 3u);
    ComPtr<IUnknown> from_dispatch, from_enumerator;
    ASSERT_EQ(dispatch.As(&from_dispatch), S_OK);
    ASSERT_EQ(enumerator.As(&from_enumerator), S_OK);
    // Each listed interface has its own IUnknown base, so these pointers agree only because
    // QueryInterface answers IID_IUnknown through the first interface, whichever one is asked.
    EXPECT_EQ(from_dispatch.Get(), from_enumerator.Get());
    EXPECT_EQ(from_dispatch.Get(), object->AsUnknown());
    // Starts non-null so that the check below shows a refused query clearing the slot.
    void* none = &live;
    EXPECT_EQ(object->QueryInterface(IID_NULL, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(object->QueryInterface(IID_IDispatch, nullptr), E_POINTER);
  }
  EXPECT_EQ(live, 0);
}

TEST(ComObject, UnknownOnlyObjectRefusesDispatch) {
  int live = 0;
  auto object = MakeCom<TrackedUnknown>(&live);
  ComPtr<IDispatch> dispatch;
  EXPECT_EQ(object.As(&dispatch), E_NOINTERFACE);
  EXPECT_FALSE(dispatch);
  EXPECT_EQ(object->RefCount(), 1u);
}

TEST(ComObject, DerivedInterfaceAnswersItsBase) {
  int live = 0;
  auto object = MakeCom<TrackedDispatch>(&live);  // implements IDispatch, which extends IUnknown
  ComPtr<IUnknown> unknown;
  ASSERT_EQ(object.As(&unknown), S_OK);
  ComPtr<IDispatch> dispatch;
  // Goes from the base back to the derived interface; `object`, `unknown` and `dispatch` then hold
  // one reference each.
  ASSERT_EQ(unknown.As(&dispatch), S_OK);
  EXPECT_EQ(object->RefCount(), 3u);
}

TEST(ComPtr, AdoptRetainCopyMoveAndReceive) {
  int live = 0;
  TrackedUnknown* raw = MakeCom<TrackedUnknown>(&live).Detach();  // one reference, ours
  {
    auto adopted = ComPtr<TrackedUnknown>::Adopt(raw);
    EXPECT_EQ(raw->RefCount(), 1u);
    auto retained = ComPtr<TrackedUnknown>::Retain(raw);
    EXPECT_EQ(raw->RefCount(), 2u);
    ComPtr<TrackedUnknown> copy = retained.Copy();
    EXPECT_EQ(raw->RefCount(), 3u);
    // The upcasting move takes the pointer by Detach, without AddRef or Release, so the count
    // stays 3.
    ComPtr<IUnknown> moved = std::move(copy);
    EXPECT_FALSE(copy);  // NOLINT(bugprone-use-after-move): what a move leaves is empty
    EXPECT_EQ(raw->RefCount(), 3u);
    ComPtr<IUnknown> received;
    ASSERT_EQ(raw->QueryInterface(IID_IUnknown, received.ReceiveVoid()), S_OK);
    EXPECT_EQ(raw->RefCount(), 4u);
    *received.Receive() = nullptr;  // Receive released what it held
    EXPECT_EQ(raw->RefCount(), 3u);
    // Moves in an empty ComPtr, which releases the held reference; `adopted` and `retained`
    // account for the remaining 2.
    moved = nullptr;
    EXPECT_EQ(raw->RefCount(), 2u);
  }
  EXPECT_EQ(live, 0);
  ComPtr<IDispatch> empty;
  ComPtr<IUnknown> out;
  EXPECT_EQ(empty.As(&out), E_POINTER);
}

TEST(VariantEnumerator, NextSkipResetCloneAndCleanUp) {
  int live = 0;
  VARIANT values[3] = {};
  values[0].vt = VT_I4;
  values[0].lVal = 1;
  values[1].vt = VT_BSTR;
  values[1].bstrVal = SysAllocString(u"two");
  values[2].vt = VT_UNKNOWN;
  values[2].punkVal = MakeCom<TrackedUnknown>(&live).Detach();
  ComPtr<IEnumVARIANT> enumerator = VariantEnumerator::Make(values);
  for (VARIANT& v : values) VariantClear(&v);
  EXPECT_EQ(live, 1);  // the enumerator holds its own copy

  VARIANT got[2] = {};
  uint32_t fetched = 0;
  ASSERT_EQ(enumerator->Next(2, got, &fetched), S_OK);
  EXPECT_EQ(fetched, 2u);
  EXPECT_EQ(got[0].lVal, 1);
  EXPECT_EQ(BstrView(got[1].bstrVal), u"two");
  // Next hands over owned copies, so they are cleared before `got` is filled again.
  for (VARIANT& v : got) VariantClear(&v);

  ComPtr<IEnumVARIANT> clone;
  ASSERT_EQ(enumerator->Clone(clone.Receive()), S_OK);
  // Two of the three elements are already taken, so asking for 2 yields 1 and S_FALSE.
  ASSERT_EQ(enumerator->Next(2, got, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 1u);
  EXPECT_EQ(got[0].vt, VT_UNKNOWN);
  VariantClear(&got[0]);
  EXPECT_EQ(enumerator->Next(1, got, nullptr), S_FALSE);

  ASSERT_EQ(clone->Next(1, got, &fetched), S_OK);  // the clone kept its own position
  EXPECT_EQ(got[0].vt, VT_UNKNOWN);
  VariantClear(&got[0]);
  ASSERT_EQ(enumerator->Reset(), S_OK);
  EXPECT_EQ(enumerator->Skip(2), S_OK);
  EXPECT_EQ(enumerator->Skip(2), S_FALSE);
  // The dot calls ComPtr's Reset, which drops the reference; the arrow above called the
  // enumerator's Reset, which rewinds it.
  enumerator.Reset();
  EXPECT_EQ(live, 1);  // the clone still shares the values
  clone.Reset();
  EXPECT_EQ(live, 0);
}

}  // namespace
}  // namespace clientes::com

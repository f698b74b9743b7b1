/*
 * Checks arrays from creation to destruction: bounds and index order, memory layout, ownership of
 * strings and interfaces, and refused creation. Values go in through SafeArrayPutElement and are
 * read back through SafeArrayGetElement or straight from the storage, so the two views are
 * compared. Ownership is followed through reference counts and a live-object counter. Each array
 * is destroyed by the test that made it, because nothing else owns it.
 */
#include <gtest/gtest.h>

#include "platform/com/interfaces.h"
#include "testing/com/tracked_object_for_test.h"

namespace clientes::com {
namespace {

TEST(SafeArray, VectorBoundsAndElements) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 1, 3);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(SafeArrayGetDim(array), 1u);
  int32_t lower = 0, upper = 0;
  ASSERT_EQ(SafeArrayGetLBound(array, 1, &lower), S_OK);
  ASSERT_EQ(SafeArrayGetUBound(array, 1, &upper), S_OK);
  EXPECT_EQ(lower, 1);
  EXPECT_EQ(upper, 3);
  VARTYPE vt = 0;
  ASSERT_EQ(SafeArrayGetVartype(array, &vt), S_OK);
  EXPECT_EQ(vt, VT_I4);
  EXPECT_EQ(SafeArrayGetElemsize(array), 4u);
  for (int32_t i = 1; i <= 3; ++i) {
    // Stores 10, 20 and 30 at indices 1 to 3, so a value read back shows which element it came
    // from.
    int32_t value = i * 10;
    ASSERT_EQ(SafeArrayPutElement(array, &i, &value), S_OK);
  }
  int32_t index = 2, value = 0;
  ASSERT_EQ(SafeArrayGetElement(array, &index, &value), S_OK);
  EXPECT_EQ(value, 20);
  // The nearest indices on either side of the valid range 1 to 3.
  for (int32_t outside : {0, 4}) {
    EXPECT_EQ(SafeArrayGetElement(array, &outside, &value), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayPutElement(array, &outside, &value), DISP_E_BADINDEX);
  }
  EXPECT_EQ(SafeArrayGetLBound(array, 2, &lower), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayGetLBound(array, 0, &lower), DISP_E_BADINDEX);
  void* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(array, &data), S_OK);
  // The raw storage counts from 0 whatever the lower bound is, so position 2 holds the element
  // with index 3.
  EXPECT_EQ(static_cast<int32_t*>(data)[2], 30);
  // The refused call must free nothing, as the array is still used and destroyed for real below.
  EXPECT_EQ(SafeArrayDestroy(array), DISP_E_ARRAYISLOCKED);
  ASSERT_EQ(SafeArrayUnaccessData(array), S_OK);
  EXPECT_EQ(SafeArrayUnaccessData(array), E_UNEXPECTED);
  EXPECT_EQ(SafeArrayDestroy(array), S_OK);
}

TEST(SafeArray, TwoDimensionsIndexInBoundOrderWithDimensionOneFastest) {
  const SAFEARRAYBOUND bounds[] = {{2, 1}, {3, -1}};  // dimension 1: 1..2, dimension 2: -1..1
  SAFEARRAY* array = SafeArrayCreate(VT_I2, 2, bounds);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(SafeArrayGetDim(array), 2u);
  int32_t lower, upper;
  SafeArrayGetLBound(array, 2, &lower);
  SafeArrayGetUBound(array, 2, &upper);
  EXPECT_EQ(lower, -1);
  EXPECT_EQ(upper, 1);
  for (int32_t j = -1; j <= 1; ++j) {
    for (int32_t i = 1; i <= 2; ++i) {
      const int32_t indices[] = {i, j};
      // Encodes both indices in the value: (2, 1) gives 201 and (1, -1) gives 99, so a swapped or
      // misplaced element is visible.
      const int16_t value = static_cast<int16_t>(i * 100 + j);
      ASSERT_EQ(SafeArrayPutElement(array, indices, &value), S_OK);
    }
  }
  const int32_t corner[] = {2, 1};
  int16_t value = 0;
  ASSERT_EQ(SafeArrayGetElement(array, corner, &value), S_OK);
  EXPECT_EQ(value, 201);
  // In bounds if the two indices were read in reverse order, since (2, 1) exists. The refusal
  // proves that the first index belongs to dimension 1.
  const int32_t outside[] = {1, 2};
  EXPECT_EQ(SafeArrayGetElement(array, outside, &value), DISP_E_BADINDEX);
  void* data;
  SafeArrayAccessData(array, &data);
  const auto* cells = static_cast<int16_t*>(data);
  EXPECT_EQ(cells[0], 99);   // (1, -1)
  EXPECT_EQ(cells[1], 199);  // (2, -1)
  EXPECT_EQ(cells[2], 100);  // (1, 0)
  SafeArrayUnaccessData(array);
  SafeArrayDestroy(array);
}

TEST(SafeArray, StringsAreCopiedInAndOutAndFreedOnDestroy) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, 2);
  int32_t index = 0;
  BSTR text = SysAllocString(u"first");
  ASSERT_EQ(SafeArrayPutElement(array, &index, text), S_OK);
  SysFreeString(text);  // the array holds its own copy
  text = SysAllocString(u"second");
  ASSERT_EQ(SafeArrayPutElement(array, &index, text), S_OK);  // frees "first"
  SysFreeString(text);
  BSTR read = nullptr;
  ASSERT_EQ(SafeArrayGetElement(array, &index, &read), S_OK);
  EXPECT_EQ(BstrView(read), u"second");
  // SafeArrayGetElement handed out a separate copy, so the test frees it, and the one in the array
  // stays valid.
  SysFreeString(read);
  index = 1;
  ASSERT_EQ(SafeArrayGetElement(array, &index, &read), S_OK);
  EXPECT_EQ(read, nullptr);  // new elements are the null BSTR
  SafeArrayDestroy(array);   // the sanitizer build reports "second" if it leaks
}

TEST(SafeArray, InterfacesAndVariantsHoldTheirOwnReferences) {
  int live = 0;
  {
    auto object = MakeCom<TrackedDispatch>(&live);
    SAFEARRAY* objects = SafeArrayCreateVector(VT_DISPATCH, 0, 1);
    SAFEARRAY* variants = SafeArrayCreateVector(VT_VARIANT, 0, 1);
    int32_t index = 0;
    IDispatch* pointer = object.Get();
    ASSERT_EQ(SafeArrayPutElement(objects, &index, pointer), S_OK);
    VARIANT v{};
    v.vt = VT_DISPATCH;
    // For the same reason `v` is never cleared: that would release a reference it does not own.
    v.pdispVal = pointer;  // borrowed: PutElement copies, so no reference is taken here
    ASSERT_EQ(SafeArrayPutElement(variants, &index, &v), S_OK);
    // One reference for `object` and one for each of the two arrays.
    EXPECT_EQ(object->RefCount(), 3u);

    IDispatch* out = nullptr;
    ASSERT_EQ(SafeArrayGetElement(objects, &index, &out), S_OK);
    EXPECT_EQ(out, pointer);
    out->Release();
    // Must start as an empty VARIANT, because SafeArrayGetElement clears the destination before
    // copying into it.
    VARIANT read{};
    ASSERT_EQ(SafeArrayGetElement(variants, &index, &read), S_OK);
    EXPECT_EQ(read.vt, VT_DISPATCH);
    VariantClear(&read);

    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(variants, &copy), S_OK);
    // The references from both reads are released by now, so the count is the earlier 3 plus one
    // for the copied VARIANT.
    EXPECT_EQ(object->RefCount(), 4u);
    SafeArrayDestroy(copy);
    SafeArrayDestroy(objects);
    SafeArrayDestroy(variants);
    // Destroying the three arrays gives back exactly the references they took, leaving the test's
    // own.
    EXPECT_EQ(object->RefCount(), 1u);
  }
  EXPECT_EQ(live, 0);
}

TEST(SafeArray, CreationRefusals) {
  // Neither VT_RECORD nor VT_EMPTY has an element size here, which is how SafeArrayCreate
  // recognises a type it cannot hold.
  EXPECT_EQ(SafeArrayCreateVector(VT_RECORD, 0, 1), nullptr);
  EXPECT_EQ(SafeArrayCreateVector(VT_EMPTY, 0, 1), nullptr);
  EXPECT_EQ(SafeArrayCreate(VT_I4, 0, nullptr), nullptr);
  // The byte total does not fit in size_t, so the overflow check refuses it before any memory is
  // requested.
  const SAFEARRAYBOUND huge[] = {{0xFFFFFFFF, 0}, {0xFFFFFFFF, 0}, {0xFFFFFFFF, 0}};
  EXPECT_EQ(SafeArrayCreate(VT_VARIANT, 3, huge), nullptr);
  // An array without elements is valid and differs from a failed creation: it has a dimension and
  // bounds, with an upper bound of 0 + 0 - 1 = -1.
  SAFEARRAY* empty = SafeArrayCreateVector(VT_UI1, 0, 0);
  ASSERT_NE(empty, nullptr);
  int32_t upper = 0;
  SafeArrayGetUBound(empty, 1, &upper);
  EXPECT_EQ(upper, -1);
  SafeArrayDestroy(empty);
  EXPECT_EQ(SafeArrayDestroy(nullptr), S_OK);
}

}  // namespace
}  // namespace clientes::com

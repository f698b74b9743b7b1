/*
 * Checks how VARIANTs are cleared and copied, and how currency and decimal values convert to and
 * from double. Ownership is observed through tracked objects tied to a `live` counter, expected to
 * be 1 while an object is held and 0 once its last reference is gone, and through RefCount. Where
 * a VARIANT is to own an object, Detach hands it the reference and VariantClear has to give it
 * back. The number tests run tables of raw fields against expected values, then try inputs at or
 * past the limits.
 */
#include <gtest/gtest.h>

#include "platform/com/com_ptr.h"
#include "platform/com/interfaces.h"
#include "testing/com/tracked_object_for_test.h"

namespace clientes::com {
namespace {

TEST(Variant, TypeCodesHaveTheirUsualValues) {
  EXPECT_EQ(VT_I4, 3);
  EXPECT_EQ(VT_BSTR, 8);
  EXPECT_EQ(VT_RECORD, 36);
  // Flags and base type use separate bits: 0x4000 with 13 (0x0D) gives 0x400D.
  EXPECT_EQ(VT_BYREF | VT_UNKNOWN, 0x400D);
  EXPECT_EQ(VT_ARRAY | VT_VARIANT, 0x200C);
}

TEST(Variant, ClearReleasesInterfacesItOwns) {
  int live = 0;
  for (VARTYPE vt : {VT_UNKNOWN, VT_DISPATCH}) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    if (vt == VT_UNKNOWN) {
      // Detach gives up the smart pointer's reference without releasing it, so `v` holds the only
      // one and a single VariantClear must end the object.
      v.punkVal = MakeCom<TrackedUnknown>(&live).Detach();
    } else {
      v.pdispVal = MakeCom<TrackedDispatch>(&live).Detach();
    }
    EXPECT_EQ(live, 1);
    EXPECT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(v.vt, VT_EMPTY);
    EXPECT_EQ(live, 0);
  }
}

TEST(Variant, CopyIsDeepAndClearFreesEachCopy) {
  int live = 0;
  auto object = MakeCom<TrackedUnknown>(&live);
  VARIANT original{};
  original.vt = VT_UNKNOWN;
  original.punkVal = object.Copy().Detach();
  VARIANT copy{};
  ASSERT_EQ(VariantCopy(&copy, &original), S_OK);
  // Even a deep copy points at the same object; only the reference is its own.
  EXPECT_EQ(copy.punkVal, object.Get());
  // One reference each for `object`, `original` and `copy`.
  EXPECT_EQ(object->RefCount(), 3u);
  VariantClear(&original);
  VariantClear(&copy);
  EXPECT_EQ(object->RefCount(), 1u);
  object.Reset();
  EXPECT_EQ(live, 0);

  VARIANT text{};
  text.vt = VT_BSTR;
  // The embedded NUL makes a copy that stops at the first NUL come out as "a" and fail the
  // comparison below.
  text.bstrVal = SysAllocStringLen(u"a\0b", 3);
  VARIANT text_copy{};
  ASSERT_EQ(VariantCopy(&text_copy, &text), S_OK);
  EXPECT_NE(text_copy.bstrVal, text.bstrVal);
  EXPECT_EQ(BstrView(text_copy.bstrVal), BstrView(text.bstrVal));
  VariantClear(&text);
  VariantClear(&text_copy);  // the sanitizer build catches a shared or leaked BSTR

  VARIANT null_text{};
  null_text.vt = VT_BSTR;  // the null BSTR copies as itself
  // `text_copy` was cleared just above, so it is a valid, empty destination again.
  ASSERT_EQ(VariantCopy(&text_copy, &null_text), S_OK);
  EXPECT_EQ(text_copy.bstrVal, nullptr);
}

TEST(Variant, CopyReplacesWhatTheDestinationHeld) {
  int live = 0;
  VARIANT dest{};
  dest.vt = VT_DISPATCH;
  dest.pdispVal = MakeCom<TrackedDispatch>(&live).Detach();
  VARIANT number{};
  number.vt = VT_I4;
  number.lVal = 7;
  ASSERT_EQ(VariantCopy(&dest, &number), S_OK);
  // `dest` held the only reference, so zero proves that VariantCopy released the old value rather
  // than just overwriting it.
  EXPECT_EQ(live, 0);
  EXPECT_EQ(dest.vt, VT_I4);
  EXPECT_EQ(dest.lVal, 7);
}

TEST(Variant, ArraysAreCopiedAndDestroyedWithTheirVariant) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, 2);
  int32_t index = 1;
  BSTR text = SysAllocString(u"kept");
  SafeArrayPutElement(array, &index, text);
  // The array keeps its own duplicate of the string, so the test frees the one it allocated.
  SysFreeString(text);
  VARIANT v{};
  v.vt = VT_ARRAY | VT_BSTR;
  v.parray = array;
  VARIANT copy{};
  ASSERT_EQ(VariantCopy(&copy, &v), S_OK);
  EXPECT_NE(copy.parray, array);
  // The source goes first: a copy that shared its strings would now read freed memory.
  VariantClear(&v);
  BSTR read = nullptr;
  ASSERT_EQ(SafeArrayGetElement(copy.parray, &index, &read), S_OK);
  EXPECT_EQ(BstrView(read), u"kept");
  // SafeArrayGetElement hands out a fresh BSTR, which the caller has to free.
  SysFreeString(read);
  VariantClear(&copy);
}

TEST(Variant, ByReferenceOwnsNothing) {
  int live = 0;
  auto object = MakeCom<TrackedUnknown>(&live);
  IUnknown* slot = object.Get();
  BSTR text = SysAllocString(u"slot");
  SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, 1);
  VARIANT target{};
  struct Case {
    VARTYPE vt;
    void* pointer;
  };
  // The last case has no VT_BYREF flag: a plain VT_VARIANT only points at a VARIANT held
  // elsewhere, so it must behave like the references.
  const Case cases[] = {{VT_BYREF | VT_UNKNOWN, &slot},
                        {VT_BYREF | VT_BSTR, &text},
                        {VT_BYREF | VT_ARRAY | VT_I4, &array},
                        {VT_BYREF | VT_VARIANT, &target},
                        {VT_VARIANT, &target}};
  for (const Case& c : cases) {
    VARIANT v{};
    v.vt = c.vt;
    v.byref = c.pointer;
    VARIANT copy{};
    ASSERT_EQ(VariantCopy(&copy, &v), S_OK);
    EXPECT_EQ(copy.byref, c.pointer);  // the same slot, shared
    EXPECT_EQ(VariantClear(&copy), S_OK);
    EXPECT_EQ(VariantClear(&v), S_OK);
  }
  // Ten clears later the count is still the one `object` holds. The string and the array are freed
  // just once, here; had a clear freed them too, this would be a second free.
  EXPECT_EQ(object->RefCount(), 1u);
  SysFreeString(text);
  SafeArrayDestroy(array);
}

TEST(Variant, UnknownTypesAreRefused) {
  VARIANT v{};
  // 0x0FFF lies wholly inside the type mask, so it passes the flag check and is refused by the
  // list of base types. The 0x1000 case further down is refused by the flag check instead.
  v.vt = 0x0FFF;
  EXPECT_EQ(VariantClear(&v), DISP_E_BADVARTYPE);
  EXPECT_EQ(v.vt, 0x0FFF);
  VARIANT copy{};
  copy.vt = VT_I4;
  EXPECT_EQ(VariantCopy(&copy, &v), DISP_E_BADVARTYPE);
  v.vt = 0x1000 | VT_I4;  // a vector flag this layer does not have
  EXPECT_EQ(VariantClear(&v), DISP_E_BADVARTYPE);
  EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
}

TEST(Variant, CurrencyToDouble) {
  struct Case {
    int64_t scaled;
    double expected;
  };
  // The last row is the largest int64_t. It is far above 2^53, so its conversion to double has to
  // round; EXPECT_DOUBLE_EQ allows for a few units in the last place.
  const Case cases[] = {{12345678, 1234.5678},
                        {-12345678, -1234.5678},
                        {0, 0.0},
                        {1, 0.0001},
                        {922337203685477LL * 10000 + 5807, 922337203685477.5807}};
  for (const Case& c : cases) {
    // Starting at -1 exposes a conversion that reports S_OK without writing, even in the zero
    // case.
    double value = -1;
    ASSERT_EQ(VarR8FromCy(CY{c.scaled}, &value), S_OK);
    EXPECT_DOUBLE_EQ(value, c.expected) << c.scaled;
  }
  CY cy{};
  ASSERT_EQ(VarCyFromR8(1234.5678, &cy), S_OK);
  EXPECT_EQ(cy.int64, 12345678);
  // Scaled to -0.4, this rounds to zero.
  ASSERT_EQ(VarCyFromR8(-0.00004, &cy), S_OK);
  EXPECT_EQ(cy.int64, 0);
  // Scaled to 10^19, this passes the int64_t limit of about 9.22 * 10^18.
  EXPECT_EQ(VarCyFromR8(1e15, &cy), DISP_E_OVERFLOW);
  EXPECT_EQ(VarCyFromR8(-1e15, &cy), DISP_E_OVERFLOW);
}

TEST(Variant, DecimalToDouble) {
  struct Case {
    uint32_t hi;
    uint64_t lo;
    uint8_t scale;
    uint8_t sign;
    double expected;
  };
  // Rows with Hi32 set go through the long double branch, the others through the exact division.
  // The last two hold the largest mantissa, 2^96 - 1, at both ends of the scale range.
  const Case cases[] = {
      {0, 12345678, 4, 0, 1234.5678},
      {0, 12345678, 4, DECIMAL_NEG, -1234.5678},
      {0, 5, 1, 0, 0.5},
      {0, 0, 0, 0, 0.0},
      {1, 0, 0, 0, 18446744073709551616.0},
      {0xFFFFFFFF, 0xFFFFFFFFFFFFFFFFull, 0, 0, 79228162514264337593543950335.0},
      {0xFFFFFFFF, 0xFFFFFFFFFFFFFFFFull, 28, 0, 7.9228162514264337593543950335},
  };
  for (const Case& c : cases) {
    DECIMAL dec{0, c.scale, c.sign, c.hi, c.lo};
    double value = -1;
    ASSERT_EQ(VarR8FromDec(&dec, &value), S_OK);
    EXPECT_DOUBLE_EQ(value, c.expected);
  }
  DECIMAL bad{0, 29, 0, 0, 1};
  double value;
  EXPECT_EQ(VarR8FromDec(&bad, &value), E_INVALIDARG);
}

TEST(Variant, DoubleToDecimal) {
  struct Case {
    double value;
    uint64_t lo;
    uint8_t scale;
    uint8_t sign;
  };
  const Case cases[] = {{1234.5678, 12345678, 4, 0},
                        {-0.5, 5, 1, DECIMAL_NEG},
                        {100.0, 100, 0, 0},
                        {0.1, 1, 1, 0},
                        {0.0, 0, 0, 0}};
  for (const Case& c : cases) {
    DECIMAL dec{};
    ASSERT_EQ(VarDecFromR8(c.value, &dec), S_OK);
    EXPECT_EQ(dec.Hi32, 0u);
    EXPECT_EQ(dec.Lo64, c.lo) << c.value;
    EXPECT_EQ(dec.scale, c.scale) << c.value;
    EXPECT_EQ(dec.sign, c.sign) << c.value;
    double back;
    VarR8FromDec(&dec, &back);
    EXPECT_DOUBLE_EQ(back, c.value);
  }
  DECIMAL dec{};
  // 10^28 needs more than 64 bits but stays below 2^96, about 7.9 * 10^28; 10^29 does not.
  ASSERT_EQ(VarDecFromR8(1e28, &dec), S_OK);
  EXPECT_NE(dec.Hi32, 0u);
  EXPECT_EQ(VarDecFromR8(1e29, &dec), DISP_E_OVERFLOW);
  // Too small is not an error: the result is zero. `dec` still holds 10^28 at this point, so the
  // check also shows that the old value is wiped.
  ASSERT_EQ(VarDecFromR8(1e-40, &dec), S_OK);
  EXPECT_EQ(dec.Lo64, 0u);
}

}  // namespace
}  // namespace clientes::com

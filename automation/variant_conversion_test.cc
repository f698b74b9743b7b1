/*
 * Checks the conversion between program values and VARIANTs in both directions, then the messages
 * the wrapper classes answer. Most tests build a VARIANT or a value by hand, convert it and
 * compare a short text made by Describe or FromValue. Three fixture members carry the error side:
 * substitute_ is what a raised error yields as its result, calls_ counts the errors and seen_
 * holds the last one. TraceLines tells a quiet conversion from one that gave up on a type.
 * Conversion leaves its source VARIANT untouched, so each test frees what its own VARIANTs hold.
 */
#include "automation/variant_conversion.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "automation/bridge_fixture_for_test.h"
#include "automation/pointer_number.h"
#include "automation/vt_wrapper.h"
#include "core/settings.h"
#include "core/value_text.h"
#include "errors/error_object.h"
#include "platform/com/interfaces.h"

namespace clientes {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

using com::VARIANT;

// Gives the type letter and the CStr text without leading blanks. The trimming hides a number's
// width, so widths are checked separately through Num().width or an untrimmed Str. An empty string
// gives just the letter and a blank, "C ".
std::string Describe(const Value& v) {
  std::string text = CStr(v);
  text.erase(0, text.find_first_not_of(' '));
  return std::string(1, v.Type()) + " " + text;
}

// A VARIANT that frees what it holds when the test is done with it.
struct OwnedVariant {
  VARIANT v{};
  OwnedVariant() = default;
  explicit OwnedVariant(const VARIANT& from) : v(from) {}
  ~OwnedVariant() { com::VariantClear(&v); }
  // A copy would hold the same string, array or interface pointer, and both destructors would free
  // it.
  OwnedVariant(const OwnedVariant&) = delete;
  OwnedVariant& operator=(const OwnedVariant&) = delete;
};

// The data part starts zeroed, so a pointer type made here holds a null pointer until the test
// sets one. The null SAFEARRAY case relies on this.
VARIANT Of(com::VARTYPE vt) {
  VARIANT v{};
  v.vt = vt;
  return v;
}

// Makes a one-dimensional array whose first item sits at index 'lower'; the caller owns it.
// SafeArrayPutElement reads as many bytes as the array's element type has, so the source must
// match that type: a whole VARIANT, a single byte, or the int32_t itself. The last branch
// therefore suits four-byte types such as VT_I4.
com::SAFEARRAY* Vector(com::VARTYPE vt, int32_t lower, std::initializer_list<int32_t> items) {
  com::SAFEARRAY* array =
      com::SafeArrayCreateVector(vt, lower, static_cast<uint32_t>(items.size()));
  int32_t index = lower;
  for (int32_t item : items) {
    VARIANT element{};
    element.vt = com::VT_I4;
    element.lVal = item;
    if (vt == com::VT_VARIANT) {
      com::SafeArrayPutElement(array, &index, &element);
    } else if (vt == com::VT_UI1) {
      auto byte = static_cast<uint8_t>(item);
      com::SafeArrayPutElement(array, &index, &byte);
    } else {
      com::SafeArrayPutElement(array, &index, &item);
    }
    ++index;
  }
  return array;
}

// Converts into a fresh VARIANT, since ValueToVariant needs an empty target, and describes it
// before the destructor frees the contents.
std::string FromValue(const Value& value) {
  OwnedVariant out;
  ValueToVariant(value, &out.v);
  return DescribeVariant(out.v);
}

using VariantToValueTest = BridgeTest;

// One row for each plain type, with edge values where signedness matters: 65535 as VT_UI2 and
// 4294967295 as VT_UI4 would come out as -1 if read as signed.
TEST_F(VariantToValueTest, ScalarTypes) {
  struct Case {
    VARIANT v;
    std::string expected;
  };
  std::vector<Case> cases;
  // Sets the type first and then lets 'set' fill the matching data member. The VARIANT goes into
  // the table as it is, so a string it holds is freed later by the checking loop.
  auto add = [&](com::VARTYPE vt, auto set, std::string expected) {
    VARIANT v = Of(vt);
    set(v);
    cases.push_back({v, std::move(expected)});
  };
  add(
      com::VT_EMPTY, [](VARIANT&) {}, "U NIL");
  add(
      com::VT_NULL, [](VARIANT&) {}, "U NIL");
  add(
      com::VT_I1, [](VARIANT& v) { v.cVal = -5; }, "N -5");
  add(
      com::VT_UI1, [](VARIANT& v) { v.bVal = 200; }, "N 200");
  add(
      com::VT_I2, [](VARIANT& v) { v.iVal = -300; }, "N -300");
  add(
      com::VT_UI2, [](VARIANT& v) { v.uiVal = 65535; }, "N 65535");
  add(
      com::VT_I4, [](VARIANT& v) { v.lVal = -7; }, "N -7");
  add(
      com::VT_INT, [](VARIANT& v) { v.intVal = 8; }, "N 8");
  add(
      com::VT_UI4, [](VARIANT& v) { v.ulVal = 4294967295u; }, "N 4294967295");
  add(
      com::VT_UINT, [](VARIANT& v) { v.uintVal = 9; }, "N 9");
  add(
      com::VT_I8, [](VARIANT& v) { v.llVal = -12345678901LL; }, "N -12345678901");
  add(
      com::VT_UI8, [](VARIANT& v) { v.ullVal = 12345678901ULL; }, "N 12345678901");
  add(
      com::VT_R4, [](VARIANT& v) { v.fltVal = 1.5f; }, "N 1.50");
  add(
      com::VT_R8, [](VARIANT& v) { v.dblVal = 3.25; }, "N 3.25");
  // Currency counts ten-thousandths: 12345678 is 1234.5678, shown with two decimals as 1234.57.
  add(
      com::VT_CY, [](VARIANT& v) { v.cyVal.int64 = 12345678; }, "N 1234.57");
  add(
      com::VT_DECIMAL,
      [](VARIANT& v) {
        // 125 with a scale of 1 is 12.5, and the separate sign field makes it negative.
        v.decVal.scale = 1;
        v.decVal.Lo64 = 125;
        v.decVal.sign = com::DECIMAL_NEG;
      },
      "N -12.50");
  add(
      com::VT_BOOL, [](VARIANT& v) { v.boolVal = com::VARIANT_TRUE; }, "L .T.");
  // Any nonzero value counts as true, not just VARIANT_TRUE, which is -1.
  add(
      com::VT_BOOL, [](VARIANT& v) { v.boolVal = 1; }, "L .T.");
  add(
      com::VT_BOOL, [](VARIANT& v) { v.boolVal = com::VARIANT_FALSE; }, "L .F.");
  add(
      com::VT_BSTR, [](VARIANT& v) { v.bstrVal = com::SysAllocString(u"abc"); }, "C abc");
  // The BSTR carries its own length, so the null character inside survives. The expected text is
  // given its length, 7, for the same reason: "C " plus five characters.
  add(
      com::VT_BSTR, [](VARIANT& v) { v.bstrVal = com::SysAllocStringLen(u"ab\0cd", 5); },
      std::string("C ab\0cd", 7));
  // The program's text is single-byte: é becomes 0x82, its place in code pages 437 and 850, while
  // the euro sign has no place there and becomes a question mark.
  add(
      com::VT_BSTR, [](VARIANT& v) { v.bstrVal = com::SysAllocString(u"\u20ac\u00e9"); },
      "C ?\x82");
  // A null BSTR stands for the empty string, not for nil.
  add(
      com::VT_BSTR, [](VARIANT& v) { v.bstrVal = nullptr; }, "C ");
  add(
      com::VT_DISPATCH, [](VARIANT& v) { v.pdispVal = nullptr; }, "U NIL");
  add(
      com::VT_UNKNOWN, [](VARIANT& v) { v.punkVal = nullptr; }, "U NIL");
  for (Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(Describe(VariantToValue(c.v)), c.expected);
    // The table holds plain VARIANTs without a destructor of their own, so each is freed here once
    // its result has been compared.
    com::VariantClear(&c.v);
  }
  // Null interface pointers and VT_NULL give nil as a regular result, without a trace line.
  EXPECT_TRUE(TraceLines().empty());
}

// A floating value takes the decimals setting as it stands when the value comes, not as it
// stood at the first value of the run.
TEST_F(VariantToValueTest, FloatingValuesTakeTheDecimalsSettingAsItStands) {
  VARIANT v = Of(com::VT_R8);
  v.dblVal = 3.25;
  EXPECT_EQ(Describe(VariantToValue(v)), "N 3.25");
  // The VARIANT stays the same; only the setting changes between the two conversions, so the third
  // decimal can come from nowhere else.
  SetSetting("DECIMALS", Value::Integer(3));
  EXPECT_EQ(Describe(VariantToValue(v)), "N 3.250");
}

// Decimals and currency values come over digit for digit: one without places that fits 64
// bits is that integer, any other a floating number whose text is its exact digits, where a
// double would show others.
TEST_F(VariantToValueTest, DecimalsAndCurrencyKeepEveryDigit) {
  // The value is the 96-bit number Hi32:Lo64 divided by ten to the power of 'scale', with the sign
  // kept apart from the digits.
  const auto decimal = [](uint32_t high, uint64_t low, uint8_t scale, bool negative) {
    VARIANT v = Of(com::VT_DECIMAL);
    v.decVal.Hi32 = high;
    v.decVal.Lo64 = low;
    v.decVal.scale = scale;
    v.decVal.sign = negative ? com::DECIMAL_NEG : 0;
    return v;
  };
  // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold. 9223372036854775808
  // is 2^63, which fits a signed 64-bit integer only when negative, so its positive twin turns
  // floating. 90071992547409930 with one place has a whole value, yet any scale above 0 makes it
  // floating. -0.005 is rounded for display to -0.01.
  struct Case {
    VARIANT v;
    bool integer;
    std::string text;  // Str with the number's own width, blanks trimmed
  } cases[] = {
      {decimal(0, 9007199254740993, 0, false), true, "9007199254740993"},
      {decimal(0, 9223372036854775807, 0, false), true, "9223372036854775807"},
      {decimal(0, 9223372036854775808ULL, 0, true), true, "-9223372036854775808"},
      {decimal(0, 9223372036854775808ULL, 0, false), false, "9223372036854775808.00"},
      {decimal(0, 1234567890123456725, 2, false), false, "12345678901234567.25"},
      {decimal(0, 90071992547409930, 1, false), false, "9007199254740993.00"},
      {decimal(0, 5, 3, true), false, "-0.01"},
  };
  VARIANT largest = Of(com::VT_CY);
  largest.cyVal.int64 = 9223372036854775807;
  VARIANT unsigned_largest = Of(com::VT_UI8);
  unsigned_largest.ullVal = 18446744073709551615ULL;
  for (const Case& c : cases) {
    const Value value = VariantToValue(c.v);
    EXPECT_EQ(value.Num().is_integer, c.integer) << c.text;
    std::string text = Str(value);
    text.erase(0, text.find_first_not_of(' '));
    EXPECT_EQ(text, c.text);
  }
  // These two texts keep their blanks, so the width is checked too: 20 places before the point,
  // the point and two decimals make 23 characters. The currency value is 922337203685477.5807
  // before rounding for display.
  EXPECT_EQ(Str(VariantToValue(largest)), "     922337203685477.58");
  EXPECT_EQ(Str(VariantToValue(unsigned_largest)), "18446744073709551615.00");
  EXPECT_TRUE(TraceLines().empty());
}

TEST_F(VariantToValueTest, NumbersKeepTheirValueAndWidth) {
  VARIANT cy = Of(com::VT_CY);
  cy.cyVal.int64 = 12345678;
  Value money = VariantToValue(cy);
  // The rounding to two decimals affects the text alone; the number itself keeps all four places.
  EXPECT_DOUBLE_EQ(money.Dbl(), 1234.5678);
  EXPECT_EQ(money.Num().decimals, 2);

  VARIANT big = Of(com::VT_UI8);
  big.ullVal = 18446744073709551615ULL;
  Value above = VariantToValue(big);
  EXPECT_FALSE(above.Num().is_integer) << "above the signed range: a floating number";
  EXPECT_DOUBLE_EQ(above.Dbl(), 18446744073709551615.0);

  VARIANT wide = Of(com::VT_I8);
  // 9999999999 is the largest integer given width 10, and one more moves it to width 20.
  wide.llVal = 10000000000LL;
  EXPECT_EQ(VariantToValue(wide).Num().width, 20);
  wide.llVal = 9999999999LL;
  EXPECT_EQ(VariantToValue(wide).Num().width, 10);
  EXPECT_TRUE(TraceLines().empty()) << "64-bit results write no trace line";
}

TEST_F(VariantToValueTest, DatesByTheDayNumberRule) {
  struct Case {
    double variant_date;
    int year, month, day;
    int32_t millis;
  };
  // The day is the whole part plus 2415019, and the time is the size of the fraction in
  // milliseconds plus 1. For -1.25 the whole part is -1, which is 29 December, and 0.25 of a day
  // is 21600000 ms, so 21600001 is expected. -0.5 truncates to 0 and stays on 30 December.
  const Case cases[] = {
      {0.0, 1899, 12, 30, 1},
      {2.5, 1900, 1, 1, 12 * 3600000 + 1},
      {36526.0, 2000, 1, 1, 1},
      {36526.75, 2000, 1, 1, 18 * 3600000 + 1},
      // Before the epoch the whole part counts the days back and the fraction still counts
      // the time of day forward.
      {-0.5, 1899, 12, 30, 12 * 3600000 + 1},
      {-1.0, 1899, 12, 29, 1},
      {-1.25, 1899, 12, 29, 6 * 3600000 + 1},
      {-2.75, 1899, 12, 28, 18 * 3600000 + 1},
      {-45103.5, 1776, 7, 4, 12 * 3600000 + 1},
      {-657434.0, 100, 1, 1, 1},
  };
  for (const Case& c : cases) {
    VARIANT v = Of(com::VT_DATE);
    v.date = c.variant_date;
    Value date = VariantToValue(v);
    // Stops the test at a result that is not a date, before DateVal is asked for its parts.
    ASSERT_TRUE(date.IsDate());
    EXPECT_EQ(date.DateVal().day, DayNumber(c.year, c.month, c.day)) << c.variant_date;
    EXPECT_EQ(date.DateVal().millis, c.millis) << c.variant_date;
  }
  // Ties the calendar function used for the expected days to the offset the conversion adds.
  EXPECT_EQ(DayNumber(1899, 12, 30), 2415019);
}

TEST_F(VariantToValueTest, DatesWithoutADayNumberGiveNilAndATraceLine) {
  // A NaN fails every comparison, so the conversion tests for "less than the limit" and rejects
  // whatever does not pass. -1e18 lies exactly on the limit and is already refused.
  for (double d : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300, -1e18}) {
    VARIANT v = Of(com::VT_DATE);
    v.date = d;
    EXPECT_TRUE(VariantToValue(v).IsNil()) << d;
  }
  EXPECT_EQ(TraceLines().size(), 5u);
  // Type 7 is VT_DATE.
  EXPECT_THAT(TraceLines()[0], StartsWith("Unexpected type 00000007 in: "));
}

TEST_F(VariantToValueTest, ReferencesAreFollowed) {
  int32_t slot = 41;
  VARIANT by_reference = Of(com::VT_BYREF | com::VT_I4);
  by_reference.plVal = &slot;
  EXPECT_EQ(VariantToValue(by_reference).Int(), 41);

  VARIANT inner = Of(com::VT_BSTR);
  inner.bstrVal = com::SysAllocString(u"deep");
  VARIANT to_variant = Of(com::VT_BYREF | com::VT_VARIANT);
  to_variant.pvarVal = &inner;
  // Two hops lead to the string: a VT_VARIANT to a by-reference VARIANT to the BSTR. The outer two
  // just point, so 'inner' alone is cleared.
  VARIANT outer = Of(com::VT_VARIANT);
  outer.pvarVal = &to_variant;
  EXPECT_EQ(VariantToValue(outer).Str(), "deep");
  com::VariantClear(&inner);

  double date = 2.5;
  VARIANT date_reference = Of(com::VT_BYREF | com::VT_DATE);
  date_reference.pdate = &date;
  // 2.5 has the whole part 2, and 2 + 2415019 is 2415021.
  EXPECT_EQ(VariantToValue(date_reference).DateVal().day, 2415021);

  // A pointer by reference gives the pointer its slot holds, not the slot's address.
  void* pointer = &slot;
  VARIANT pointer_reference = Of(com::VT_BYREF | com::VT_PTR);
  pointer_reference.byref = &pointer;
  EXPECT_EQ(VariantToValue(pointer_reference).Ptr(), &slot);
  VARIANT plain_pointer = Of(com::VT_PTR);
  plain_pointer.byref = &slot;
  EXPECT_EQ(VariantToValue(plain_pointer).Ptr(), &slot);
}

TEST_F(VariantToValueTest, InterfacesBecomeObjects) {
  auto object = Scripted();
  OwnedVariant dispatch;
  dispatch.v.vt = com::VT_DISPATCH;
  // Copy followed by Detach hands the VARIANT a reference of its own, which OwnedVariant releases
  // at the end.
  dispatch.v.pdispVal = object.Copy().Detach();
  Value ole = VariantToValue(dispatch.v);
  ASSERT_NE(AsOleAuto(ole), nullptr);
  EXPECT_EQ(AsOleAuto(ole)->Interface(), object.Get());
  EXPECT_EQ(object->RefCount(), 3u) << "ours, the VARIANT's and the new object's";
  EXPECT_EQ(OleError(), 3) << "the AddRef count";

  OwnedVariant unknown_dispatch;
  unknown_dispatch.v.vt = com::VT_UNKNOWN;
  unknown_dispatch.v.punkVal = object->AsUnknown();
  // The VARIANT will release one reference when it is cleared, so one is added for it here by
  // hand.
  object->AddRef();
  EXPECT_NE(AsOleAuto(VariantToValue(unknown_dispatch.v)), nullptr);
  // The three from before plus the one held by unknown_dispatch. The object made in the previous
  // check was a temporary and has already given its reference back.
  EXPECT_EQ(object->RefCount(), 4u) << "the QueryInterface reference was released";

  int live = 0;
  // This object does not answer IDispatch, so the conversion falls back to a VTWrapper. 'live'
  // lets the end of the test see whether the object is gone.
  auto plain = com::MakeCom<com::TrackedUnknown>(&live);
  OwnedVariant unknown;
  unknown.v.vt = com::VT_UNKNOWN;
  unknown.v.punkVal = plain.Copy().Detach();
  Value wrapped = VariantToValue(unknown.v);
  VTWrapper* wrapper = AsVTWrapper(wrapped);
  ASSERT_NE(wrapper, nullptr);
  EXPECT_EQ(wrapper->vt().Int(), 13);
  EXPECT_EQ(wrapper->Unknown(), plain.Get());

  com::IUnknown* slot = plain.Get();
  // Points at a local slot and owns no reference, so it is left without a clear.
  VARIANT unknown_reference = Of(com::VT_BYREF | com::VT_UNKNOWN);
  unknown_reference.ppunkVal = &slot;
  // 0x400D is VT_BYREF (0x4000) combined with VT_UNKNOWN (13): the wrapper remembers that the
  // interface came by reference.
  EXPECT_EQ(AsVTWrapper(VariantToValue(unknown_reference))->vt().Int(), 0x400D);

  // All remaining holders must let go before 'live' is read: the wrapper, the VARIANT and the
  // test's own pointer. VariantClear leaves VT_EMPTY behind, so the destructor of 'unknown' finds
  // nothing more to release.
  wrapped = Value();
  ole = Value();
  com::VariantClear(&unknown.v);
  plain.Reset();
  EXPECT_EQ(live, 0) << "the wrapper released its own reference";
}

TEST_F(VariantToValueTest, TypesWithoutACounterpartGiveNilAndATraceLine) {
  VARIANT error = Of(com::VT_ERROR);
  error.scode = com::E_FAIL;
  EXPECT_TRUE(VariantToValue(error).IsNil());
  VARIANT record = Of(36);  // VT_RECORD
  EXPECT_TRUE(VariantToValue(record).IsNil());
  // The trace shows the type in hexadecimal: VT_ERROR is 10, or 0A, and 36 is 24. ElementsAre also
  // requires exactly one line for each value, in this order.
  EXPECT_THAT(
      TraceLines(),
      ElementsAre(StartsWith("Unexpected type 0000000A in: automation/variant_conversion.cc("),
                  StartsWith("Unexpected type 00000024 in: ")));
}

TEST_F(VariantToValueTest, SafeArrays) {
  OwnedVariant bytes;
  bytes.v.vt = com::VT_ARRAY | com::VT_UI1;
  bytes.v.parray = Vector(com::VT_UI1, 0, {1, 2, 3});
  Value string = VariantToValue(bytes.v);
  ASSERT_TRUE(string.IsString());
  EXPECT_EQ(string.Str(), std::string("\x01\x02\x03"));
  // The tag records the element type, which lets the string go back as the same kind of SAFEARRAY
  // instead of a BSTR.
  EXPECT_EQ(string.ElementTag(), com::VT_UI1);

  OwnedVariant numbers;
  numbers.v.vt = com::VT_ARRAY | com::VT_I4;
  numbers.v.parray = Vector(com::VT_I4, 1, {10, 20, 30});
  Value wrapped = VariantToValue(numbers.v);
  auto* wrapper = dynamic_cast<VTArrayWrapper*>(AsVTWrapper(wrapped));
  ASSERT_NE(wrapper, nullptr);
  EXPECT_EQ(wrapper->vt().Int(), 3);
  ASSERT_EQ(wrapper->value().Arr()->size(), 3u);
  EXPECT_EQ((*wrapper->value().Arr())[0].Int(), 10);
  // The "[]" message counts from 1, so index 3 is the last item, while the C++ access above starts
  // at 0. The lower bound of the SAFEARRAY plays no part in either.
  EXPECT_EQ(Send(wrapped, "[]", {Value::Integer(3)}).Int(), 30);

  OwnedVariant variants;
  variants.v.vt = com::VT_ARRAY | com::VT_VARIANT;
  variants.v.parray = Vector(com::VT_VARIANT, 0, {1, 2});
  Value plain = VariantToValue(variants.v);
  ASSERT_TRUE(plain.IsArray()) << "an array of VARIANTs is not wrapped";
  EXPECT_EQ(Describe(plain), "A { Array of 2 Items }");

  // With a null SAFEARRAY pointer the conversion returns before it looks at element types, so the
  // result is a plain empty array and not a VTArrayWrapper.
  VARIANT null_array = Of(com::VT_ARRAY | com::VT_I4);
  EXPECT_EQ(Describe(VariantToValue(null_array)), "A { Array of 0 Items }");
}

// A VARIANT that refers to itself and an array that holds itself end at the nesting limit
// with one error object, whose substitute stands for what lies deeper.
TEST_F(VariantToValueTest, SelfNestingStopsWithAnError) {
  substitute_ = Value::String("too deep");
  VARIANT itself = Of(com::VT_BYREF | com::VT_VARIANT);
  // Following the reference leads back to the same VARIANT. The conversion adds one to the depth
  // on each hop and raises once the depth passes 64.
  itself.pvarVal = &itself;
  EXPECT_EQ(VariantToValue(itself).Str(), "too deep");
  ASSERT_EQ(calls_, 1);
  EXPECT_EQ(seen_->SubSystem.Str(), "TOleAuto");
  EXPECT_EQ(seen_->GenCode.Int(), 1001);
  EXPECT_THAT(seen_->Description.Str(), StartsWith("A value nested more than 64 levels deep"));

  OwnedVariant holder;
  holder.v.vt = com::VT_ARRAY | com::VT_VARIANT;
  holder.v.parray = com::SafeArrayCreateVector(com::VT_VARIANT, 0, 1);
  // The element is a reference to 'holder', not a copy of it. Clearing 'holder' frees its array
  // without following that pointer, so the cleanup ends.
  VARIANT back = Of(com::VT_BYREF | com::VT_VARIANT);
  back.pvarVal = &holder.v;
  const int32_t first = 0;
  ASSERT_EQ(com::SafeArrayPutElement(holder.v.parray, &first, &back), com::S_OK);
  Value nested = VariantToValue(holder.v);
  EXPECT_EQ(calls_, 2);
  int levels = 0;
  // Peels one array at a time until the substitute value is reached.
  while (nested.IsArray() && nested.Arr()->size() == 1) {
    nested = (*nested.Arr())[0];
    ++levels;
  }
  EXPECT_EQ(nested.Str(), "too deep");
  // Each round uses two levels of depth, one for the array element and one for the reference
  // followed. Arrays are therefore built at depths 0, 2, 4 up to 62, which makes 32; the bounds
  // leave room around that.
  EXPECT_GE(levels, 30);
  EXPECT_LE(levels, 64);
}

// The element type comes from the array: a VARIANT whose type says otherwise is an error,
// not a copy of elements into slots of another size.
TEST_F(VariantToValueTest, AnArrayOfAnotherTypeThanItsVariantIsAnError) {
  substitute_ = Value::String("refused");
  const struct {
    com::VARTYPE said, held;
  } cases[] = {
      {com::VT_I1, com::VT_VARIANT}, {com::VT_UI1, com::VT_I4},     {com::VT_I4, com::VT_VARIANT},
      {com::VT_I1, com::VT_UI1},     {com::VT_VARIANT, com::VT_I4},
  };
  for (const auto& c : cases) {
    OwnedVariant v;
    v.v.vt = com::VT_ARRAY | c.said;
    v.v.parray = Vector(c.held, 0, {1, 2, 3});
    EXPECT_EQ(VariantToValue(v.v).Str(), "refused") << c.said << " " << c.held;
    ASSERT_TRUE(seen_);
    // The SubCode is the low 16 bits of the error code, and DISP_E_BADVARTYPE is 0x80020008.
    EXPECT_EQ(seen_->SubCode.Int(), 8) << "DISP_E_BADVARTYPE";
    EXPECT_THAT(
        seen_->Description.Str(),
        StartsWith("An automation array said to hold elements of VARIANT type " +
                   std::to_string(c.said) + " holds elements of type " + std::to_string(c.held)));
  }
  // One error for each array, not one for each element: the type is checked before any element is
  // read.
  EXPECT_EQ(calls_, static_cast<int>(std::size(cases)));
}

TEST_F(VariantToValueTest, TwoDimensionsNestDimensionOneOutermost) {
  // Each bound gives the element count first and the lower bound second.
  const com::SAFEARRAYBOUND bounds[] = {{2, 1}, {3, 0}};  // 1..2 by 0..2
  OwnedVariant grid;
  grid.v.vt = com::VT_ARRAY | com::VT_I4;
  grid.v.parray = com::SafeArrayCreate(com::VT_I4, 2, bounds);
  for (int32_t i = 1; i <= 2; ++i) {
    for (int32_t j = 0; j <= 2; ++j) {
      int32_t indices[] = {i, j};
      // The value spells out its position, so 22 can only come from i = 2, j = 2.
      int32_t value = i * 10 + j;
      com::SafeArrayPutElement(grid.v.parray, indices, &value);
    }
  }
  Value outer = VariantToValue(grid.v);
  auto* outer_wrapper = dynamic_cast<VTArrayWrapper*>(AsVTWrapper(outer));
  ASSERT_NE(outer_wrapper, nullptr);
  ASSERT_EQ(outer_wrapper->value().Arr()->size(), 2u);
  // Position 1 in the program array is the second row, where i is 2, since the SAFEARRAY's lower
  // bound of 1 is dropped.
  Value row = (*outer_wrapper->value().Arr())[1];
  auto* row_wrapper = dynamic_cast<VTArrayWrapper*>(AsVTWrapper(row));
  ASSERT_NE(row_wrapper, nullptr) << "every level is wrapped";
  ASSERT_EQ(row_wrapper->value().Arr()->size(), 3u);
  EXPECT_EQ((*row_wrapper->value().Arr())[2].Int(), 22);
}

using ValueToVariantTest = BridgeTest;

// Also expects an empty trace at the end, so none of these values reaches its result through the
// fallback to VT_EMPTY, not even the null pointer.
TEST_F(ValueToVariantTest, EveryKind) {
  struct Case {
    Value value;
    std::string expected;
  };
  // A floating 3.0 stays VT_R8 although it is whole. Day 0 is the empty date and gives VT_NULL;
  // noon, 43200000 ms, adds half a day to 36526. The byte 0xFF tagged VT_I1 reads as -1. In a
  // VT_I4 wrapper 2.5 rounds to the even neighbour 2 and NaN gives 0. A VT_UI1 wrapper around a
  // string sends its bytes, 97 and 98 for "ab".
  const Case cases[] = {
      {Value(), "EMPTY"},
      {Value::Integer(3), "I4 3"},
      {Value::Integer(-2147483648LL), "I4 -2147483648"},
      {Value::Integer(5000000000LL), "I8 5000000000"},
      {Value::Float(3.0, 2), "R8 3"},
      {Value::MakeDate(0), "NULL"},
      {Value::MakeDate(DayNumber(2000, 1, 1)), "DATE 36526"},
      {Value::MakeDate(DayNumber(2000, 1, 1), 43200000), "DATE 36526.5"},
      {Value::Logical(true), "BOOL -1"},
      {Value::Logical(false), "BOOL 0"},
      {Value::String("abc"), "BSTR 'abc'"},
      {Value::String(std::string("ab\0cd", 5)), "BSTR 'ab'"},
      {Value::String("\x82"), "BSTR '\xC3\xA9'"},
      {Value::Memo("memo"), "BSTR 'memo'"},
      {Value::String("\x01\x02\x03", com::VT_UI1), "ARRAY|UI1 lb0 [1,2,3]"},
      {Value::String("\xFF", com::VT_I1), "ARRAY|I1 lb0 [-1]"},
      {MakeArrayWrapper(com::VT_I4, Value::MakeArray(Array{Value::Integer(1), Value::Integer(2)})),
       "ARRAY|I4 lb0 [1,2]"},
      {MakeArrayWrapper(com::VT_R8,
                        Value::MakeArray(Array{Value::Integer(1), Value::Float(2.5, 2)})),
       "ARRAY|R8 lb0 [1,2.5]"},
      {MakeArrayWrapper(com::VT_I4, Value::MakeArray(Array{Value::Float(2.5, 2),
                                                           Value::Float(std::nan(""), 2)})),
       "ARRAY|I4 lb0 [2,0]"},
      {MakeArrayWrapper(com::VT_UI1, Value::String("ab")), "ARRAY|UI1 lb0 [97,98]"},
      {Value::MakeArray(Array{Value::Integer(1), Value::String("a")}),
       "ARRAY|VARIANT lb0 [I4 1,BSTR 'a']"},
      {Value::MakeArray(Array{Value::Integer(1), Value::MakeArray(Array{Value::Logical(true)})}),
       "ARRAY|VARIANT lb0 [I4 1,ARRAY|VARIANT lb0 [BOOL -1]]"},
      {Value::Pointer(nullptr), "PTR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(FromValue(c.value), c.expected);
  }
  EXPECT_TRUE(TraceLines().empty());
}

TEST_F(ValueToVariantTest, DatesBeforeTheEpochCountTheirTimeAwayFromZero) {
  // 29 December 1899 is one day before the epoch, so the day part is -1, and 06:00 is subtracted
  // from it: -1 - 0.25 = -1.25. On the epoch day the day part is 0, which is not negative, so the
  // time is added and gives 0.25.
  const struct {
    Value date;
    const char* expected;
  } cases[] = {
      {Value::MakeDate(DayNumber(1899, 12, 30), 6 * 3600000), "DATE 0.25"},
      {Value::MakeDate(DayNumber(1899, 12, 29)), "DATE -1"},
      {Value::MakeDate(DayNumber(1899, 12, 29), 6 * 3600000), "DATE -1.25"},
      {Value::MakeDate(DayNumber(1776, 7, 4), 12 * 3600000), "DATE -45103.5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FromValue(c.date), c.expected);
    // And back: the same day, the same time of day (plus the conversion's millisecond).
    OwnedVariant v;
    ValueToVariant(c.date, &v.v);
    const Value back = VariantToValue(v.v);
    EXPECT_EQ(back.DateVal().day, c.date.DateVal().day) << c.expected;
    // The way back truncates to whole milliseconds and then adds 1. The fractions here, quarters
    // and halves of a day, are exact in a double, so truncation loses nothing and the difference
    // is exactly 1.
    EXPECT_EQ(back.DateVal().millis, c.date.DateVal().millis + 1) << c.expected;
  }
}

TEST_F(ValueToVariantTest, AnArrayThatHoldsItselfStopsWithAnError) {
  Value array = Value::MakeArray(Array{Value::Integer(1)});
  // The pushed value shares its storage with 'array', so the second element is the array itself.
  array.Arr()->push_back(array);
  {
    OwnedVariant out;
    ValueToVariant(array, &out.v);
    // The outer levels are still built as arrays. At the limit the innermost element becomes
    // VT_EMPTY, and since each level holds the array once, the error is raised once.
    EXPECT_EQ(out.v.vt, com::VT_ARRAY | com::VT_VARIANT);
  }
  EXPECT_EQ(calls_, 1);
  EXPECT_THAT(seen_->Description.Str(), StartsWith("A value nested more than 64 levels deep"));
  array.Arr()->clear();  // the cycle, so the array can go
}

TEST_F(ValueToVariantTest, ObjectsAddAReferenceForTheCall) {
  auto object = Scripted();
  Value ole = Create(object);
  // Taken after Create, so the reference held by the new program object is already counted and the
  // checks below measure the VARIANT alone.
  uint32_t before = object->RefCount();
  {
    OwnedVariant out;
    ValueToVariant(ole, &out.v);
    EXPECT_EQ(out.v.vt, com::VT_DISPATCH);
    EXPECT_EQ(out.v.pdispVal, object.Get());
    EXPECT_EQ(object->RefCount(), before + 1);
  }
  // Leaving the block cleared the VARIANT, which gave its added reference back.
  EXPECT_EQ(object->RefCount(), before);

  int live = 0;
  auto plain = com::MakeCom<com::TrackedUnknown>(&live);
  Value unknown = Value::MakeObject(
      std::make_shared<VTWrapper>(Value::Integer(13), Value::Pointer(plain->AsUnknown())));
  Value by_reference = Value::MakeObject(
      std::make_shared<VTWrapper>(Value::Integer(0x400D), Value::Pointer(plain->AsUnknown())));
  // The test's own pointer plus one for each of the two wrappers.
  EXPECT_EQ(plain->RefCount(), 3u) << "each wrapper holds one";
  {
    OwnedVariant out;
    ValueToVariant(unknown, &out.v);
    EXPECT_EQ(out.v.vt, com::VT_UNKNOWN);
    EXPECT_EQ(plain->RefCount(), 4u);
  }
  {
    OwnedVariant out;
    ValueToVariant(by_reference, &out.v);
    EXPECT_EQ(out.v.vt, com::VT_BYREF | com::VT_UNKNOWN);
    // The VARIANT points at the wrapper's slot, which holds the interface. No reference is added
    // in this form, so the wrapper must outlive the VARIANT.
    EXPECT_EQ(*out.v.ppunkVal, plain->AsUnknown());
  }
  unknown = by_reference = Value();
  // The count is back to the test's own pointer, so neither conversion left a reference behind.
  EXPECT_EQ(plain->RefCount(), 1u);
}

TEST_F(ValueToVariantTest, ValuesWithoutACounterpartGoAsEmptyWithATraceLine) {
  // A VTWrapper goes over only with type 13 or 0x400D. Type 5 matches neither, and the trace line
  // names that type.
  EXPECT_EQ(FromValue(Value::MakeObject(
                std::make_shared<VTWrapper>(Value::Integer(5), Value::Integer(1)))),
            "EMPTY");
  EXPECT_EQ(FromValue(Value::MakeObject(std::make_shared<ErrorObject>())), "EMPTY");
  EXPECT_EQ(FromValue(MakeBlock("TEST", [](std::span<Value>) { return Value(); })), "EMPTY");
  EXPECT_EQ(FromValue(Value::MakeHash(std::make_shared<Hash>())), "EMPTY");
  // Three different paths lead here: the wrapper reports its VT type, the error object its class
  // name, and the code block and the hash their kind of value.
  EXPECT_THAT(TraceLines(),
              ElementsAre(StartsWith("Unexpected VT type 00000005 in: automation/"),
                          "Class: 'ERROR' not suported!", StartsWith("Unexpected type "),
                          StartsWith("Unexpected type ")));
}

TEST_F(ValueToVariantTest, ArraysRoundTripWithLowerBoundZero) {
  OwnedVariant bytes;
  bytes.v.vt = com::VT_ARRAY | com::VT_UI1;
  // The lower bound of 5 is lost on the way in, because a byte string has no place for it; the
  // array made on the way back starts at 0.
  bytes.v.parray = Vector(com::VT_UI1, 5, {1, 2, 3});
  Value string = VariantToValue(bytes.v);
  EXPECT_EQ(FromValue(string), "ARRAY|UI1 lb0 [1,2,3]");
  EXPECT_EQ(FromValue(Value(string)), "ARRAY|UI1 lb0 [1,2,3]") << "copies keep the tag";
  // Only the bytes go into the new value, so it is an ordinary string and is sent as a BSTR.
  Value rebuilt = Value::String(string.Str() + "");
  EXPECT_EQ(FromValue(rebuilt), "BSTR '\x01\x02\x03'") << "a new string has no tag";

  OwnedVariant numbers;
  numbers.v.vt = com::VT_ARRAY | com::VT_I4;
  numbers.v.parray = Vector(com::VT_I4, 1, {1, 2, 3});
  // The wrapper keeps the element type VT_I4 through the round trip, while the lower bound changes
  // from 1 to 0.
  EXPECT_EQ(FromValue(VariantToValue(numbers.v)), "ARRAY|I4 lb0 [1,2,3]");
}

using Wrappers = BridgeTest;

TEST_F(Wrappers, MessagesOfTheWrapperClasses) {
  Value wrapper = Value::MakeObject(std::make_shared<VTWrapper>());
  // NEW fills in the existing object and answers that same object, not a copy.
  EXPECT_TRUE(Send(wrapper, "NEW", {Value::Integer(13), Value::Integer(0)}).SameAs(wrapper));
  EXPECT_EQ(Send(wrapper, "VT").Int(), 13);
  // The assigning message answers the value just stored.
  EXPECT_EQ(Send(wrapper, "_VT", {Value::Integer(3)}).Int(), 3);
  EXPECT_EQ(Send(wrapper, "CLASSNAME").Str(), "VTWRAPPER");

  Value array =
      MakeArrayWrapper(com::VT_I4, Value::MakeArray(Array{Value::Integer(1), Value::Integer(2)}));
  EXPECT_EQ(Send(array, "CLASSNAME").Str(), "VTARRAYWRAPPER");
  EXPECT_EQ(Send(array, "[]", {Value::Integer(2)}).Int(), 2);
  // With a second argument "[]" stores it and answers it. The wrapper takes a string although its
  // type is VT_I4; elements are matched to the type later, when the SAFEARRAY is made.
  EXPECT_EQ(Send(array, "[]", {Value::Integer(1), Value::String("x")}).Str(), "x");
  EXPECT_EQ(Send(array, "[]", {Value::Integer(1)}).Str(), "x");
  // Confirms that none of the messages so far raised an error, so the one examined below comes
  // from the next send.
  EXPECT_EQ(calls_, 0);
  // The array has two items, so index 3 lies just past the end.
  Send(array, "[]", {Value::Integer(3)});
  ASSERT_TRUE(seen_);
  EXPECT_EQ(seen_->GenCode.Int(), 2) << "a bound error";
  EXPECT_EQ(seen_->SubCode.Int(), 1132);
}

}  // namespace
}  // namespace clientes

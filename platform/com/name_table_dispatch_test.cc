/*
 * Drives NameTableDispatch through the IDispatch calls an outside client would make. Sample
 * supplies the member table, and its handlers work on two public fields that the tests also read
 * directly. LookUp wraps GetIDsOfNames, while Call turns arguments given in call order into the
 * reversed DISPPARAMS that Invoke expects. The tests cover name lookup, the choice of handler by
 * flags, named arguments of puts, argument conversion, exception details and reference counts.
 */
#include "platform/com/name_table_dispatch.h"

#include <gtest/gtest.h>

#include <vector>

#include "testing/com/tracked_object_for_test.h"

namespace clientes::com {
namespace {

// A small record-set-like object: a method, a read-only property, a read-write property,
// a property with an argument, and a reference put.
class Sample : public NameTableDispatch {
 public:
  // The handlers that capture this tie the table to one object, so each Sample builds its own
  // through AddMembers.
  Sample() {
    AddMembers({
        {.name = "Move",
         .dispid = 1,
         .method =
             [this](DispatchCall& call) {
               // Checked before reading, so a call without arguments answers DISP_E_BADPARAMCOUNT
               // and not the DISP_E_PARAMNOTFOUND that GetInt32 would give.
               if (HRESULT hr = call.RequireArgs(1, 1); FAILED(hr)) return hr;
               int32_t rows = 0;
               // Read into a local first, so a refused argument leaves position_ alone.
               if (HRESULT hr = call.GetInt32(0, &rows); FAILED(hr)) return hr;
               position_ += rows;
               return S_OK;
             }},
        {.name = "EOF",
         .dispid = 2,
         .get = [this](DispatchCall& call) { return call.ReturnBool(position_ > 3); }},
        {.name = "AbsolutePosition",
         .dispid = 3,
         .get = [this](DispatchCall& call) { return call.ReturnInt32(position_); },
         .put = [this](DispatchCall& call) { return call.GetInt32(0, &position_); }},
        {.name = "Fields",
         .dispid = 4,
         .method =
             [](DispatchCall& call) {
               // There is no RequireArgs here, so a missing index surfaces as DISP_E_PARAMNOTFOUND
               // from GetInt32.
               int32_t k = 0;
               if (HRESULT hr = call.GetInt32(0, &k); FAILED(hr)) return hr;
               if (k < 0) return call.Raise(u"Sample", u"Item cannot be found.");
               // Adding k to u'0' gives a digit for 0 to 9 only; 2 yields "field 2".
               return call.ReturnString(u"field " +
                                        std::u16string(1, static_cast<char16_t>(u'0' + k)));
             }},
        {.name = "ActiveConnection",
         .dispid = 5,
         .get = [this](DispatchCall& call) { return call.ReturnDispatch(connection_.Get()); },
         .put_ref = [this](DispatchCall& call) { return call.GetDispatch(0, &connection_); }},
    });
  }
  // Starts at 1; the EOF getter turns true once this passes 3.
  int32_t position_ = 1;
  ComPtr<IDispatch> connection_;
};

DISPID LookUp(IDispatch* object, const char16_t* name, HRESULT expected = S_OK) {
  // Preset to a value that is no member's DISPID, so the failing lookups show that DISPID_UNKNOWN
  // was really written.
  DISPID dispid = 12345;
  const OLECHAR* names[] = {name};
  EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &dispid), expected)
      << "name " << static_cast<int>(name[0]);
  return dispid;
}

// Invokes with the arguments given in call order; they go over reversed.
HRESULT Call(IDispatch* object, DISPID dispid, uint16_t flags, std::vector<VARIANT> args,
             VARIANT* result, EXCEPINFO* excepinfo = nullptr, uint32_t* arg_error = nullptr) {
  // The variants are copied as they are, and any strings or pointers in them stay the caller's to
  // release. For {a, b} the array becomes {b, a}, and the handler's Arg(0) is a again.
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPID put = DISPID_PROPERTYPUT;
  // A put without arguments goes over with no named argument, since cNamedArgs may not exceed
  // cArgs.
  const bool is_put =
      !args.empty() && (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  DISPPARAMS params{reversed.data(), is_put ? &put : nullptr,
                    static_cast<uint32_t>(reversed.size()), is_put ? 1u : 0u};
  return object->Invoke(dispid, IID_NULL, LOCALE_SYSTEM_DEFAULT, flags, &params, result, excepinfo,
                        arg_error);
}

VARIANT I4(int32_t value) {
  VARIANT v{};
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}

TEST(NameTableDispatch, LooksNamesUpWithoutRegardToCase) {
  auto object = MakeCom<Sample>();
  EXPECT_EQ(LookUp(object.Get(), u"MOVE"), 1);
  EXPECT_EQ(LookUp(object.Get(), u"move"), 1);
  EXPECT_EQ(LookUp(object.Get(), u"AbsolutePosition"), 3);
  EXPECT_EQ(LookUp(object.Get(), u"NOSUCH", DISP_E_UNKNOWNNAME), DISPID_UNKNOWN);
  // A near miss: the extra leading character has to defeat the match.
  EXPECT_EQ(LookUp(object.Get(), u"_MOVE", DISP_E_UNKNOWNNAME), DISPID_UNKNOWN);
  DISPID dispid;
  const OLECHAR* names[] = {u"Move"};
  EXPECT_EQ(object->GetIDsOfNames(IID_IDispatch, names, 1, 0, &dispid), DISP_E_UNKNOWNINTERFACE);
  const OLECHAR* with_parameter[] = {u"Move", u"NumRecords"};
  DISPID dispids[2];
  EXPECT_EQ(object->GetIDsOfNames(IID_NULL, with_parameter, 2, 0, dispids), DISP_E_UNKNOWNNAME);
  // The member's DISPID is filled in even though the unknown parameter name makes the whole call
  // fail.
  EXPECT_EQ(dispids[0], 1);
  EXPECT_EQ(dispids[1], DISPID_UNKNOWN);
}

TEST(NameTableDispatch, DispatchesByFlags) {
  auto object = MakeCom<Sample>();
  VARIANT result{};
  // Moves from the starting 1 to 3, which the EOF check at the end of this test relies on.
  ASSERT_EQ(Call(object.Get(), 1, DISPATCH_METHOD, {I4(2)}, &result), S_OK);
  EXPECT_EQ(object->position_, 3);

  struct Case {
    DISPID dispid;
    uint16_t flags;
    HRESULT expected;
  };
  // All cases pass no arguments. The refused ones still answer DISP_E_MEMBERNOTFOUND, because
  // Invoke picks the handler before it looks at the arguments.
  const Case cases[] = {
      {2, DISPATCH_METHOD, DISP_E_MEMBERNOTFOUND},  // EOF is a property only
      {2, DISPATCH_PROPERTYGET, S_OK},
      {2, DISPATCH_METHOD | DISPATCH_PROPERTYGET, S_OK},
      {2, DISPATCH_PROPERTYPUT, DISP_E_MEMBERNOTFOUND},
      {3, DISPATCH_PROPERTYPUTREF, DISP_E_MEMBERNOTFOUND},
      {1, DISPATCH_PROPERTYGET, DISP_E_MEMBERNOTFOUND},
      {99, DISPATCH_METHOD, DISP_E_MEMBERNOTFOUND},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Call(object.Get(), c.dispid, c.flags, {}, &result), c.expected)
        << c.dispid << " " << c.flags;
    VariantClear(&result);
  }
  ASSERT_EQ(Call(object.Get(), 2, DISPATCH_PROPERTYGET, {}, &result), S_OK);
  EXPECT_EQ(result.vt, VT_BOOL);
  // Position 3 is not greater than 3, so EOF is still false.
  EXPECT_EQ(result.boolVal, VARIANT_FALSE);
}

TEST(NameTableDispatch, PutNeedsTheNamedArgument) {
  auto object = MakeCom<Sample>();
  ASSERT_EQ(Call(object.Get(), 3, DISPATCH_PROPERTYPUT, {I4(4)}, nullptr), S_OK);
  EXPECT_EQ(object->position_, 4);
  VARIANT value = I4(9);
  // Carries the value but names no argument, which Call would not do for a put; hence the direct
  // Invoke.
  DISPPARAMS unnamed{&value, nullptr, 1, 0};
  EXPECT_EQ(
      object->Invoke(3, IID_NULL, 0, DISPATCH_PROPERTYPUT, &unnamed, nullptr, nullptr, nullptr),
      DISP_E_PARAMNOTFOUND);
  DISPID put = DISPID_PROPERTYPUT;
  // The reverse case: a method call whose argument is named as if it were a put.
  DISPPARAMS named{&value, &put, 1, 1};
  VARIANT result{};
  EXPECT_EQ(object->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &named, &result, nullptr, nullptr),
            DISP_E_NONAMEDARGS);
  // Still 4, so neither refused call reached its handler.
  EXPECT_EQ(object->position_, 4);
}

TEST(NameTableDispatch, ArgumentsAreReadInCallOrderAndByReference) {
  auto object = MakeCom<Sample>();
  VARIANT result{};
  int32_t slot = 2;
  VARIANT by_reference{};
  by_reference.vt = VT_BYREF | VT_I4;
  by_reference.plVal = &slot;
  ASSERT_EQ(Call(object.Get(), 4, DISPATCH_METHOD, {by_reference}, &result), S_OK);
  EXPECT_EQ(BstrView(result.bstrVal), u"field 2");
  VariantClear(&result);

  VARIANT text{};
  // The BSTR stays null; its type alone is enough for GetInt32 to refuse it.
  text.vt = VT_BSTR;
  // Starts at 99 so that the 0 expected below must come from the call. With one argument, Arg(0)
  // is rgvarg[0].
  uint32_t arg_error = 99;
  EXPECT_EQ(Call(object.Get(), 1, DISPATCH_METHOD, {text}, &result, nullptr, &arg_error),
            DISP_E_TYPEMISMATCH);
  EXPECT_EQ(arg_error, 0u);
  EXPECT_EQ(Call(object.Get(), 1, DISPATCH_METHOD, {}, &result), DISP_E_BADPARAMCOUNT);
  VARIANT big{};
  big.vt = VT_R8;
  // Above the 32-bit maximum of 2147483647, so the value overflows instead of wrapping.
  big.dblVal = 3e9;
  EXPECT_EQ(Call(object.Get(), 1, DISPATCH_METHOD, {big}, &result), DISP_E_OVERFLOW);
  big.dblVal = 2.5;  // half to even
  ASSERT_EQ(Call(object.Get(), 1, DISPATCH_METHOD, {big}, &result), S_OK);
  // 2.5 rounds to 2, and 1 + 2 is 3. The sum also shows that the refused calls before it did not
  // move the position.
  EXPECT_EQ(object->position_, 3);
}

TEST(NameTableDispatch, RaiseFillsExceptionInformation) {
  auto object = MakeCom<Sample>();
  VARIANT result{};
  EXCEPINFO info{};
  // A negative index makes the Fields handler call Raise, whose default scode is E_FAIL.
  EXPECT_EQ(Call(object.Get(), 4, DISPATCH_METHOD, {I4(-1)}, &result, &info), DISP_E_EXCEPTION);
  EXPECT_EQ(BstrView(info.bstrSource), u"Sample");
  EXPECT_EQ(BstrView(info.bstrDescription), u"Item cannot be found.");
  EXPECT_EQ(info.scode, E_FAIL);
  ClearExcepInfo(&info);
  EXPECT_EQ(info.bstrSource, nullptr);
  // The same failure without an EXCEPINFO must still be reported, with nowhere to put the texts.
  EXPECT_EQ(Call(object.Get(), 4, DISPATCH_METHOD, {I4(-1)}, &result, nullptr), DISP_E_EXCEPTION);
}

TEST(NameTableDispatch, ReferencePutKeepsTheObjectAndReleasesItLater) {
  int live = 0;
  {
    auto object = MakeCom<Sample>();
    auto connection = MakeCom<TrackedDispatch>(&live);
    VARIANT arg{};
    arg.vt = VT_DISPATCH;
    // The argument borrows the pointer without adding a reference, so it is not cleared
    // afterwards.
    arg.pdispVal = connection.Get();
    ASSERT_EQ(Call(object.Get(), 5, DISPATCH_PROPERTYPUTREF, {arg}, nullptr), S_OK);
    // One reference is held by the local pointer and one by the object's connection_ field.
    EXPECT_EQ(connection->RefCount(), 2u);
    VARIANT result{};
    ASSERT_EQ(Call(object.Get(), 5, DISPATCH_PROPERTYGET, {}, &result), S_OK);
    EXPECT_EQ(result.pdispVal, connection.Get());
    // The getter added a third reference for the result; clearing the variant brings the count
    // back to 2.
    VariantClear(&result);
    EXPECT_EQ(connection->RefCount(), 2u);
  }
  // Checked after the inner scope, where both the local pointer and the object holding connection_
  // are gone.
  EXPECT_EQ(live, 0);
}

}  // namespace
}  // namespace clientes::com

/*
 * Checks how arguments reach an automation server and how the server's changes come back, by
 * sending CHANGE to a scripted object. Changing builds that object around a function that runs on
 * the raw DISPPARAMS, so a test can play the server and write through the by-reference pointers
 * during the call. Afterwards the tests read the caller's variables, the object's log of what
 * arrived and the lines of trace.log.
 */
#include "automation/argument_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "automation/bridge_fixture_for_test.h"
#include "automation/var_ref.h"
#include "automation/vt_wrapper.h"
#include "core/value_text.h"
#include "platform/com/interfaces.h"

namespace clientes {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// A member "Change" whose method call runs 'change' on its arguments (rgvarg[0] is the last).
class WriteBack : public BridgeTest {
 protected:
  Value Changing(const std::function<void(com::DISPPARAMS&)>& change) {
    object_ = Scripted();
    object_->Member("Change", 70);
    object_->On(70, com::DISPATCH_METHOD,
                Answer::Runs([change](com::DISPPARAMS& params, com::VARIANT*) {
                  change(params);
                  return com::S_OK;
                }));
    return Create(object_);
  }
  // The base TearDown expects no live scripted object, so the reference in object_ has to go
  // first.
  void TearDown() override {
    object_.Reset();
    BridgeTest::TearDown();
  }
  com::ComPtr<ScriptedDispatch> object_;
};

TEST_F(WriteBack, ArgumentsGoInReverseOrder) {
  Value ole = Changing([](com::DISPPARAMS& params) {
    ASSERT_EQ(params.cArgs, 3u);
    EXPECT_EQ(params.rgvarg[0].vt, com::VT_BOOL) << "the last argument first";
    EXPECT_EQ(params.rgvarg[2].vt, com::VT_I4);
    EXPECT_EQ(params.cNamedArgs, 0u);
  });
  Send(ole, "CHANGE", {Value::Integer(1), Value::String("two"), Value::Logical(true)});
  // The log lists the arguments in the caller's order, the reverse of rgvarg, and shows the
  // logical true as BOOL -1.
  EXPECT_THAT(object_->log().back(),
              "invoke 70 METHOD 0x0800 [I4 1, BSTR 'two', BOOL -1] named[] result");
}

TEST_F(WriteBack, EachTypeComesBackIntoItsVariable) {
  auto other = Scripted();
  Value replacement = Create(other);
  com::IDispatch* replacement_interface = AsOleAuto(replacement)->Interface();
  // With eight arguments a is rgvarg + 7, so a[-k] is the caller's argument k counted from 0:
  // a[-5] is rgvarg[2], the string.
  Value ole = Changing([&](com::DISPPARAMS& params) {
    // Arguments in the caller's order: integer, big integer, float, date, logical, string,
    // object, array.
    com::VARIANT* a = params.rgvarg + params.cArgs - 1;
    *a[0].plVal = 42;
    *a[-1].pllVal += 1;
    *a[-2].pdblVal = 2.5;
    *a[-3].pdate = 0.0;
    *a[-4].pboolVal = com::VARIANT_FALSE;
    // A server that replaces a by-reference string, interface or array gives up the old content
    // itself, since the list frees only what the slot holds after the call.
    com::SysFreeString(*a[-5].pbstrVal);
    *a[-5].pbstrVal = com::SysAllocString(u"changed");
    (*a[-6].ppdispVal)->Release();
    *a[-6].ppdispVal = replacement_interface;
    // The slot must own a reference of its own; replacement_interface is only borrowed from
    // replacement.
    replacement_interface->AddRef();
    com::SafeArrayDestroy(*a[-7].pparray);
    *a[-7].pparray = com::SafeArrayCreateVector(com::VT_VARIANT, 0, 2);
  });
  auto first = Scripted();
  Value integer = Value::Integer(5);
  // 5000000000 is beyond the 32-bit maximum of 2147483647, so it goes as I8 where 5 goes as I4.
  Value big = Value::Integer(5000000000LL);
  Value floating = Value::Float(1.5, 2);
  Value date = Value::MakeDate(DayNumber(2000, 1, 1));
  Value logical = Value::Logical(true);
  Value string = Value::String("text");
  Value object = Create(first);
  Value array = Value::MakeArray(Array{Value::Integer(1)});
  Send(ole, "CHANGE",
       {ByRef(integer), ByRef(big), ByRef(floating), ByRef(date), ByRef(logical), ByRef(string),
        ByRef(object), ByRef(array)});
  EXPECT_EQ(object_->log().back(),
            "invoke 70 METHOD 0x0800 [BYREF|I4 5, BYREF|I8 5000000000, BYREF|R8 1.5, "
            "BYREF|DATE 36526, BYREF|BOOL -1, BYREF|BSTR 'text', BYREF|DISPATCH, "
            "BYREF|ARRAY|VARIANT lb0 [I4 1]] named[] result");
  EXPECT_EQ(integer.Int(), 42);
  EXPECT_EQ(big.Int(), 5000000001LL);
  EXPECT_EQ(floating.Dbl(), 2.5);
  // DATE counts days from 30 December 1899, which is day 2415019 here, so the 0.0 written by the
  // server comes back as exactly that day.
  EXPECT_EQ(date.DateVal().day, 2415019);
  EXPECT_FALSE(logical.Bool());
  EXPECT_EQ(string.Str(), "changed");
  ASSERT_NE(AsOleAuto(object), nullptr);
  EXPECT_EQ(AsOleAuto(object)->Interface(), replacement_interface);
  ASSERT_TRUE(array.IsArray());
  EXPECT_EQ(array.Arr()->size(), 2u);
  EXPECT_THAT(TraceLines(), IsEmpty());
}

TEST_F(WriteBack, NilComesBackAsNilAndTheEmptyDateIsKept) {
  Value ole = Changing([](com::DISPPARAMS&) {});
  Value nil;
  Value empty_date = Value::MakeDate(0);
  Send(ole, "CHANGE", {ByRef(nil), ByRef(empty_date)});
  EXPECT_EQ(object_->log().back(), "invoke 70 METHOD 0x0800 [EMPTY, NULL] named[] result");
  EXPECT_TRUE(nil.IsNil());
  EXPECT_TRUE(empty_date.IsDate());
  // Type 1 is VT_NULL, the form in which the empty date went out. Reading it back leaves the
  // variable alone and traces one line, while VT_EMPTY gives nil without a trace.
  EXPECT_THAT(TraceLines(), ElementsAre(StartsWith("Unexpected type 00000001 in: ")));
}

TEST_F(WriteBack, ByValueArgumentsNeverChange) {
  Value ole = Changing([](com::DISPPARAMS& params) { params.rgvarg[0].lVal = 99; });
  Value integer = Value::Integer(5);
  Send(ole, "CHANGE", {integer});
  EXPECT_EQ(integer.Int(), 5);
  EXPECT_THAT(TraceLines(), IsEmpty());
}

TEST_F(WriteBack, ReferenceTurningUpForAByValueArgumentIsTraced) {
  int live = 0;
  auto plain = com::MakeCom<com::TrackedUnknown>(&live);
  // 0x400D is VT_BYREF (0x4000) with VT_UNKNOWN (0x000D): the wrapper forces a by-reference type
  // although no variable stands behind the argument.
  Value wrapper = Value::MakeObject(
      std::make_shared<VTWrapper>(Value::Integer(0x400D), Value::Pointer(plain->AsUnknown())));
  Value ole = Changing([](com::DISPPARAMS&) {});
  Send(ole, "CHANGE", {wrapper});
  EXPECT_EQ(object_->log().back(), "invoke 70 METHOD 0x0800 [BYREF|UNKNOWN] named[] result");
  EXPECT_THAT(TraceLines(), ElementsAre(StartsWith("Unexpected type 0000400D in: ")));
}

TEST_F(WriteBack, TaggedStringsGoByReferenceAsArrays) {
  Value ole = Changing([](com::DISPPARAMS& params) {
    com::SAFEARRAY* array = *params.rgvarg[0].pparray;
    int32_t index = 0;
    uint8_t byte = 9;
    com::SafeArrayPutElement(array, &index, &byte);
  });
  // The VT_UI1 tag makes the string travel as an array of bytes; setting element 0 to 9 turns 01
  // 02 into 09 02, and the tag survives the return.
  Value bytes = Value::String("\x01\x02", com::VT_UI1);
  Send(ole, "CHANGE", {ByRef(bytes)});
  EXPECT_EQ(object_->log().back(),
            "invoke 70 METHOD 0x0800 [BYREF|ARRAY|UI1 lb0 [1,2]] named[] result");
  EXPECT_EQ(bytes.Str(), std::string("\x09\x02"));
  EXPECT_EQ(bytes.ElementTag(), com::VT_UI1);
}

TEST_F(WriteBack, RefusedCallsStillReleaseEverything) {
  auto object = Scripted();
  // The member has a name but no scripted answer, so the lookup succeeds and the send still ends
  // in the error handler.
  object->Member("Change", 70);
  auto other = Scripted();
  Value ole = Create(object);
  Value argument = Create(other);
  Value text = Value::String("kept");
  Send(ole, "CHANGE", {ByRef(text), argument, Value::MakeArray(Array{Value::String("x")})});
  EXPECT_EQ(calls_, 1);
  EXPECT_EQ(text.Str(), "kept");
  ASSERT_EQ(seen_->Args.Arr()->size(), 3u);
  EXPECT_EQ((*seen_->Args.Arr())[0].Str(), "kept") << "the report holds the variable's value";
  EXPECT_EQ(other->RefCount(), 2u) << "ours and the argument object's";
}

}  // namespace
}  // namespace clientes

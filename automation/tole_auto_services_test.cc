/*
 * Runs TOleAuto's explicit calls, default value, operators, element index, enumerator and
 * running-object binding against scripted automation objects. Each test gives an object member
 * names and one answer per dispatch id and call kind, wraps it with Create and sends messages to
 * the wrapper. The object's log then shows which lookups and invocations were made and in what
 * order, while the fixture's calls_, seen_ and substitute_ show how often the error handler ran,
 * what it last received and what it is to answer. A call kind without a script is refused with
 * DISP_E_MEMBERNOTFOUND, which is how many of the failures are produced.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "automation/bridge_fixture_for_test.h"
#include "automation/ole_each.h"
#include "automation/pointer_number.h"
#include "automation/vt_wrapper.h"
#include "platform/com/variant_enumerator.h"

namespace clientes {
namespace {

using ::testing::ElementsAre;

Value S(const char* s) { return Value::String(s); }
Value I(int64_t n) { return Value::Integer(n); }

using Services = BridgeTest;

// The same member answers 1 as a method and 2 as a property get, so the value returned shows which
// kind of call each message made.
TEST_F(Services, ExplicitCallsByMemberName) {
  auto object = Scripted();
  object->Member("Total", 80);
  object->On(80, com::DISPATCH_METHOD, Answer::ReturnsInt(1));
  object->On(80, com::DISPATCH_PROPERTYGET, Answer::ReturnsInt(2));
  object->On(80, com::DISPATCH_PROPERTYPUT, Answer::Accepts());
  Value ole = Create(object);
  EXPECT_EQ(Send(ole, "INVOKE", {S("Total"), I(7)}).Int(), 1);
  EXPECT_EQ(Send(ole, "CALLMETHOD", {S("Total")}).Int(), 1);
  EXPECT_EQ(Send(ole, "GET", {S("Total")}).Int(), 2);
  EXPECT_EQ(Send(ole, "GETPROPERTY", {S("Total")}).Int(), 2);
  // An accepted put still answers nil, so success has to be read from the log: named[-3] is the
  // DISPID_PROPERTYPUT argument that a property put carries.
  EXPECT_TRUE(Send(ole, "SET", {S("Total"), I(5)}).IsNil());
  EXPECT_TRUE(Send(ole, "SETPROPERTY", {S("Total"), I(6), I(7)}).IsNil());
  EXPECT_THAT(
      object->log(),
      ElementsAre("names Total 0x0000", "invoke 80 METHOD 0x0800 [I4 7] named[] result",
                  "names Total 0x0000", "invoke 80 METHOD 0x0800 [] named[] result",
                  "names Total 0x0000", "invoke 80 GET 0x0800 [] named[] result",
                  "names Total 0x0000", "invoke 80 GET 0x0800 [] named[] result",
                  "names Total 0x0000", "invoke 80 PUT 0x0800 [I4 5] named[-3] no-result",
                  "names Total 0x0000", "invoke 80 PUT 0x0800 [I4 6, I4 7] named[-3] no-result"));
}

TEST_F(Services, ExplicitCallsRaiseNothing) {
  auto object = Scripted();
  // The member exists only with its underscore, so the lookup of "Total" must fail before "_Total"
  // is found.
  object->Member("_Total", 81);
  Value ole = Create(object);
  EXPECT_TRUE(Send(ole, "GET", {S("Missing")}).IsNil());
  EXPECT_EQ(Ole2TxtError(), "DISP_E_UNKNOWNNAME");
  // The member is found this time, but id 81 has no scripted answer, so the error text moves from
  // the unknown name to the missing member.
  EXPECT_TRUE(Send(ole, "INVOKE", {S("_Total")}).IsNil());
  EXPECT_EQ(Ole2TxtError(), "DISP_E_MEMBERNOTFOUND");
  EXPECT_EQ(calls_, 0);
  EXPECT_THAT(object->log(),
              ElementsAre("names Missing 0x0000", "names Total 0x0800", "names _Total 0x0000",
                          "invoke 81 METHOD 0x0800 [] named[] result"))
      << "the member name counts as an argument: _Total is tried as an assignment first";
}

TEST_F(Services, SetWithAnObjectTriesAPutByReferenceFirst) {
  auto object = Scripted();
  object->Member("Owner", 82);
  // Just the put by reference is scripted, and its acceptance must end the attempts: the log shows
  // no plain PUT after it.
  object->On(82, com::DISPATCH_PROPERTYPUTREF, Answer::Accepts());
  auto owner = Scripted();
  Value ole = Create(object);
  Value argument = Create(owner);
  Send(ole, "SET", {S("Owner"), argument});
  EXPECT_THAT(object->log(), ElementsAre("names Owner 0x0000",
                                         "invoke 82 PUTREF 0x0800 [DISPATCH] named[-3] no-result"));
}

// Dispatch id 0 is DISPID_VALUE, so no name lookup shows up in the log. The two sends with the
// wrong number of arguments must leave no entry, which is why four sends give two lines.
TEST_F(Services, DefaultValue) {
  auto object = Scripted();
  object->On(0, com::DISPATCH_PROPERTYGET, Answer::ReturnsInt(41));
  object->On(0, com::DISPATCH_PROPERTYPUT, Answer::Accepts());
  Value ole = Create(object);
  EXPECT_EQ(Send(ole, "OLEVALUE").Int(), 41);
  EXPECT_TRUE(Send(ole, "OLEVALUE", {I(1)}).IsNil()) << "with arguments it does nothing";
  EXPECT_EQ(Send(ole, "_OLEVALUE", {I(9)}).Int(), 9);
  EXPECT_TRUE(Send(ole, "_OLEVALUE").IsNil());
  EXPECT_THAT(object->log(), ElementsAre("invoke 0 GET 0x0800 [] named[] result",
                                         "invoke 0 PUT 0x0800 [I4 9] named[-3] no-result"));
}

// Nothing is scripted, so both default value calls are refused. SubCode 3 is the low 16 bits of
// DISP_E_MEMBERNOTFOUND, 0x80020003.
TEST_F(Services, DefaultValueFailuresRaiseTheDispatchError) {
  auto object = Scripted();
  Value ole = Create(object);
  Send(ole, "OLEVALUE");
  ASSERT_TRUE(seen_);
  EXPECT_EQ(seen_->Operation.Str(), "OLEVALUE");
  EXPECT_EQ(seen_->SubCode.Int(), 3);
  Send(ole, "_OLEVALUE", {I(1)});
  EXPECT_EQ(seen_->Operation.Str(), "_OLEVALUE");
  EXPECT_EQ(calls_, 2);
}

TEST_F(Services, OperatorsWorkOnTheDefaultValue) {
  auto object = Scripted();
  // Plays the part of the object's stored value: the get reads it and the put writes it, so the
  // effect of "++" and "--" can be checked outside the wrapper.
  int32_t current = 41;
  object->On(0, com::DISPATCH_PROPERTYGET, Answer::Runs([&](com::DISPPARAMS&, com::VARIANT* r) {
               r->vt = com::VT_I4;
               r->lVal = current;
               return com::S_OK;
             }));
  object->On(0, com::DISPATCH_PROPERTYPUT, Answer::Runs([&](com::DISPPARAMS& p, com::VARIANT*) {
               // A property put has its new value in rgvarg[0].
               current = p.rgvarg[0].lVal;
               return com::S_OK;
             }));
  Value ole = Create(object);
  EXPECT_EQ(Send(ole, "+", {I(1)}).Int(), 42);
  EXPECT_EQ(Send(ole, "-", {I(1)}).Int(), 40);
  EXPECT_EQ(Send(ole, "*", {I(2)}).Int(), 82);
  // 41 / 2 must give 20.5, so division of two integers is not cut to an integer.
  EXPECT_DOUBLE_EQ(Send(ole, "/", {I(2)}).Dbl(), 20.5);
  EXPECT_EQ(Send(ole, "%", {I(5)}).Int(), 1);
  EXPECT_DOUBLE_EQ(Send(ole, "^", {I(2)}).Dbl(), 1681.0);
  EXPECT_TRUE(Send(ole, "==", {I(41)}).Bool());
  EXPECT_TRUE(Send(ole, "=", {I(41)}).Bool());
  EXPECT_TRUE(Send(ole, "!=", {I(40)}).Bool());
  EXPECT_TRUE(Send(ole, "++").SameAs(ole));
  EXPECT_EQ(current, 42);
  // The "++" above left 42, and two decrements bring it through 41 to 40.
  Send(ole, "--");
  Send(ole, "--");
  EXPECT_EQ(current, 40);
  EXPECT_EQ(calls_, 0);
}

TEST_F(Services, OperatorFailuresRaiseTheOperatorError) {
  auto object = Scripted();
  Value ole = Create(object);
  // The handler answers 0, and that value must come back as the result of each failing operator.
  substitute_ = I(0);
  struct Case {
    const char* op;
    int sub_code;
    // The expected length of the error's Args: 2 for the object and its operand, 1 for "++" and
    // "--", although the loop sends an argument with those too.
    size_t args;
  };
  const Case cases[] = {{"+", 1081, 2},  {"-", 1082, 2},  {"*", 1083, 2}, {"/", 1084, 2},
                        {"%", 1085, 2},  {"^", 1088, 2},  {"=", 1085, 2}, {"==", 1085, 2},
                        {"!=", 1085, 2}, {"++", 1086, 1}, {"--", 1087, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    int before = calls_;
    EXPECT_EQ(Send(ole, c.op, {I(1)}).Int(), 0);
    // Reading the default value is refused first and raises a dispatch error of its own; one more
    // call instead of two shows that this inner error stayed inside the guarded region.
    EXPECT_EQ(calls_, before + 1) << "only the operator error reaches the handler";
    EXPECT_EQ(seen_->SubSystem.Str(), "BASE");
    EXPECT_EQ(seen_->GenCode.Int(), 1);
    EXPECT_EQ(seen_->SubCode.Int(), c.sub_code);
    EXPECT_EQ(seen_->Description.Str(), "argument error");
    EXPECT_EQ(seen_->Operation.Str(), c.op);
    EXPECT_TRUE(FlagOf(seen_->CanSubstitute));
    EXPECT_FALSE(FlagOf(seen_->CanRetry));
    ASSERT_EQ(seen_->Args.Arr()->size(), c.args);
    EXPECT_TRUE((*seen_->Args.Arr())[0].SameAs(ole));
  }

  // An operand of the wrong kind is the same error.
  object->On(0, com::DISPATCH_PROPERTYGET, Answer::ReturnsInt(1));
  Send(ole, "+", {S("text")});
  EXPECT_EQ(seen_->SubCode.Int(), 1081);
  Send(ole, "/", {I(0)});
  EXPECT_EQ(seen_->SubCode.Int(), 1084) << "the zero divisor went to the region";
}

TEST_F(Services, IndexReadsAndAssignsElements) {
  auto object = Scripted();
  object->Member("Item", 90);
  object->Member("Count", 91);
  // Item answers a method call and accepts a put, so reading and assigning through "[]" can be
  // told apart in the log.
  object->On(90, com::DISPATCH_METHOD, Answer::ReturnsString(u"fifth"));
  object->On(90, com::DISPATCH_PROPERTYPUT, Answer::Accepts());
  object->On(91, com::DISPATCH_METHOD, Answer::ReturnsInt(5));
  Value ole = Create(object);

  EXPECT_EQ(Send(ole, "[]", {I(5)}).Str(), "fifth");
  object->ClearLog();
  // COUNT answers 5, so index -1 becomes -1 + 5 + 1 = 5. The put carries that 5, and the send
  // answers it because an assignment returns its first argument, here the index and not the new
  // element.
  EXPECT_EQ(Send(ole, "[]", {I(-1), S("new")}).Int(), 5)
      << "an assignment answers its first argument";
  EXPECT_THAT(object->log(),
              ElementsAre("names COUNT 0x0000", "invoke 91 METHOD 0x0800 [] named[] result",
                          "names ITEM 0x0800",
                          "invoke 90 PUT 0x0800 [I4 5, BSTR 'new'] named[-3] no-result"));
}

TEST_F(Services, RefusedElementAssignmentFallsBackToSetItem) {
  auto object = Scripted();
  // No Item member exists, so _ITEM ends in a dispatch error and SETITEM is the send that can
  // succeed.
  object->Member("SetItem", 92);
  object->On(92, com::DISPATCH_METHOD, Answer::ReturnsBool(true));
  Value ole = Create(object);
  EXPECT_TRUE(Send(ole, "[]", {I(2), S("x")}).Bool());
  EXPECT_EQ(calls_, 0) << "the region took _ITEM's error";
  // The last log entry must carry both the index and the value, which shows that the second
  // attempt got the complete pair.
  EXPECT_EQ(object->log().back(), "invoke 92 METHOD 0x0800 [I4 2, BSTR 'x'] named[] result");
}

TEST_F(Services, IterationOverTheEnumerator) {
  auto object = Scripted();
  object->On(com::DISPID_NEWENUM, com::DISPATCH_PROPERTYGET,
             Answer::Runs([](com::DISPPARAMS&, com::VARIANT* result) {
               com::VARIANT items[2] = {};
               items[0].vt = com::VT_I4;
               items[0].lVal = 1;
               items[1].vt = com::VT_BSTR;
               items[1].bstrVal = com::SysAllocString(u"two");
               result->vt = com::VT_UNKNOWN;
               // Detach passes the new enumerator's reference to the result, and the caller of the
               // scripted method releases it by clearing the variant.
               result->punkVal = com::VariantEnumerator::Make(items).Detach();
               // The source string is freed before the iteration starts, yet "two" is expected
               // later, so the enumerator has to hold a copy of its own.
               com::VariantClear(&items[1]);
               return com::S_OK;
             }));
  Value ole = Create(object);
  std::vector<std::string> seen;
  {
    OleEach each(ole);
    EXPECT_FALSE(AsOleAuto(ole)->pOleEnumerator.IsNil()) << "set while iterating";
    Value element;
    while (each.Next(&element))
      seen.push_back(element.IsString() ? element.Str() : std::to_string(element.Int()));
    // Checked while the OleEach is still alive: it is the end of the elements that resets the
    // variable, not the destructor.
    EXPECT_TRUE(AsOleAuto(ole)->pOleEnumerator.IsNil());
  }
  EXPECT_THAT(seen, ElementsAre("1", "two"));

  // OleEach also takes an array wrapper, which has no scripted object behind it; the first element
  // must be the 3 it was made from.
  Value array = MakeArrayWrapper(com::VT_I4, Value::MakeArray(Array{I(3), I(4)}));
  OleEach over_array(array);
  Value element;
  ASSERT_TRUE(over_array.Next(&element));
  EXPECT_EQ(element.Int(), 3);
}

TEST_F(Services, EnumeratorFailures) {
  auto object = Scripted();
  Value ole = Create(object);
  {
    OleEach each(ole);
    Value element;
    // The refused enumerator raises its error, and the loop then finds no elements instead of
    // failing a second time.
    EXPECT_FALSE(each.Next(&element));
  }
  ASSERT_TRUE(seen_);
  EXPECT_EQ(seen_->Operation.Str(), "OLENEWENUMERATOR");
  // -4 is DISPID_NEWENUM. The property get comes first and the method call follows its refusal.
  EXPECT_THAT(object->log(), ElementsAre("invoke -4 GET 0x0800 [] named[] result",
                                         "invoke -4 METHOD 0x0800 [] named[] result"));

  // Now the method call succeeds but returns an integer, which is nothing to query for an
  // enumerator: the answer is nil and the reason is left in OleError().
  object->On(com::DISPID_NEWENUM, com::DISPATCH_METHOD, Answer::ReturnsInt(3));
  EXPECT_TRUE(Send(ole, "OLENEWENUMERATOR").IsNil());
  EXPECT_EQ(OleError(), com::E_FAIL) << "an answer that is no interface";
}

TEST_F(Services, RunningObjects) {
  auto running = Scripted();
  running->Member("Name", 1);
  running->On(1, com::DISPATCH_PROPERTYGET, Answer::ReturnsString(u"running"));
  uint32_t token = 0;
  // The strong registration keeps an entry for the object until the token is revoked below, so the
  // lookups in between can find it.
  ASSERT_EQ(com::RegisterActiveObject(running->AsUnknown(), kScriptedClsid,
                                      com::ACTIVEOBJECT_STRONG, &token),
            com::S_OK);

  Value ole = GetActiveObject(S(kScriptedProgId));
  ASSERT_NE(AsOleAuto(ole), nullptr);
  // The wrapper must hold the very object that was registered, not a new instance of the class.
  EXPECT_EQ(AsOleAuto(ole)->Interface(), static_cast<com::IDispatch*>(running.Get()));
  EXPECT_EQ(AsOleAuto(ole)->cClassName.Str(), kScriptedProgId);
  EXPECT_EQ(Send(ole, "NAME").Str(), "running");

  // The number comes with a reference that belongs to the caller, hence the OleReleaseObject two
  // lines below.
  Value number = GetOleObject(S(kScriptedProgId));
  EXPECT_EQ(PointerFromNumber(number), running->AsUnknown());
  OleReleaseObject(number);
  // With the entry gone the same ProgID no longer has a running instance, so the rest of the test
  // sees the failure: GetActiveObject raises the creation error, while GetOleObject answers nil.
  com::RevokeActiveObject(token, nullptr);

  substitute_ = S("none");
  EXPECT_EQ(GetActiveObject(S(kScriptedProgId)).Str(), "none");
  EXPECT_EQ(seen_->Operation.Str(), "TOLEAUTO:GETACTIVEOBJECT");
  EXPECT_EQ(seen_->Description.Str(), "MK_E_UNAVAILABLE");
  EXPECT_TRUE(GetOleObject(S(kScriptedProgId)).IsNil());
}

TEST_F(Services, GetActiveObjectWithANumberShowsTheMessageBox) {
  // The message box writes its title and text to stderr here, so the test captures that stream
  // around the call.
  testing::internal::CaptureStderr();
  Value ole = GetActiveObject(I(5));
  std::string shown = testing::internal::GetCapturedStderr();
  EXPECT_EQ(shown,
            "OLE Interface: Invalid parameter type to constructor TOleAuto():GetActiveObject()!\n");
  ASSERT_NE(AsOleAuto(ole), nullptr);
  EXPECT_EQ(AsOleAuto(ole)->hObj.Int(), 0);
  // hObj is 0, so this send has no interface to call and must end in an ordinary dispatch error
  // with its own name in Operation.
  Send(ole, "ANYTHING");
  EXPECT_EQ(seen_->Operation.Str(), "ANYTHING") << "fails in an orderly way";
}

TEST_F(Services, MessageBoxAnswersOk) {
  testing::internal::CaptureStderr();
  // The box answers 1, the value of IDOK, without waiting for a user.
  EXPECT_EQ(MessageBox(I(0), S("text"), S(""), I(0)).Int(), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "text\n");
}

}  // namespace
}  // namespace clientes

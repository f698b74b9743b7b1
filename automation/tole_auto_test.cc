/*
 * Runs sends against scripted dispatch objects that log each name lookup and each invoke, so the
 * tests fix the exact order of attempts as well as the result. A test scripts an object's members
 * and answers, wraps it in a value, sends to it, then compares the log. When a send fails, the
 * bridge calls the fixture's handler: calls_ counts these calls, seen_ keeps the last error, and
 * substitute_ is what the handler gives back. The result code read by OleError is state shared by
 * the calls, so it is checked right after the call that sets it. Later tests cover construction,
 * the named result codes, trace.log, and stopping and restarting the bridge.
 */
#include "automation/tole_auto.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "automation/bridge_fixture_for_test.h"
#include "automation/pointer_number.h"
#include "core/process_state.h"
#include "core/trace.h"
#include "core/value_text.h"
#include "platform/com/guid.h"

namespace clientes {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

Value S(const char* s) { return Value::String(s); }
Value I(int64_t n) { return Value::Integer(n); }

// Kind letter and text of a value, as a compact expectation: "N 3", "L .F.", "U NIL".
std::string Describe(const Value& v) {
  // Leading blanks, such as the padding of a number's text, are cut so that 3 reads "N 3". A text
  // of blanks only is emptied altogether, since npos as the count erases to the end.
  std::string text = CStr(v);
  text.erase(0, text.find_first_not_of(' '));
  return std::string(1, v.Type()) + " " + text;
}

Value Send0(const Value& object, const char* name) { return Send(object, name); }

// A record set and a field scripted to answer as the data-access objects do.
class ApplicationSends : public BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    // Member gives a name its id, and On scripts the answer for one id and one kind of invoke. A
    // kind without a script is refused, and that refusal is what pushes a send on to its next
    // attempt.
    field_ = Scripted();
    // Value has id 0, the same id the bridge reads as an object's default value when a name cannot
    // be resolved.
    field_->Member("Value", 0);
    field_->On(0, com::DISPATCH_PROPERTYGET, Answer::ReturnsString(u"P\u00e9rez"));

    records_ = Scripted();
    // The names are in mixed case while the sends below use upper case: "LOCKTYPE" finds
    // "LockType", so the scripted lookup disregards case.
    const std::pair<const char*, com::DISPID> members[] = {
        {"Open", 1},   {"LockType", 2},  {"CursorType", 3},        {"ActiveConnection", 4},
        {"Source", 5}, {"MoveFirst", 6}, {"MoveLast", 7},          {"Move", 8},
        {"EOF", 9},    {"BOF", 10},      {"AbsolutePosition", 11}, {"Fields", 12}};
    for (const auto& [name, id] : members) records_->Member(name, id);
    // Each id answers one kind of invoke only. EOF (9) answers just the property get, so its log
    // must show a refused METHOD before the GET, while MoveFirst (6) stops at METHOD.
    for (com::DISPID id : {1, 6, 7, 8}) records_->On(id, com::DISPATCH_METHOD, Answer::Accepts());
    for (com::DISPID id : {2, 3, 5}) records_->On(id, com::DISPATCH_PROPERTYPUT, Answer::Accepts());
    // ActiveConnection accepts a put by reference and nothing else, so a send with an object
    // argument has to pass METHOD and GET before it succeeds.
    records_->On(4, com::DISPATCH_PROPERTYPUTREF, Answer::Accepts());
    records_->On(9, com::DISPATCH_PROPERTYGET, Answer::ReturnsBool(false));
    records_->On(10, com::DISPATCH_PROPERTYGET, Answer::ReturnsBool(true));
    records_->On(11, com::DISPATCH_PROPERTYGET, Answer::ReturnsInt(7));
    records_->On(12, com::DISPATCH_PROPERTYGET, Answer::ReturnsDispatch(field_.Get()));

    connection_ = Scripted();
    connection_->Member("Open", 1);
    connection_->On(1, com::DISPATCH_METHOD, Answer::Accepts());
  }
  void TearDown() override {
    // The scripted objects are let go before the base fixture is torn down, the reverse of the
    // order in SetUp.
    field_.Reset();
    records_.Reset();
    connection_.Reset();
    BridgeTest::TearDown();
  }
  com::ComPtr<ScriptedDispatch> field_, records_, connection_;
};

// Each row gives a message, its arguments, the exact log and the result. A name with a leading
// underscore and an argument is an assignment: the underscore is dropped for the lookup and the
// first invoke is a put. Other names try METHOD, then GET, then a put if there is an argument. The
// first attempt that succeeds ends the send, so OPEN logs one invoke and ACTIVECONNECTION three.
TEST_F(ApplicationSends, EachSendMakesTheAttemptsOfItsKind) {
  Value records = Create(records_);
  Value connection = Create(connection_);
  struct Case {
    const char* message;
    std::vector<Value> args;
    std::vector<std::string> calls;
    std::string result;
  };
  const std::string select = "Select * from Clientes";
  const std::vector<Case> cases = {
      {"_LOCKTYPE",
       {I(3)},
       {"names LOCKTYPE 0x0800", "invoke 2 PUT 0x0800 [I4 3] named[-3] no-result"},
       "N 3"},
      {"_CURSORTYPE",
       {I(1)},
       {"names CURSORTYPE 0x0800", "invoke 3 PUT 0x0800 [I4 1] named[-3] no-result"},
       "N 1"},
      {"ACTIVECONNECTION",
       {connection},
       {"names ACTIVECONNECTION 0x0000", "invoke 4 METHOD 0x0800 [DISPATCH] named[] result",
        "invoke 4 GET 0x0800 [DISPATCH] named[] result",
        "invoke 4 PUTREF 0x0800 [DISPATCH] named[-3] no-result"},
       "O { TOLEAUTO Object }"},
      {"_SOURCE",
       {S(select.c_str())},
       {"names SOURCE 0x0800",
        "invoke 5 PUT 0x0800 [BSTR 'Select * from Clientes'] named[-3] no-result"},
       "C " + select},
      {"OPEN", {}, {"names OPEN 0x0000", "invoke 1 METHOD 0x0800 [] named[] result"}, "U NIL"},
      {"MOVEFIRST",
       {},
       {"names MOVEFIRST 0x0000", "invoke 6 METHOD 0x0800 [] named[] result"},
       "U NIL"},
      {"MOVELAST",
       {},
       {"names MOVELAST 0x0000", "invoke 7 METHOD 0x0800 [] named[] result"},
       "U NIL"},
      {"MOVE",
       {I(-2)},
       {"names MOVE 0x0000", "invoke 8 METHOD 0x0800 [I4 -2] named[] result"},
       "U NIL"},
      {"EOF",
       {},
       {"names EOF 0x0000", "invoke 9 METHOD 0x0800 [] named[] result",
        "invoke 9 GET 0x0800 [] named[] result"},
       "L .F."},
      {"BOF",
       {},
       {"names BOF 0x0000", "invoke 10 METHOD 0x0800 [] named[] result",
        "invoke 10 GET 0x0800 [] named[] result"},
       "L .T."},
      {"ABSOLUTEPOSITION",
       {},
       {"names ABSOLUTEPOSITION 0x0000", "invoke 11 METHOD 0x0800 [] named[] result",
        "invoke 11 GET 0x0800 [] named[] result"},
       "N 7"},
      {"FIELDS",
       {I(2)},
       {"names FIELDS 0x0000", "invoke 12 METHOD 0x0800 [I4 2] named[] result",
        "invoke 12 GET 0x0800 [I4 2] named[] result"},
       "O { TOLEAUTO Object }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // The cases share one records object, so without this the log would still hold the calls of
    // the earlier rows.
    records_->ClearLog();
    // The send takes a span of modifiable values, and the case itself is const, so it works on a
    // copy.
    std::vector<Value> args = c.args;
    Value result = Send(records, c.message, std::span<Value>(args));
    EXPECT_THAT(records_->log(), ElementsAreArray(c.calls));
    // A successful put asks the server for no result; the send then gives back its argument, which
    // is why _LOCKTYPE with 3 yields "N 3".
    EXPECT_EQ(Describe(result), c.result);
  }
  // Refused attempts inside a send that succeeds in the end do not reach the error handler.
  EXPECT_EQ(calls_, 0) << "no send raised an error";

  // The connection's own Open carries its text; the put by reference gave back the connection.
  Value opened = Send(connection, "OPEN", {S("Provider=x")});
  EXPECT_THAT(connection_->log(),
              ElementsAre("names OPEN 0x0000",
                          "invoke 1 METHOD 0x0800 [BSTR 'Provider=x'] named[] result"));
  Value linked = Send(records, "ACTIVECONNECTION", {connection});
  // SameAs checks identity: the result is the caller's own object and not a second wrapper around
  // the same interface.
  EXPECT_TRUE(linked.SameAs(connection));
  // An object fetched by a send is named after that send, as with FIELDS in the next test. Here
  // the result is the caller's own value, and renaming it would change the name the caller sees.
  EXPECT_EQ(Send0(connection, "CCLASSNAME").Str(), kScriptedProgId)
      << "the argument is not renamed";
}

TEST_F(ApplicationSends, FieldValueThroughAFieldObject) {
  Value records = Create(records_);
  Value field = Send(records, "FIELDS", {I(0)});
  // The result code does not always hold a COM result: after this send it holds a count, so a
  // positive number is no sign of failure here.
  EXPECT_GT(OleError(), 0) << "after a send that returned an object: the reference count";
  ASSERT_NE(AsOleAuto(field), nullptr);
  // The name of a returned object is the parent's name, a colon and the message. Error reports use
  // it as their SubSystem.
  EXPECT_EQ(AsOleAuto(field)->cClassName.Str(), std::string(kScriptedProgId) + ":FIELDS");

  Value value = Send(field, "VALUE");
  EXPECT_THAT(field_->log(),
              ElementsAre("names VALUE 0x0000", "invoke 0 METHOD 0x0800 [] named[] result",
                          "invoke 0 GET 0x0800 [] named[] result"));
  EXPECT_EQ(value.Str(), "P\x82rez") << "code page 850";

  // The field object lives only as long as the value holding it.
  uint32_t held = field_->RefCount();
  field = Value();
  EXPECT_EQ(field_->RefCount(), held - 1);
}

TEST_F(ApplicationSends, FailingFieldValueReportsTheFieldsName) {
  // Replaces the answer scripted in SetUp for the same id and kind, so neither METHOD nor GET can
  // deliver the value.
  field_->On(0, com::DISPATCH_PROPERTYGET, Answer::Refuses(com::DISP_E_MEMBERNOTFOUND));
  Value records = Create(records_);
  Value field = Send(records, "FIELDS", {I(0)});
  // The handler returns this value, and it becomes the result of the failing send.
  substitute_ = S("substitute");
  Value value = Send(field, "VALUE");
  EXPECT_EQ(value.Str(), "substitute");
  // An ASSERT, because the lines after it dereference seen_; without an error reported the test
  // has to stop here.
  ASSERT_TRUE(seen_);
  EXPECT_EQ(seen_->SubSystem.Str(), std::string(kScriptedProgId) + ":FIELDS");
  EXPECT_EQ(seen_->Operation.Str(), "VALUE");
  // GenCode is 1001 for a failed send, and SubCode is the low 16 bits of the result code:
  // 0x80020003 gives 3.
  EXPECT_EQ(seen_->GenCode.Int(), 1001);
  EXPECT_EQ(seen_->SubCode.Int(), 3);  // DISP_E_MEMBERNOTFOUND
  EXPECT_EQ(seen_->Description.Str(), "DISP_E_MEMBERNOTFOUND");
  EXPECT_EQ(seen_->Args.Arr()->size(), 0u);
  EXPECT_TRUE(FlagOf(seen_->CanSubstitute));
  EXPECT_FALSE(FlagOf(seen_->CanRetry));
  EXPECT_FALSE(FlagOf(seen_->CanDefault));
  EXPECT_EQ(seen_->ProcName.Str(), "TOLEAUTO:VALUE");
}

using FallbackSend = BridgeTest;

// The underscore marks an assignment only when there is something to assign. With no argument the
// name is looked up whole, and the first METHOD attempt answers.
TEST_F(FallbackSend, UnderscoreNameWithoutArgumentsIsAPlainSend) {
  auto object = Scripted();
  object->Member("_X", 20);
  object->On(20, com::DISPATCH_METHOD, Answer::ReturnsInt(5));
  Value ole = Create(object);
  EXPECT_EQ(Send0(ole, "_X").Int(), 5);
  EXPECT_THAT(object->log(),
              ElementsAre("names _X 0x0000", "invoke 20 METHOD 0x0800 [] named[] result"));
}

// Only "_X" exists, so the lookup of "X" as an assignment fails. The send then starts over with
// the full name as an ordinary one, running METHOD, GET and PUT, and the put gives back the
// argument 4.
TEST_F(FallbackSend, AssignmentNotFoundWithoutUnderscoreIsLookedUpAsSent) {
  auto object = Scripted();
  object->Member("_X", 20);
  object->On(20, com::DISPATCH_PROPERTYPUT, Answer::Accepts());
  Value ole = Create(object);
  EXPECT_EQ(Send(ole, "_X", {I(4)}).Int(), 4);
  EXPECT_THAT(object->log(), ElementsAre("names X 0x0800", "names _X 0x0000",
                                         "invoke 20 METHOD 0x0800 [I4 4] named[] result",
                                         "invoke 20 GET 0x0800 [I4 4] named[] result",
                                         "invoke 20 PUT 0x0800 [I4 4] named[-3] no-result"));
}

// An object argument adds a put by reference ahead of the plain put. With a number, as in the test
// above, the plain put follows the GET directly.
TEST_F(FallbackSend, ObjectArgumentTriesPutByReferenceThenPlainPut) {
  auto object = Scripted();
  object->Member("Link", 30);
  object->On(30, com::DISPATCH_PROPERTYPUT, Answer::Accepts());
  auto other = Scripted();
  Value ole = Create(object);
  Value argument = Create(other);
  Value result = Send(ole, "LINK", {argument});
  EXPECT_TRUE(result.SameAs(argument));
  EXPECT_THAT(object->log(),
              ElementsAre("names LINK 0x0000", "invoke 30 METHOD 0x0800 [DISPATCH] named[] result",
                          "invoke 30 GET 0x0800 [DISPATCH] named[] result",
                          "invoke 30 PUTREF 0x0800 [DISPATCH] named[-3] no-result",
                          "invoke 30 PUT 0x0800 [DISPATCH] named[-3] no-result"));
  EXPECT_EQ(calls_, 0);
}

// The put fails first, so METHOD and GET follow with the argument passed unnamed, and the default
// value is read last. The error reports the later refusal: the put's own 0x80020005 would have
// given SubCode 5, not 3.
TEST_F(FallbackSend, RefusedAssignmentTriesMethodAndGetWithoutTheNamedArgument) {
  auto object = Scripted();
  object->Member("LockType", 2);
  object->On(2, com::DISPATCH_PROPERTYPUT, Answer::Refuses(com::DISP_E_TYPEMISMATCH));
  Value ole = Create(object);
  Send(ole, "_LOCKTYPE", {I(3)});
  EXPECT_THAT(object->log(),
              ElementsAre("names LOCKTYPE 0x0800", "invoke 2 PUT 0x0800 [I4 3] named[-3] no-result",
                          "invoke 2 METHOD 0x0800 [I4 3] named[] result",
                          "invoke 2 GET 0x0800 [I4 3] named[] result",
                          "invoke 0 GET 0x0800 [] named[] result"));
  ASSERT_TRUE(seen_);
  EXPECT_EQ(seen_->Operation.Str(), "_LOCKTYPE");
  EXPECT_EQ(seen_->SubSystem.Str(), kScriptedProgId);
  EXPECT_EQ(seen_->SubCode.Int(), 3) << "the last attempt's DISP_E_MEMBERNOTFOUND";
  // The size is asserted before the element is read, since indexing an empty array would be
  // undefined.
  ASSERT_EQ(seen_->Args.Arr()->size(), 1u);
  EXPECT_EQ((*seen_->Args.Arr())[0].Int(), 3);
}

// When the name is unknown, the bridge reads the default value (id 0). If that is an object, the
// same send is made once more on it, with a fresh lookup and fresh attempts.
TEST_F(FallbackSend, UnknownNameGoesThroughAnObjectDefaultValue) {
  auto inner = Scripted();
  inner->Member("Color", 40);
  inner->On(40, com::DISPATCH_METHOD, Answer::ReturnsString(u"red"));
  auto outer = Scripted();
  outer->On(0, com::DISPATCH_PROPERTYGET, Answer::ReturnsDispatch(inner.Get()));
  Value ole = Create(outer);
  // Taken after the script and the wrapper are set up, so that a reference kept by the second pass
  // would show as a higher count.
  uint32_t inner_references = inner->RefCount();

  EXPECT_EQ(Send0(ole, "COLOR").Str(), "red");
  EXPECT_THAT(outer->log(),
              ElementsAre("names COLOR 0x0000", "invoke 0 GET 0x0800 [] named[] result"));
  EXPECT_THAT(inner->log(),
              ElementsAre("names COLOR 0x0000", "invoke 40 METHOD 0x0800 [] named[] result"));
  EXPECT_EQ(inner->RefCount(), inner_references) << "the second pass's hold released";
}

// The default value here is a plain number, so there is no object to send to. The error then
// carries the failed lookup (0x80020006, SubCode 6), although reading the default value has since
// set the result code to 0. The report and OleError therefore differ.
TEST_F(FallbackSend, UnknownNameWithAPlainDefaultValueReportsTheLookup) {
  auto object = Scripted();
  object->On(0, com::DISPATCH_PROPERTYGET, Answer::ReturnsInt(1));
  Value ole = Create(object);
  Send0(ole, "COLOR");
  ASSERT_TRUE(seen_);
  EXPECT_EQ(seen_->Description.Str(), "DISP_E_UNKNOWNNAME");
  EXPECT_EQ(seen_->SubCode.Int(), 6);
  EXPECT_EQ(seen_->Operation.Str(), "COLOR");
  EXPECT_EQ(seen_->Args.Arr()->size(), 0u);
  EXPECT_EQ(OleError(), 0) << "the default value was read";
}

// The inner METHOD raises an exception, which alone would give SubCode 9, but its GET is not
// scripted and is refused after it, so 3 is reported. SubSystem stays the name of the object the
// caller sent to.
TEST_F(FallbackSend, SecondPassFailureReportsItsOwnCodeUnderTheSendersName) {
  auto inner = Scripted();
  inner->Member("Color", 40);
  inner->On(40, com::DISPATCH_METHOD, Answer::Raises(u"Inner", u"inner refused"));
  auto outer = Scripted();
  outer->On(0, com::DISPATCH_PROPERTYGET, Answer::ReturnsDispatch(inner.Get()));
  Value ole = Create(outer);
  Send0(ole, "COLOR");
  ASSERT_TRUE(seen_);
  EXPECT_EQ(seen_->SubSystem.Str(), kScriptedProgId);
  EXPECT_EQ(seen_->SubCode.Int(), 3) << "the inner get's DISP_E_MEMBERNOTFOUND came last";
}

// METHOD, GET and PUT each raise a text of their own, so the description shows which attempt the
// report is taken from.
TEST_F(FallbackSend, ServerExceptionsOnEveryAttemptReportTheLast) {
  auto object = Scripted();
  object->Member("Save", 50);
  object->On(50, com::DISPATCH_METHOD, Answer::Raises(u"Server", u"first"));
  object->On(50, com::DISPATCH_PROPERTYGET, Answer::Raises(u"Server", u"second"));
  object->On(50, com::DISPATCH_PROPERTYPUT, Answer::Raises(u"Server", u"third \u00e9"));
  Value ole = Create(object);

  Send(ole, "SAVE", {S("x")});
  ASSERT_TRUE(seen_);
  // The exception text arrives as UTF-16 and is reported in code page 850, where é is the byte
  // 0x82.
  EXPECT_EQ(seen_->Description.Str(), "third \x82");
  EXPECT_EQ(seen_->SubCode.Int(), 9);
  EXPECT_EQ(object->log().size(), 5u) << "lookup, three attempts, the default value";
  // The report and the result code part here as well: the error keeps the last attempt's exception
  // (9), while OleError holds what the later read of the default value returned.
  EXPECT_EQ(OleError(), com::DISP_E_MEMBERNOTFOUND) << "the default value's refusal";

  // Without arguments the attempts end at GET, so its text is now the last one, and seen_ is
  // replaced by the new error.
  Send0(ole, "SAVE");
  EXPECT_EQ(seen_->Description.Str(), "second") << "without arguments there is no put";
}

// A C++ exception a server throws does not cross the call: it is the server's exception,
// with the exception's text.
TEST_F(FallbackSend, AnExceptionAServerThrowsIsItsException) {
  auto object = Scripted();
  object->Member("Open", 60);
  // The return type is spelled out because a body that only throws would be deduced as returning
  // void.
  const Answer throws = Answer::Runs([](com::DISPPARAMS&, com::VARIANT*) -> com::HRESULT {
    throw std::runtime_error("cannot make absolute path: caf\xC3\xA9");
  });
  object->On(60, com::DISPATCH_METHOD, throws);
  // Both kinds throw: were GET left unscripted, its refusal would come last and be reported in
  // place of the exception.
  object->On(60, com::DISPATCH_PROPERTYGET, throws);
  Value ole = Create(object);
  substitute_ = S("went on");
  EXPECT_EQ(Send0(ole, "OPEN").Str(), "went on");
  ASSERT_TRUE(seen_);
  // The exception's text is read as UTF-8: the two bytes C3 A9 are one é and become the single
  // byte 0x82.
  EXPECT_EQ(seen_->Description.Str(), "cannot make absolute path: caf\x82");
  EXPECT_EQ(seen_->SubCode.Int(), 9);
  EXPECT_EQ(seen_->Operation.Str(), "OPEN");
  EXPECT_EQ(OleError(), com::DISP_E_MEMBERNOTFOUND) << "the default value's refusal";
}

// The object has no members at all, so lookup and default value both fail, yet the handler is
// called once for the whole send. Args keeps the arguments in the order they were sent.
TEST_F(FallbackSend, HandlersSubstituteIsTheResultOfTheSend) {
  auto object = Scripted();
  Value ole = Create(object);
  substitute_ = I(99);
  EXPECT_EQ(Send(ole, "NOSUCH", {I(1), S("two")}).Int(), 99);
  EXPECT_EQ(calls_, 1);
  ASSERT_EQ(seen_->Args.Arr()->size(), 2u);
  EXPECT_EQ((*seen_->Args.Arr())[1].Str(), "two");
}

TEST_F(FallbackSend, SendsRunAsRoutinesOfTheTrace) {
  auto object = Scripted();
  object->Member("Open", 1);
  std::string during;
  // Read from inside the server's method, while the send is still running; the name is the class,
  // a colon and the message.
  object->On(1, com::DISPATCH_METHOD, Answer::Runs([&](com::DISPPARAMS&, com::VARIANT*) {
               during = ProcName(0);
               return com::S_OK;
             }));
  Value ole = Create(object);
  Routine caller("CALLER");
  Send0(ole, "OPEN");
  EXPECT_EQ(during, "TOLEAUTO:OPEN");
  // The send has taken its entry off the trace again, so the caller is back on top.
  EXPECT_EQ(ProcName(0), "CALLER");
}

// A wrapper made without an interface has nothing to ask, so the send fails with E_FAIL and goes
// through the usual error path. 0x80004005 cut to 16 bits is 0x4005.
TEST_F(FallbackSend, ObjectWithoutInterfaceFailsInAnOrderlyWay) {
  Value empty = Value::MakeObject(std::make_shared<TOleAuto>());
  substitute_ = S("none");
  EXPECT_EQ(Send0(empty, "OPEN").Str(), "none");
  EXPECT_EQ(seen_->Description.Str(), "E_FAIL");
  EXPECT_EQ(seen_->SubCode.Int(), 0x4005);
}

TEST_F(FallbackSend, ARefusedSendWhileTheProgramIsEndingIsUnrecoverable) {
  auto object = Scripted();
  Value ole = Create(object);
  // Once the program is ending, an error goes to no handler; it ends the process with exit code 1.
  RequestQuit();
  // The statement runs in a child process, so the exit ends only that child, and the pattern is
  // matched against what it writes to stderr.
  EXPECT_EXIT(Detached([&] { Send0(ole, "NOSUCH"); }), ::testing::ExitedWithCode(1),
              "Unrecoverable error 9000: .*NOSUCH 'DISP_E_UNKNOWNNAME'");
  EXPECT_EQ(calls_, 0);
}

using Construction = BridgeTest;

// A creation failure is reported differently from a failed send: SubSystem is the bridge's class,
// as there is no object to name, and SubCode is -1 instead of part of the result code. The
// handler's substitute becomes the result of CreateObject.
TEST_F(Construction, UnregisteredProgIdRaisesTheCreationError) {
  substitute_ = S("instead");
  Value made = CreateObject(S("No.Such.Class"));
  EXPECT_EQ(made.Str(), "instead");
  ASSERT_TRUE(seen_);
  EXPECT_EQ(seen_->SubSystem.Str(), "TOleAuto");
  EXPECT_EQ(seen_->GenCode.Int(), 1001);
  EXPECT_EQ(seen_->SubCode.Int(), -1);
  EXPECT_EQ(seen_->Description.Str(), "CO_E_CLASSSTRING");
  EXPECT_EQ(seen_->Operation.Str(), "TOLEAUTO:NEW");
  EXPECT_EQ(seen_->Severity.Int(), 2);
  EXPECT_TRUE(FlagOf(seen_->CanSubstitute));
  ASSERT_EQ(seen_->Args.Arr()->size(), 1u);
  EXPECT_EQ((*seen_->Args.Arr())[0].Str(), "No.Such.Class");
}

// A logical is neither a class name nor a pointer number. This error has GenCode 0, where failures
// of creation and of sends have 1001.
TEST_F(Construction, ArgumentOfAnotherKindIsRefused) {
  NewOleAuto({Value::Logical(true)});
  ASSERT_TRUE(seen_);
  EXPECT_EQ(seen_->Description.Str(), "Invalid argument to contrustor!");
  EXPECT_EQ(seen_->GenCode.Int(), 0);
  EXPECT_EQ(seen_->SubSystem.Str(), "TOleAuto");
  EXPECT_EQ(seen_->Operation.Str(), "TOLEAUTO:NEW");
}

// A class id in text form is accepted where a ProgID would be, and the object is named by the text
// given, not by the ProgID of the class.
TEST_F(Construction, FromClassIdText) {
  std::string clsid = com::GuidToString(kScriptedClsid);
  Value made = CreateObject(S(clsid.c_str()));
  ASSERT_NE(AsOleAuto(made), nullptr);
  EXPECT_NE(AsOleAuto(made)->Interface(), nullptr);
  EXPECT_EQ(AsOleAuto(made)->cClassName.Str(), clsid);
  EXPECT_EQ(OleError(), 0);
}

TEST_F(Construction, FromPointerNumberTakesItsOwnReference) {
  auto object = Scripted();
  // The cast comes first because the number has to be the address of the IDispatch interface
  // itself. Making the number takes no reference: the count stays 1.
  Value number = PointerNumber(static_cast<com::IDispatch*>(object.Get()));
  EXPECT_EQ(object->RefCount(), 1u);
  Value named = NewOleAuto({number, S("Mine")});
  Value unnamed = NewOleAuto({number});
  // One reference for the test's own pointer and one for each of the two wrappers; dropping the
  // named wrapper below brings it to 2.
  EXPECT_EQ(object->RefCount(), 3u);
  EXPECT_EQ(AsOleAuto(named)->cClassName.Str(), "Mine");
  // Without a second argument the name is the pointer number in decimal.
  EXPECT_EQ(AsOleAuto(unnamed)->cClassName.Str(), std::to_string(number.Int()));
  named = Value();
  EXPECT_EQ(object->RefCount(), 2u);
  EXPECT_EQ(OleError(), 2) << "the destructor's release stores the count";
}

// NEW with an argument on an existing wrapper is handled as the assignment "_NEW": it is looked up
// as NEW and put at once, with no METHOD attempt before it, and the argument comes back.
TEST_F(Construction, NewSentToAWrappedObjectGoesOnAsUnderscoreNew) {
  auto object = Scripted();
  object->Member("New", 60);
  object->On(60, com::DISPATCH_PROPERTYPUT, Answer::Accepts());
  Value ole = Create(object);
  EXPECT_EQ(Send(ole, "NEW", {S("again")}).Str(), "again");
  EXPECT_THAT(
      object->log(),
      ElementsAre("names NEW 0x0800", "invoke 60 PUT 0x0800 [BSTR 'again'] named[-3] no-result"));
}

using LastResult = BridgeTest;

TEST_F(LastResult, CodesAndExceptionTexts) {
  auto object = Scripted();
  object->Member("Save", 50);
  object->On(50, com::DISPATCH_PROPERTYGET, Answer::Raises(u"Server", u"refused"));
  Value ole = Create(object);

  // GET sent with a member name is an explicit call: a failure yields nil and leaves its code and
  // texts to be asked for, without calling the handler.
  EXPECT_TRUE(Send(ole, "GET", {S("Save")}).IsNil());
  EXPECT_EQ(OleError(), com::DISP_E_EXCEPTION);
  EXPECT_EQ(Ole2TxtError(), "DISP_E_EXCEPTION");
  EXPECT_EQ(OleExceptionSource().Str(), "Server");
  EXPECT_EQ(OleExceptionDescription().Str(), "refused");

  // A failure that is no exception must also clear the texts left by the one before, or the old
  // "refused" would seem to belong to it.
  EXPECT_TRUE(Send(ole, "GET", {S("Missing")}).IsNil());
  EXPECT_EQ(Ole2TxtError(), "DISP_E_UNKNOWNNAME");
  EXPECT_TRUE(OleExceptionSource().IsNil());
  EXPECT_TRUE(OleExceptionDescription().IsNil());
  EXPECT_EQ(calls_, 0) << "explicit calls raise nothing";
}

TEST_F(LastResult, EveryNamedCode) {
  // The codes are written as unsigned because those with the top bit set do not fit a signed
  // 32-bit literal; MakeResult turns them into result codes.
  const std::pair<uint32_t, const char*> names[] = {
      {0x00000000, "S_OK"},
      {0x80004001, "E_NOTIMPL"},
      {0x80004005, "E_FAIL"},
      {0x8000FFFF, "E_UNEXPECTED"},
      {0x80020001, "DISP_E_UNKNOWNINTERFACE"},
      {0x80020003, "DISP_E_MEMBERNOTFOUND"},
      {0x80020004, "DISP_E_PARAMNOTFOUND"},
      {0x80020005, "DISP_E_TYPEMISMATCH"},
      {0x80020006, "DISP_E_UNKNOWNNAME"},
      {0x80020007, "DISP_E_NONAMEDARGS"},
      {0x80020008, "DISP_E_BADVARTYPE"},
      {0x80020009, "DISP_E_EXCEPTION"},
      {0x8002000A, "DISP_E_OVERFLOW"},
      {0x8002000C, "DISP_E_UNKNOWNLCID"},
      {0x8002000E, "DISP_E_BADPARAMCOUNT"},
      {0x8002000F, "DISP_E_PARAMNOTOPTIONAL"},
      {0x8004000E, "OLE_E_WRONGCOMPOBJ"},
      {0x80040151, "REGDB_E_WRITEREGDB"},
      {0x80040154, "REGDB_E_CLASSNOTREG"},
      {0x800401E3, "MK_E_UNAVAILABLE"},
      {0x800401F3, "CO_E_CLASSSTRING"},
      {0x8007000E, "E_OUTOFMEMORY"},
      {0x80070057, "E_INVALIDARG"},
      {0x80080005, "CO_E_SERVER_EXEC_FAILURE"},
  };
  for (const auto& [code, name] : names) {
    SetOleError(com::MakeResult(code));
    EXPECT_EQ(Ole2TxtError(), name);
  }
  // A code that has a name leaves no line in the trace file.
  EXPECT_TRUE(TraceLines().empty());
}

TEST_F(LastResult, UnnamedCodeWritesATraceLine) {
  SetOleError(com::MakeResult(0x80001234u));
  EXPECT_EQ(Ole2TxtError(), "Unknown error");
  // A named code in between adds nothing to the file, so the one expected line comes from the
  // first code.
  SetOleError(com::E_INVALIDARG);
  EXPECT_EQ(Ole2TxtError(), "E_INVALIDARG");
  EXPECT_THAT(TraceLines(), ElementsAre("TOleAuto Error 80001234"));
}

TEST_F(LastResult, FirstTraceLineOfARunEmptiesTheFile) {
  { std::ofstream("trace.log") << "from an earlier run\n"; }
  SetOleError(com::MakeResult(0x80001234u));
  Ole2TxtError();
  // A second line in the same run is appended: both lines are there at the end, while the text of
  // the earlier run is gone.
  SetOleError(com::MakeResult(0x80005678u));
  Ole2TxtError();
  EXPECT_THAT(TraceLines(), ElementsAre("TOleAuto Error 80001234", "TOleAuto Error 80005678"));
}

// A link named trace.log (to someone's file) is left as it stands and never written
// through; control bytes in a line are written as "?".
TEST_F(LastResult, TheTraceLogNeverWritesThroughALinkNorControlBytes) {
  { std::ofstream("victim") << "someone's file\n"; }
  std::filesystem::create_symlink("victim", kTraceLogName);
  // This would be the first line of the run, so the file has to be made first; the link is in the
  // way, and the line is dropped.
  SetOleError(com::MakeResult(0x80001234u));
  Ole2TxtError();
  EXPECT_TRUE(std::filesystem::is_symlink(kTraceLogName));
  std::ifstream victim("victim");
  std::string text((std::istreambuf_iterator<char>(victim)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "someone's file\n");

  // Removes the link itself, not the file it leads to.
  std::filesystem::remove(kTraceLogName);
  ResetProcessState();  // trace.log is made afresh by the next line
  SetOleError(com::MakeResult(0x80001234u));
  Ole2TxtError();
  // The two control bytes, 0x1B and 0x07, each become one "?", and the printable characters
  // between them stay.
  TraceClassNotSupported("evil\x1b]0;title\x07");
  EXPECT_THAT(TraceLines(),
              ElementsAre("TOleAuto Error 80001234", "Class: 'evil?]0;title?' not suported!"));
}

TEST_F(LastResult, StartAndStop) {
  // Any value other than 0 will do, so that the 0 read after the restart can only come from the
  // start-up.
  SetOleError(5);
  StopAutomation();
  StartAutomation();
  EXPECT_EQ(OleError(), 0) << "start-up sets up the bridge state";
  StopAutomation();
  CreateObject(S(kScriptedProgId));
  ASSERT_TRUE(seen_) << "nothing can be made once OLE is uninitialised";
  // The text for a result code that has no name, as in UnnamedCodeWritesATraceLine.
  EXPECT_EQ(seen_->Description.Str(), "Unknown error");
  // The bridge can be used again after a stop, and the test leaves it started.
  StartAutomation();
  EXPECT_NE(AsOleAuto(CreateObject(S(kScriptedProgId))), nullptr);
}

// Both calls return the new count and store it as the result code too. They balance, 1 to 2 and
// back to 1, so the test's own pointer still holds the last reference.
TEST_F(LastResult, ReferenceCountsByPointerNumber) {
  auto object = Scripted();
  Value number = PointerNumber(static_cast<com::IDispatch*>(object.Get()));
  EXPECT_EQ(OleAddRef(number).Int(), 2);
  EXPECT_EQ(OleError(), 2);
  EXPECT_EQ(OleReleaseObject(number).Int(), 1);
  EXPECT_EQ(OleError(), 1);
}

}  // namespace
}  // namespace clientes

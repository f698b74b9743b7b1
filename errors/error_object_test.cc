/*
 * Checks the error object by reaching its fields in two ways, as C++ members and through messages
 * sent with Send. The ErrorNew tests open named routines so that the trace has known names and
 * lines, then compare the new object's fields and aaStack with them. The rest are tables for the
 * generic texts and for the text of Args.
 */
#include "errors/error_object.h"

#include <gtest/gtest.h>

#include "core/raise.h"
#include "core/trace.h"
#include "core/value_text.h"

namespace clientes {
namespace {

// An object to put into Args; its class name is what counts, as CStr shows it as "{ TOLEAUTO
// Object }".
class FakeOleAuto : public Object {
 public:
  std::string ClassName() const override { return "TOLEAUTO"; }
};

TEST(ErrorObject, FieldsStartInDeclarationOrderWithTheirValues) {
  struct Case {
    const char* name;
    char type;
    const char* text;  // CStr of the start value
  };
  const Case cases[] = {
      {"Args", 'U', "NIL"},
      {"CanDefault", 'L', ".F."},
      {"CanRetry", 'L', ".F."},
      {"CanSubstitute", 'L', ".F."},
      {"Cargo", 'U', "NIL"},
      {"Description", 'C', ""},
      {"FileName", 'C', ""},
      {"GenCode", 'N', "         0"},
      {"Operation", 'C', ""},
      {"OsCode", 'N', "         0"},
      {"Severity", 'N', "         2"},
      {"SubCode", 'N', "         0"},
      {"SubSystem", 'C', ""},
      {"Tries", 'N', "         0"},
      {"ProcName", 'U', "NIL"},
      {"ProcLine", 'U', "NIL"},
      {"ModuleName", 'C', ""},
      {"aaStack", 'A', "{ Array of 0 Items }"},
  };
  // Fatal, because the loop indexes ErrorFields() by the rows of this table and would run past its
  // end if a field were gone.
  ASSERT_EQ(ErrorFields().size(), std::size(cases));
  Value error = Value::MakeObject(std::make_shared<ErrorObject>());
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(ErrorFields()[i].name, cases[i].name);
    // The name goes in as declared, in mixed case, while the method table holds upper case, so the
    // lookup has to ignore case.
    Value v = Send(error, cases[i].name);
    EXPECT_EQ(v.Type(), cases[i].type);
    EXPECT_EQ(CStr(v), cases[i].text);
  }
  EXPECT_EQ(Send(error, "ClassName").Str(), "ERROR");
}

TEST(ErrorObject, AnyFieldTakesAnyValueByTheUnderscoreForm) {
  auto object = std::make_shared<ErrorObject>();
  Value error = Value::MakeObject(object);
  EXPECT_EQ(Send(error, "_SubSystem", {Value::Integer(7)}).Int(), 7);
  EXPECT_EQ(object->SubSystem.Int(), 7);
  // SubSystem now holds a number and not a string, so the typed reader gives its fallback.
  EXPECT_EQ(TextOf(object->SubSystem, "???"), "???");
  // "yes" is stored as it is, but not being a logical it does not count as true.
  Send(error, "_canretry", {Value::String("yes")});
  EXPECT_FALSE(FlagOf(object->CanRetry));
  EXPECT_EQ(object->Permissions(), 0u);
  Send(error, "_CARGO", {Value::String("kept")});
  EXPECT_EQ(Send(error, "CARGO").Str(), "kept");
  EXPECT_TRUE(Send(error, "NEW").SameAs(error));
}

TEST(ErrorObject, PermissionBitsMapToTheThreeFlags) {
  ErrorObject e;
  e.SetPermissions(kCanRetry | kCanDefault);
  EXPECT_TRUE(e.CanRetry.Bool());
  EXPECT_FALSE(e.CanSubstitute.Bool());
  EXPECT_TRUE(e.CanDefault.Bool());
  EXPECT_EQ(e.Permissions(), unsigned{kCanRetry | kCanDefault});
  // Sets all three flags, so retry and default from the first call are switched off again.
  e.SetPermissions(kCanSubstitute);
  EXPECT_EQ(e.Permissions(), unsigned{kCanSubstitute});
}

TEST(ErrorNew, DefaultsComeFromTheCallingRoutineAndTheTraceOutward) {
  // Counts on the Routine being on the very next line: anything put between the two, even a
  // comment, makes the expected number wrong. The same holds for the line taken before ErrorNew
  // below.
  const int outer_line = __LINE__ + 1;
  Routine outer("OUTER");
  auto inner = [&] {
    Routine r("INNER");
    const int line = __LINE__ + 1;
    ErrorRef e = ErrorNew();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->ProcName.Str(), "INNER");
    EXPECT_EQ(e->ProcLine.Int(), line);
    EXPECT_EQ(e->ModuleName.Str(), "errors/error_object_test.cc");
    const Array& stack = *e->aaStack.Arr();
    // A failure here leaves the lambda before stack[1] is read.
    ASSERT_GE(stack.size(), 2u);
    EXPECT_EQ(CStr((*stack[0].Arr())[0]), "errors/error_object_test.cc");
    EXPECT_EQ((*stack[0].Arr())[1].Str(), "INNER");
    EXPECT_EQ((*stack[0].Arr())[2].Int(), line);
    EXPECT_EQ((*stack[1].Arr())[1].Str(), "OUTER");
    // OUTER's line is the one where its Routine was made; the call of inner() further down does
    // not move it.
    EXPECT_EQ((*stack[1].Arr())[2].Int(), outer_line);
    EXPECT_EQ(stack.size(), TraceFrames().size());
  };
  inner();
}

TEST(ErrorNew, StoresTheGivenArgumentsAndSkipsNil) {
  Routine r("CALLER");
  ErrorRef e = ErrorNew({.SubSystem = Value::String("TEST"),
                         .GenCode = Value::Integer(21),
                         .Description = Value::String("Open error"),
                         .Args = Value::MakeArray(Array{Value::Integer(1)}),
                         .ProcName = Value::String("ELSEWHERE"),
                         .ProcLine = Value::Integer(99)});
  EXPECT_EQ(e->SubSystem.Str(), "TEST");
  EXPECT_EQ(e->GenCode.Int(), 21);
  EXPECT_EQ(e->SubCode.Int(), 0);
  EXPECT_EQ(e->Operation.Str(), "");
  EXPECT_EQ(e->Description.Str(), "Open error");
  EXPECT_EQ(e->Args.Arr()->size(), 1u);
  EXPECT_EQ(e->ProcName.Str(), "ELSEWHERE");
  EXPECT_EQ(e->ProcLine.Int(), 99);
  // ModuleName was left out, so it comes from the calling routine even though ProcName and
  // ProcLine were given.
  EXPECT_EQ(e->ModuleName.Str(), "errors/error_object_test.cc");
  EXPECT_EQ(e->Severity.Int(), 2);
}

TEST(ErrorNew, ANestedCallGivesNothing) {
  {
    // The guard ends with this inner scope, and the call after it shows that the flag is cleared
    // again.
    ErrorNewInProgress building;
    EXPECT_EQ(ErrorNew(), nullptr);
  }
  EXPECT_NE(ErrorNew(), nullptr);
}

TEST(ErrorObject, GenericTextsByCode) {
  struct Case {
    int code;
    const char* text;
  };
  // 51 is the table's last code, with 52 just past it and -1 just below its start; 19 and 20 lie
  // on either side of a gap's edge.
  const Case cases[] = {{0, "Unknown error"},
                        {1, "Argument error"},
                        {5, "Zero divisor"},
                        {9, ""},
                        {13, "No exported method"},
                        {19, ""},
                        {20, "Create error"},
                        {26, ""},
                        {41, "Lock Failure"},
                        {45, ""},
                        {46, "array access"},
                        {51, "Invalid self"},
                        {52, ""},
                        {1001, ""},
                        {-1, ""}};
  for (const Case& c : cases) EXPECT_EQ(GenericErrorText(c.code), c.text) << c.code;
}

TEST(Arguments, TextOfEachElementByKind) {
  struct Case {
    const char* label;
    Value args;
    const char* text;
  };
  Value ole = Value::MakeObject(std::make_shared<FakeOleAuto>());
  Array ten(10, Value::Logical(true));
  const Case cases[] = {
      {"nil", Value(), ""},
      {"not an array", Value::String("x"), ""},
      {"empty array", Value::MakeArray(), ""},
      {"object receiver", Value::MakeArray(Array{ole, Value::String("OPEN")}),
       " [ 1] = Type: O Val: { TOLEAUTO Object } [ 2] = Type: C Val: OPEN"},
      {"number", Value::MakeArray(Array{Value::Integer(42)}), " [ 1] = Type: N Val:         42"},
      {"date", Value::MakeArray(Array{Value::MakeDate(DayNumber(2008, 10, 13))}),
       " [ 1] = Type: D Val: 20081013"},
      {"nil element", Value::MakeArray(Array{Value()}), " [ 1] = Type: U"},
      {"tenth position", Value::MakeArray(ten), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ErrorObject e;
    e.Args = c.args;
    // The case without a text is the array of ten. Position 10 is the first with two digits, so
    // the search looks at the step from "[ 9]" to "[10]", where the padding blank goes away.
    if (c.text) {
      EXPECT_EQ(Arguments(e), c.text);
    } else {
      EXPECT_NE(Arguments(e).find(" [ 9] = Type: L Val: .T. [10] = Type: L Val: .T."),
                std::string::npos);
    }
  }
}

}  // namespace
}  // namespace clientes

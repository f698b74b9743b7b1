/*
 * Sends messages to a small object with one property and checks what comes back or what is raised.
 * The fixture installs a launcher that copies each raised error into a global and answers with a
 * fixed string, so a failing send returns normally and the test can look at both the answer and
 * the error.
 */
#include "core/object.h"

#include <gtest/gtest.h>

#include "core/raise.h"
#include "core/trace.h"

namespace clientes {
namespace {

class Counter : public Object {
 public:
  std::string ClassName() const override { return "TCOUNTER"; }
  int n = 0;

 protected:
  const MethodTable* Methods() const override {
    // Built on the first call and shared by all instances, since each method receives its object
    // as an argument. Keys must be upper case, because the lookup is exact and names are raised to
    // upper case before it.
    static const MethodTable table = {
        {"N",
         [](Object& o, std::span<Value>) { return Value::Integer(static_cast<Counter&>(o).n); }},
        {"_N",
         [](Object& o, std::span<Value> a) {
           static_cast<Counter&>(o).n = static_cast<int>(a[0].Int());
           return a[0];
         }},
    };
    return &table;
  }
};

// Records what was raised and answers with a substitute.
RuntimeError g_last;
Value RecordSubstitute(const RuntimeError& e) {
  g_last = e;
  return Value::String("substitute");
}
LaunchAnswer RecordLaunch(const RuntimeError& e) {
  g_last = e;
  return LaunchAnswer::kDefault;
}

class ObjectTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallErrorLauncher({RecordSubstitute, RecordLaunch}); }
  // The launcher is process-wide, so it is removed after each test; a raise without one exits the
  // process.
  void TearDown() override { InstallErrorLauncher({nullptr, nullptr}); }
};

TEST_F(ObjectTest, NamesMatchWithoutRegardToCase) {
  Value c = Value::MakeObject(std::make_shared<Counter>());
  Send(c, "_n", {Value::Integer(5)});
  EXPECT_EQ(Send(c, "N").Int(), 5);
  EXPECT_EQ(Send(c, "ClassName").Str(), "TCOUNTER");
}

TEST_F(ObjectTest, UnknownMessagesRaiseByTheTable) {
  Value c = Value::MakeObject(std::make_shared<Counter>());
  // The argument count decides the error: "_colour" with one argument is an assignment and is
  // reported as "COLOUR", with none it is an ordinary message and keeps its underscore.
  struct Case {
    const char* name;
    size_t nargs;
    int gen, sub;
    const char* operation;
    const char* description;
  } cases[] = {
      {"frobnicate", 0, 13, 1004, "FROBNICATE", "Class: 'TCOUNTER' has no exported method"},
      {"_colour", 1, 16, 1005, "COLOUR", "Class: 'TCOUNTER' has no property"},
      {"_colour", 0, 13, 1004, "_COLOUR", "Class: 'TCOUNTER' has no exported method"},
  };
  for (const Case& k : cases) {
    std::vector<Value> args(k.nargs, Value::Integer(1));
    Value r = Send(c, k.name, std::span<Value>(args));
    EXPECT_EQ(r.Str(), "substitute");
    EXPECT_EQ(g_last.gen_code, k.gen) << k.name;
    EXPECT_EQ(g_last.sub_code, k.sub) << k.name;
    EXPECT_EQ(g_last.operation, k.operation);
    EXPECT_EQ(*g_last.description, k.description);
    EXPECT_TRUE(g_last.permissions & kCanSubstitute);
    ASSERT_TRUE(g_last.args.has_value());
    // The receiver comes first, then the arguments sent, so one argument gives two entries.
    EXPECT_EQ(g_last.args->size(), 1 + k.nargs);
    EXPECT_TRUE((*g_last.args)[0].SameAs(c));
  }
}

TEST_F(ObjectTest, SendToANonObjectRaisesNotObject) {
  Send(Value::Integer(3), "len");
  EXPECT_EQ(g_last.gen_code, 19);
  EXPECT_EQ(g_last.sub_code, 1004);
  EXPECT_EQ(*g_last.description, "Not object");
  EXPECT_EQ(g_last.operation, "LEN");
  ASSERT_EQ(g_last.args->size(), 1u);
}

TEST_F(ObjectTest, SendMovesTheCallersLineToTheCallSite) {
  Routine r("CALLER");
  Value c = Value::MakeObject(std::make_shared<Counter>());
  // The send must stay on the line right after this one.
  const int line = __LINE__ + 1;
  Send(c, "N");
  EXPECT_EQ(ProcLine(0), line);
}

}  // namespace
}  // namespace clientes

/*
 * Runs ApplyOperator over a table of operators and operand pairs. Describe flattens each result to
 * a type letter and text, or to "refused" when no value comes back, so one string comparison
 * checks kind and value together.
 */
#include "automation/value_operators.h"

#include <gtest/gtest.h>

#include "core/value_text.h"

namespace clientes {
namespace {

Value S(const char* s) { return Value::String(s); }
Value I(int64_t n) { return Value::Integer(n); }

std::string Describe(const std::optional<Value>& v) {
  if (!v) return "refused";
  // A date shows its bare day number, so the expected texts for day arithmetic do not depend on a
  // date format.
  std::string text = v->IsDate() ? std::to_string(v->DateVal().day) : CStr(*v);
  text.erase(0, text.find_first_not_of(' '));
  return std::string(1, v->Type()) + " " + text;
}

TEST(ValueOperators, KindsTheyTake) {
  const Value day = Value::MakeDate(2451545);
  struct Case {
    const char* op;
    Value a, b;
    const char* expected;
  };
  // The largest 64-bit integer plus 1 turns floating instead of wrapping. "=" on strings compares
  // up to the right operand's length: "abc" = "ab" holds, "ab" = "abc" does not.
  const Case cases[] = {
      {"+", I(2), I(3), "N 5"},
      {"+", I(9223372036854775807LL), I(1), "N 9223372036854776000.00"},
      {"+", S("ab"), S("cd"), "C abcd"},
      {"-", S("ab  "), S("cd"), "C abcd  "},
      {"+", day, I(1), "D 2451546"},
      {"+", I(1), day, "D 2451546"},
      {"-", day, I(1), "D 2451544"},
      {"-", day, Value::MakeDate(2451540), "N 5"},
      {"%", I(7), I(-1), "N 0.00"},
      {"%", I(7), I(0), "refused"},
      {"+", S("a"), I(1), "refused"},
      {"*", Value::Logical(true), I(1), "refused"},
      {"=", S("abc"), S("ab"), "L .T."},
      {"=", S("ab"), S("abc"), "L .F."},
      {"=", S("abc"), S(""), "L .T."},
      {"==", S("abc"), S("ab"), "L .F."},
      {"!=", S("abc"), S("ab"), "L .F."},
      {"=", Value(), Value(), "L .T."},
      {"=", Value(), I(1), "L .F."},
      {"=", I(1), S("1"), "refused"},
      {"==", Value::Float(2.0, 2), I(2), "L .T."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Describe(ApplyOperator(c.op, c.a, c.b)), c.expected)
        << CStr(c.a) << " " << c.op << " " << CStr(c.b);
  }
}

}  // namespace
}  // namespace clientes

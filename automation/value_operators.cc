/*
 * Applies an operator, given as text, to two values. ApplyOperator settles the comparisons and "/"
 * first, then takes single characters only: two numbers go to Arithmetic, strings and dates are
 * handled in place. An empty result means the operands do not suit the operator, and it is handed
 * up unchanged from each helper. The EXACT and decimals settings are read when they are needed, so
 * a change takes effect with the next operation.
 */
#include "automation/value_operators.h"

#include <cmath>
#include <string>

#include "core/settings.h"
#include "errors/launch.h"

namespace clientes {

namespace {

std::optional<Value> Arithmetic(char op, const Number& x, const Number& y) {
  if (x.is_integer && y.is_integer) {
    int64_t r = 0;
    bool fits = false;
    switch (op) {
      case '+':
        fits = !__builtin_add_overflow(x.integer, y.integer, &r);
        break;
      case '-':
        fits = !__builtin_sub_overflow(x.integer, y.integer, &r);
        break;
      case '*':
        fits = !__builtin_mul_overflow(x.integer, y.integer, &r);
        break;
      case '%':
        if (y.integer == 0) return std::nullopt;
        fits = y.integer != -1;  // the smallest integer % -1 overflows; -1 goes by fmod
        if (fits) r = x.integer % y.integer;
        break;
      // "^" has no integer form: fits stays false, so 2 ^ 3 goes on to pow and gives a floating 8.
      default:
        break;
    }
    if (fits) return Value::Integer(r);
  }
  // Integers whose result overflowed also arrive here: 9223372036854775807 + 1 becomes a floating
  // number instead of wrapping round.
  double a = x.AsDouble();
  double b = y.AsDouble();
  switch (op) {
    case '+':
      return Value::Float(a + b, DecimalsSetting());
    case '-':
      return Value::Float(a - b, DecimalsSetting());
    case '*':
      return Value::Float(a * b, DecimalsSetting());
    case '^':
      return Value::Float(std::pow(a, b), DecimalsSetting());
    case '%':
      if (b == 0.0) return std::nullopt;
      return Value::Float(std::fmod(a, b), DecimalsSetting());
    default:
      return std::nullopt;
  }
}

bool StringsEqual(const std::string& a, const std::string& b, bool exact) {
  if (exact) {
    // Trailing blanks do not count when EXACT is on, as in the program's "=".
    auto end_a = a.find_last_not_of(' ');
    auto end_b = b.find_last_not_of(' ');
    return a.substr(0, end_a == std::string::npos ? 0 : end_a + 1) ==
           b.substr(0, end_b == std::string::npos ? 0 : end_b + 1);
  }
  // Only the length of b counts, so the order matters: "Smith" = "Sm" is true, "Sm" = "Smith" is
  // false.
  return b.empty() || a.compare(0, b.size(), b) == 0;
}

std::optional<bool> Equal(const Value& a, const Value& b, bool exact_strings) {
  if (a.IsNil() || b.IsNil()) return a.IsNil() && b.IsNil();
  if (a.IsString() && b.IsString()) {
    if (exact_strings) return a.Str() == b.Str();
    return StringsEqual(a.Str(), b.Str(), GetSetting("EXACT").Bool());
  }
  if (a.IsNumber() && b.IsNumber()) return a.Dbl() == b.Dbl();
  // Only the day is compared; two times on one day are equal.
  if (a.IsDate() && b.IsDate()) return a.DateVal().day == b.DateVal().day;
  if (a.IsLogical() && b.IsLogical()) return a.Bool() == b.Bool();
  // Objects, arrays and pointers are equal by identity, not by content.
  if (a.kind() == b.kind() && (a.IsObject() || a.IsArray() || a.IsPointer())) return a.SameAs(b);
  return std::nullopt;
}

// Keeps "not comparable" apart from false.
std::optional<Value> Logical(std::optional<bool> b) {
  if (!b) return std::nullopt;
  return Value::Logical(*b);
}

}  // namespace

std::optional<Value> ApplyOperator(std::string_view op, const Value& a, const Value& b) {
  if (op == "==") return Logical(Equal(a, b, true));
  if (op == "=") return Logical(Equal(a, b, false));
  if (op == "!=") {
    std::optional<bool> equal = Equal(a, b, false);
    if (!equal) return std::nullopt;
    return Value::Logical(!*equal);
  }
  if (op == "/") return Divide(a, b);
  // Also refuses an empty operator, so op[0] below exists.
  if (op.size() != 1) return std::nullopt;
  const char c = op[0];
  if (a.IsNumber() && b.IsNumber()) return Arithmetic(c, a.Num(), b.Num());
  if (c == '+' && a.IsString() && b.IsString()) return Value::String(a.Str() + b.Str());
  if (c == '-' && a.IsString() && b.IsString()) {
    const std::string& s = a.Str();
    // For "ab  " - "cd", kept is 2 and the result is "abcd  ": the length is the sum of both.
    size_t kept = s.find_last_not_of(' ') + 1;  // npos + 1 == 0 for all blanks
    return Value::String(s.substr(0, kept) + b.Str() + std::string(s.size() - kept, ' '));
  }
  // The number counts days; the time of day is carried over unchanged.
  if (c == '+' && a.IsDate() && b.IsNumber()) {
    return Value::MakeDate(a.DateVal().day + b.Int(), a.DateVal().millis);
  }
  if (c == '+' && a.IsNumber() && b.IsDate()) {
    return Value::MakeDate(b.DateVal().day + a.Int(), b.DateVal().millis);
  }
  if (c == '-' && a.IsDate() && b.IsNumber()) {
    return Value::MakeDate(a.DateVal().day - b.Int(), a.DateVal().millis);
  }
  if (c == '-' && a.IsDate() && b.IsDate()) {
    return Value::Integer(a.DateVal().day - b.DateVal().day);
  }
  return std::nullopt;
}

}  // namespace clientes

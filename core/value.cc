/*
 * Builds, reads and compares tagged values, and runs callbacks. Each maker pairs a kind with the
 * storage alternative that belongs to it; the accessors check the kind first and then take that
 * alternative, so a mismatch ends in one common std::logic_error. Comparison and the emptiness
 * test branch on the kind before they touch the storage. Callbacks are shared callables that run
 * under a Routine guard, which gives them a frame of their own in the trace.
 */
#include "core/value.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <type_traits>

#include "core/trace.h"

namespace clientes {

char KindLetter(Kind kind) noexcept {
  switch (kind) {
    case Kind::kNil:
      return 'U';
    case Kind::kString:
      return 'C';
    case Kind::kMemo:
      return 'M';
    case Kind::kNumber:
      return 'N';
    case Kind::kDate:
      return 'D';
    case Kind::kLogical:
      return 'L';
    case Kind::kArray:
      return 'A';
    case Kind::kObject:
      return 'O';
    case Kind::kCallback:
      return 'B';
    case Kind::kHash:
      return 'H';
    case Kind::kPointer:
      return 'P';
  }
  // Reached only by a value outside the enumerators, which then reads as nil.
  return 'U';
}

Value Value::String(std::string bytes, uint16_t element_tag) {
  return Value(Kind::kString, StringValue{std::move(bytes), element_tag});
}

// Shares StringValue with String, so Str and ElementTag serve both kinds; a memo's tag is fixed at
// 0.
Value Value::Memo(std::string bytes) {
  return Value(Kind::kMemo, StringValue{std::move(bytes), 0});
}

Value Value::Integer(int64_t v) noexcept {
  Number n;
  n.is_integer = true;
  n.integer = v;
  // -999999999 fills ten characters with its sign, and -1000000000 needs eleven, so the width
  // steps up there. Large positive integers keep 10.
  n.width = v <= -1000000000LL ? 20 : 10;
  n.decimals = 0;
  return Value(Kind::kNumber, n);
}

Value Value::Float(double v, int decimals) noexcept {
  Number n;
  n.is_integer = false;
  n.floating = v;
  // The negative limit differs from Integer's by one: -999999999.0 gets 20 here, while the integer
  // -999999999 keeps 10. NaN fails both comparisons and gets 10.
  n.width = (v >= 1e10 || v <= -999999999.0) ? 20 : 10;
  n.decimals = decimals;
  return Value(Kind::kNumber, n);
}

Value Value::FromDecimal(const ExactDecimal& d, double approximately, int decimals) noexcept {
  Value v = Float(approximately, decimals);
  // Float has just stored a Number, so this get cannot throw inside the noexcept function.
  std::get<Number>(v.s_).exact = d;
  return v;
}

Value Value::MakeNumber(const Number& n) noexcept { return Value(Kind::kNumber, n); }
Value Value::MakeDate(int64_t day, int32_t millis) noexcept {
  return Value(Kind::kDate, Date{day, millis});
}
Value Value::Logical(bool v) noexcept { return Value(Kind::kLogical, v); }
// The reference must not be null: IsEmpty dereferences it unchecked. The same holds for MakeHash.
Value Value::MakeArray(ArrayRef a) { return Value(Kind::kArray, std::move(a)); }
// Moves the elements into a newly allocated array, so two calls never share one, even with the
// default empty argument.
Value Value::MakeArray(Array a) { return MakeArray(std::make_shared<Array>(std::move(a))); }
Value Value::MakeHash(HashRef h) { return Value(Kind::kHash, std::move(h)); }
Value Value::MakeObject(ObjectRef o) { return Value(Kind::kObject, std::move(o)); }
Value Value::MakeCallback(CallableRef c) { return Value(Kind::kCallback, std::move(c)); }
Value Value::Pointer(void* p) noexcept { return Value(Kind::kPointer, p); }

namespace {
// Shared by the accessors; asking a string for its number gives "value of kind C used as number".
[[noreturn]] void WrongKind(const char* wanted, const Value& v) {
  throw std::logic_error(std::string("value of kind ") + v.Type() + " used as " + wanted);
}
}  // namespace

const std::string& Value::Str() const {
  if (!IsString()) WrongKind("string", *this);
  return std::get<StringValue>(s_).bytes;
}
uint16_t Value::ElementTag() const {
  if (!IsString()) WrongKind("string", *this);
  return std::get<StringValue>(s_).element_tag;
}
const Number& Value::Num() const {
  if (!IsNumber()) WrongKind("number", *this);
  return std::get<Number>(s_);
}
int64_t Value::Int() const {
  const Number& n = Num();
  if (n.is_integer) return n.integer;
  // Truncated towards zero, saturating: a double beyond the 64-bit range (or NaN) has no
  // integer of its own.
  if (std::isnan(n.floating)) return 0;
  // The constant rounds to 2^63 as a double, the first value too large for int64_t. Hence >=
  // rather than >: casting 2^63 itself would be undefined behaviour.
  if (n.floating >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (n.floating <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(n.floating);
}
double Value::Dbl() const { return Num().AsDouble(); }
const Date& Value::DateVal() const {
  if (!IsDate()) WrongKind("date", *this);
  return std::get<Date>(s_);
}
bool Value::Bool() const {
  if (!IsLogical()) WrongKind("logical", *this);
  return std::get<bool>(s_);
}
const ArrayRef& Value::Arr() const {
  if (!IsArray()) WrongKind("array", *this);
  return std::get<ArrayRef>(s_);
}
const HashRef& Value::HashVal() const {
  if (!IsHash()) WrongKind("hash", *this);
  return std::get<HashRef>(s_);
}
const ObjectRef& Value::Obj() const {
  if (!IsObject()) WrongKind("object", *this);
  return std::get<ObjectRef>(s_);
}
const CallableRef& Value::Block() const {
  if (!IsCallback()) WrongKind("callback", *this);
  return std::get<CallableRef>(s_);
}
void* Value::Ptr() const {
  if (!IsPointer()) WrongKind("pointer", *this);
  return std::get<void*>(s_);
}

bool Value::SameAs(const Value& other) const noexcept {
  // A string and a memo with equal bytes differ here, although Str reads both.
  if (kind_ != other.kind_) return false;
  // The kinds are equal, so both sides hold the alternative compared: get_if cannot miss.
  const auto same = [&]<class T>(std::type_identity<T>) {
    return *std::get_if<T>(&s_) == *std::get_if<T>(&other.s_);
  };
  switch (kind_) {
    case Kind::kNil:
      return true;
    case Kind::kString:
    case Kind::kMemo:
      // The element tag is left out, so a tagged string equals an untagged one with the same
      // bytes.
      return std::get_if<StringValue>(&s_)->bytes == std::get_if<StringValue>(&other.s_)->bytes;
    case Kind::kNumber: {
      // Integers by their own value: beyond 2^53 two of them can share a double.
      const Number& a = *std::get_if<Number>(&s_);
      const Number& b = *std::get_if<Number>(&other.s_);
      if (a.is_integer && b.is_integer) return a.integer == b.integer;
      // Width and decimals do not count, so Integer(2) equals Float(2.0, 2). The exact decimals
      // must match in scale too: 1.5 held as 15 with scale 1 differs from 150 with scale 2. NaN is
      // not the same as itself.
      return a.AsDouble() == b.AsDouble() && a.exact == b.exact;
    }
    case Kind::kDate:
      return same(std::type_identity<Date>{});
    case Kind::kLogical:
      return same(std::type_identity<bool>{});
    case Kind::kArray:
      // Comparing shared pointers compares addresses, so two separate arrays with equal elements
      // are not the same.
      return same(std::type_identity<ArrayRef>{});
    case Kind::kHash:
      return same(std::type_identity<HashRef>{});
    case Kind::kObject:
      return same(std::type_identity<ObjectRef>{});
    case Kind::kCallback:
      return same(std::type_identity<CallableRef>{});
    case Kind::kPointer:
      return same(std::type_identity<void*>{});
  }
  return false;
}

// Each accessor is called on a value of its own kind, so none throws.
// NOLINTNEXTLINE(bugprone-exception-escape)
bool IsEmpty(const Value& v) noexcept {
  switch (v.kind()) {
    case Kind::kNil:
      return true;
    case Kind::kLogical:
      return !v.Bool();
    case Kind::kNumber:
      return v.Dbl() == 0.0;
    case Kind::kDate:
      // Looks at the day alone; a time of day with day 0 is still empty.
      return v.DateVal().IsEmpty();
    case Kind::kArray:
      return v.Arr()->empty();
    case Kind::kHash:
      return v.HashVal()->empty();
    case Kind::kString:
    case Kind::kMemo:
      for (char c : v.Str()) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
      }
      return true;
    // Objects, callbacks and pointers are never empty, not even a null pointer.
    default:
      return false;
  }
}

// The kind test comes first because Str would throw on another kind, and an exception leaving a
// noexcept function ends the program.
bool IsNonEmptyText(const Value& v) noexcept { return v.IsString() && !v.Str().empty(); }

Value Callable::Call(std::span<Value> args) const {
  // The guard must outlive the call: its destructor drops the frame whether fn_ returns or throws.
  // Until TraceHere moves it, the frame's line is the place where the callback was made.
  Routine routine(routine_name_, made_at_);
  return fn_(args);
}

Value MakeBlock(std::string_view maker, Callable::Fn fn, std::source_location made_at) {
  return Value::MakeCallback(
      std::make_shared<Callable>("(b)" + std::string(maker), std::move(fn), made_at));
}

Value Eval(const Value& block, std::span<Value> args, std::source_location at) {
  if (!block.IsCallback()) return Value();
  // Must come before Call, while the caller's frame is still innermost; once Call has pushed the
  // callback's frame, the line would be offered to that one instead.
  TraceHere(at);
  return block.Block()->Call(args);
}

const Value& Arg(std::span<const Value> args, size_t i) noexcept {
  // Static, so the reference returned for a missing argument stays valid after the call. A
  // reference to a present argument lives only as long as the caller's storage.
  static const Value kNil;
  return i < args.size() ? args[i] : kNil;
}

}  // namespace clientes

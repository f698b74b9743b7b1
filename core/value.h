// Value: the dynamically typed value that callbacks return, messages take and the browse
// shows. A small tagged union; copies are cheap (strings are copied, arrays, hashes,
// objects and callbacks are shared by reference).
//
// Kinds and their letters: "C" string, "M" long string, "N" number, "D" date, "L" logical,
// "U" nil, "A" array, "O" object, "B" callback, "H" hash, "P" pointer.
//
// Strings are byte strings, one byte a character (code page 850 on this platform). A string
// may carry a hidden element-type tag (the automation bridge marks byte arrays with it); any
// new string made from it by an operation carries none.
//
// Numbers are 64-bit integers or doubles with a display width and decimals fixed when they
// are made (see Value::Integer and Value::Float); a double made from an exact decimal keeps
// the decimal for its text (Value::FromDecimal).
//
// Dates are a day number (0 is the empty date) plus a time of day in milliseconds.
#ifndef CLIENTES_CORE_VALUE_H_
#define CLIENTES_CORE_VALUE_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace clientes {

class Value;
class Object;
class Callable;

enum class Kind : uint8_t {
  kNil,
  kString,
  kMemo,
  kNumber,
  kDate,
  kLogical,
  kArray,
  kObject,
  kCallback,
  kHash,
  kPointer
};

// The letter ValType reports for a kind.
char KindLetter(Kind kind) noexcept;

// A decimal number held exactly, as automation decimal and currency values are: a 96-bit
// magnitude, the places after its point (0 to 28) and a sign.
struct ExactDecimal {
  uint32_t high = 0;
  uint64_t low = 0;
  uint8_t scale = 0;
  bool negative = false;
  friend bool operator==(const ExactDecimal&, const ExactDecimal&) = default;
};

struct Number {
  bool is_integer = true;
  int64_t integer = 0;
  double floating = 0.0;
  int width = 10;
  int decimals = 0;
  // A floating number made from an exact decimal carries it: its text shows these digits,
  // not the double's, which stands for it in arithmetic.
  std::optional<ExactDecimal> exact;
  double AsDouble() const noexcept { return is_integer ? static_cast<double>(integer) : floating; }
};

struct Date {
  int64_t day = 0;     // 0 is the empty date; otherwise a Julian day number
  int32_t millis = 0;  // time of day, never shown
  bool IsEmpty() const noexcept { return day == 0; }
  friend bool operator==(const Date&, const Date&) = default;
};

struct StringValue {
  std::string bytes;
  uint16_t element_tag = 0;  // hidden element-type tag; 0 for an ordinary string
};

using Array = std::vector<Value>;
using ArrayRef = std::shared_ptr<Array>;
using Hash = std::vector<std::pair<Value, Value>>;
using HashRef = std::shared_ptr<Hash>;
using ObjectRef = std::shared_ptr<Object>;
using CallableRef = std::shared_ptr<Callable>;

class Value {
 public:
  Value() noexcept = default;  // nil

  static Value Nil() noexcept { return Value(); }
  static Value String(std::string bytes, uint16_t element_tag = 0);
  static Value Memo(std::string bytes);
  // An integer: width 10, or 20 at -1,000,000,000 or less; decimals 0.
  static Value Integer(int64_t v) noexcept;
  // A floating value: width 10, or 20 at 1e10 or more or -999,999,999 or less, and the
  // decimals given (the program gives the decimals setting, core/settings.h).
  static Value Float(double v, int decimals) noexcept;
  // A floating value of the exact decimal `d` (whose double is `approximately`), with the
  // width Float gives it and the decimals given; its text shows d's own digits.
  static Value FromDecimal(const ExactDecimal& d, double approximately, int decimals) noexcept;
  // A number with a width and decimals of the caller's choice.
  static Value MakeNumber(const Number& n) noexcept;
  static Value MakeDate(int64_t day, int32_t millis = 0) noexcept;
  static Value Logical(bool v) noexcept;
  static Value MakeArray(ArrayRef a);
  static Value MakeArray(Array a = {});
  static Value MakeHash(HashRef h);
  static Value MakeObject(ObjectRef o);
  static Value MakeCallback(CallableRef c);
  static Value Pointer(void* p) noexcept;

  Kind kind() const noexcept { return kind_; }
  char Type() const noexcept { return KindLetter(kind_); }

  bool IsNil() const noexcept { return kind_ == Kind::kNil; }
  bool IsString() const noexcept { return kind_ == Kind::kString || kind_ == Kind::kMemo; }
  bool IsNumber() const noexcept { return kind_ == Kind::kNumber; }
  bool IsDate() const noexcept { return kind_ == Kind::kDate; }
  bool IsLogical() const noexcept { return kind_ == Kind::kLogical; }
  bool IsArray() const noexcept { return kind_ == Kind::kArray; }
  bool IsObject() const noexcept { return kind_ == Kind::kObject; }
  bool IsCallback() const noexcept { return kind_ == Kind::kCallback; }
  bool IsHash() const noexcept { return kind_ == Kind::kHash; }
  bool IsPointer() const noexcept { return kind_ == Kind::kPointer; }

  // Accessors. REQUIRES: the value is of that kind (checked; a mismatch throws
  // std::logic_error, which is a programming fault, never a user error).
  const std::string& Str() const;
  uint16_t ElementTag() const;
  const Number& Num() const;
  int64_t Int() const;  // a number truncated towards zero, saturating at the 64-bit range
  double Dbl() const;   // a number as a double
  const Date& DateVal() const;
  bool Bool() const;
  const ArrayRef& Arr() const;
  const HashRef& HashVal() const;
  const ObjectRef& Obj() const;
  const CallableRef& Block() const;
  void* Ptr() const;

  // Same kind and same content; arrays, hashes, objects and callbacks by identity.
  bool SameAs(const Value& other) const noexcept;

 private:
  using Storage = std::variant<std::monostate, StringValue, Number, Date, bool, ArrayRef, HashRef,
                               ObjectRef, CallableRef, void*>;
  Value(Kind kind, Storage s) : kind_(kind), s_(std::move(s)) {}
  Kind kind_ = Kind::kNil;
  Storage s_;
};

// Empty: nil, false, the number 0, the empty date, an empty array or hash, or a text of no
// characters or only blanks (space, tab, CR, LF).
bool IsEmpty(const Value& v) noexcept;
// A non-empty text: a string of length above 0, blanks included.
bool IsNonEmptyText(const Value& v) noexcept;

// Callback: a callable value with positional arguments. It carries the routine name it
// shows in the trace: "(b)" and the name of the routine that made it ("(b)MAIN").
class Callable {
 public:
  using Fn = std::function<Value(std::span<Value>)>;
  Callable(std::string routine_name, Fn fn, std::source_location made_at)
      : routine_name_(std::move(routine_name)), fn_(std::move(fn)), made_at_(made_at) {}
  const std::string& routine_name() const noexcept { return routine_name_; }
  const std::source_location& made_at() const noexcept { return made_at_; }
  // Runs the callback as a routine of the trace. Prefer Eval below.
  Value Call(std::span<Value> args) const;

 private:
  std::string routine_name_;
  Fn fn_;
  std::source_location made_at_;
};

// Makes a callback named "(b)" + maker, e.g. MakeBlock("MAIN", ...) shows as "(b)MAIN".
Value MakeBlock(std::string_view maker, Callable::Fn fn,
                std::source_location made_at = std::source_location::current());

// Argument i of a message or callback; nil when there are fewer arguments.
const Value& Arg(std::span<const Value> args, size_t i) noexcept;

// Calls a callback value with the given arguments. The caller's current line is taken from
// the call site. Calling a value that is not a callback gives nil.
Value Eval(const Value& block, std::span<Value> args = {},
           std::source_location at = std::source_location::current());

}  // namespace clientes

#endif  // CLIENTES_CORE_VALUE_H_

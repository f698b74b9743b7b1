// Objects with a class name that answer messages sent by name.
//
// Message names compare without regard to case; they travel and appear in reports in upper
// case. An assignment to a property is the message with the property's name behind a
// leading underscore and one argument ("_COLPOS"). A class lists the messages it answers in
// a MethodTable; a message missing from it goes to OnUnknownMessage, which by default raises
// "no exported method" (13/1004) or, for an assignment, "no property" (16/1005). A class may
// override OnUnknownMessage to answer any name (the automation bridge does).
#ifndef CLIENTES_CORE_OBJECT_H_
#define CLIENTES_CORE_OBJECT_H_

#include <initializer_list>
#include <memory>
#include <source_location>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/value.h"

namespace clientes {

class Object;

// Upper-case copy of a message name.
std::string UpperName(std::string_view name);

class MethodTable {
 public:
  using Method = Value (*)(Object& self, std::span<Value> args);
  MethodTable(std::initializer_list<std::pair<const std::string, Method>> methods)
      : methods_(methods) {}
  // REQUIRES: upper_name is upper case.
  Method Find(const std::string& upper_name) const noexcept {
    auto it = methods_.find(upper_name);
    return it == methods_.end() ? nullptr : it->second;
  }

 private:
  std::unordered_map<std::string, Method> methods_;
};

class Object : public std::enable_shared_from_this<Object> {
 public:
  virtual ~Object() = default;

  // The class name, upper case, as reports show it ("TBROWSE", "TOLEAUTO", "ERROR").
  virtual std::string ClassName() const = 0;

  // Answers a message. 'upper_name' must be upper case. Every object answers CLASSNAME;
  // then the class's table; then OnUnknownMessage.
  Value AnswerMessage(const std::string& upper_name, std::span<Value> args);

 protected:
  // The class's messages; nullptr for none.
  virtual const MethodTable* Methods() const { return nullptr; }
  // Raises "no exported method" or, for "_NAME" with one argument, "no property".
  virtual Value OnUnknownMessage(const std::string& upper_name, std::span<Value> args);
};

// Sends a message to a value. A value that is not an object raises "Not object" (19/1004).
// The caller's current line moves to the call site.
Value Send(const Value& receiver, std::string_view name, std::span<Value> args = {},
           std::source_location at = std::source_location::current());

// Convenience for sends with literal arguments: Send(obj, "FIELDS", {Value::Integer(0)}).
Value Send(const Value& receiver, std::string_view name, std::initializer_list<Value> args,
           std::source_location at = std::source_location::current());

}  // namespace clientes

#endif  // CLIENTES_CORE_OBJECT_H_

#include "core/object.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "core/raise.h"
#include "core/trace.h"

namespace clientes {

std::string UpperName(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

Value Object::AnswerMessage(const std::string& upper_name, std::span<Value> args) {
  if (upper_name == "CLASSNAME") return Value::String(ClassName());
  if (const MethodTable* table = Methods()) {
    if (MethodTable::Method m = table->Find(upper_name)) return m(*this, args);
  }
  return OnUnknownMessage(upper_name, args);
}

// Sends push no frame of their own, so the routine running when an unknown message is
// raised is already the one that sent it: the report names the sender.
Value Object::OnUnknownMessage(const std::string& upper_name, std::span<Value> args) {
  Array reported;
  reported.push_back(Value::MakeObject(shared_from_this()));
  reported.insert(reported.end(), args.begin(), args.end());
  RuntimeError e;
  e.args = std::move(reported);
  if (upper_name.size() > 1 && upper_name[0] == '_' && args.size() == 1) {
    e.gen_code = 16;
    e.sub_code = 1005;
    e.description = "Class: '" + ClassName() + "' has no property";
    e.operation = upper_name.substr(1);
  } else {
    e.gen_code = 13;
    e.sub_code = 1004;
    e.description = "Class: '" + ClassName() + "' has no exported method";
    e.operation = upper_name;
  }
  return RaiseSubstitutable(std::move(e));
}

Value Send(const Value& receiver, std::string_view name, std::span<Value> args,
           std::source_location at) {
  TraceHere(at);
  std::string upper = UpperName(name);
  if (!receiver.IsObject()) {
    RuntimeError e;
    e.gen_code = 19;
    e.sub_code = 1004;
    e.description = "Not object";
    e.operation = upper;
    e.args = Array{receiver};
    return RaiseSubstitutable(std::move(e), at);
  }
  // Keep the receiver alive for the whole send, whatever the message does to its owner.
  // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): the copy is the reference
  ObjectRef target = receiver.Obj();
  return target->AnswerMessage(upper, args);
}

Value Send(const Value& receiver, std::string_view name, std::initializer_list<Value> args,
           std::source_location at) {
  // Messages take their arguments as a mutable span; the few arguments of a literal send are
  // copied to the stack, since a field read sends one on every cell.
  constexpr size_t kOnStack = 4;
  if (args.size() <= kOnStack) {
    std::array<Value, kOnStack> copy;
    std::copy(args.begin(), args.end(), copy.begin());
    return Send(receiver, name, std::span<Value>(copy.data(), args.size()), at);
  }
  Array copy(args);
  return Send(receiver, name, std::span<Value>(copy), at);
}

}  // namespace clientes

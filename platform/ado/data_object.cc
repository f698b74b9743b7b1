/*
 * Runs the members of the automation objects and remembers in failure_ how the last failing call
 * ended. Each handler is wrapped before it enters the name table; the wrapper turns exceptions
 * into HRESULTs and records or clears the failure. Invoke then consults that record when a caller
 * retries the same member in a way it lacks. The small factories at the end build common members
 * whose checks report by throwing, which works because the wrapper surrounds them.
 */
#include "platform/ado/data_object.h"

#include <exception>
#include <new>

#include "platform/com/text_conversion.h"

namespace clientes {

using com::DispatchCall;
using com::HRESULT;

HRESULT DataObject::Invoke(com::DISPID dispid, const com::IID& iid, com::LCID lcid, uint16_t flags,
                           com::DISPPARAMS* params, com::VARIANT* result, com::EXCEPINFO* excepinfo,
                           uint32_t* arg_error) {
  // A call of another member ends the retry sequence, so its answer cannot be mixed up with the
  // older complaint.
  if (failure_ && failure_->dispid != dispid) failure_.reset();
  const HRESULT hr =
      NameTableDispatch::Invoke(dispid, iid, lcid, flags, params, result, excepinfo, arg_error);
  // A way of calling that the member does not have answers the member's last failure.
  if (hr == com::DISP_E_MEMBERNOTFOUND && failure_ && failure_->dispid == dispid) {
    // For example, Open fails as a method and the caller then tries it as a property get. The
    // table finds no get, and this fresh call fills the caller's excepinfo with the first
    // attempt's sentence.
    DispatchCall call(*this, dispid, *params, result, excepinfo, arg_error);
    return Raise(call, *failure_);
  }
  return hr;
}

void DataObject::AddDataMembers(std::vector<Member> members) {
  AddMembers(KeepingFailures(std::move(members)));
}

// One table serves many objects, so a handler that captured an object's address would act on the
// wrong one. The wrappers also find their object through the call.
std::shared_ptr<const com::DispatchMembers> DataObject::SharedDataMembers(
    std::vector<Member> members) {
  return std::make_shared<const com::DispatchMembers>(KeepingFailures(std::move(members)));
}

com::DispatchMembers DataObject::KeepingFailures(std::vector<Member> members) {
  const auto keeping = [](Handler handler) -> com::DispatchHandler {
    // An absent way must stay empty. Wrapped, it would look callable to the name table, and the
    // retry answer in Invoke would never be reached.
    if (!handler) return nullptr;
    return [handler = std::move(handler)](DispatchCall& call) -> HRESULT {
      // The cast holds because wrapped handlers are installed only through DataObject's own
      // protected functions.
      auto& self = static_cast<DataObject&>(call.object());
      try {
        const HRESULT hr = handler(call);
        if (com::SUCCEEDED(hr)) {
          self.failure_.reset();
        } else if (!(self.failure_ && self.failure_->dispid == call.dispid() &&
                     self.failure_->code == hr)) {
          // A failure answered again (RefuseArguments) keeps its sentence.
          self.failure_ = Failure{call.dispid(), hr, {}};
        }
        return hr;
      } catch (const std::bad_alloc&) {
        // Nothing is recorded here, since keeping a sentence would itself need memory; failure_
        // stays as it was.
        return com::E_OUTOFMEMORY;
      } catch (const std::exception& error) {
        // A DataError's sentence, or the text of any other exception (the current directory
        // removed, say): no exception leaves a data-access call.
        self.failure_ =
            Failure{call.dispid(), com::DISP_E_EXCEPTION, com::Utf8ToUtf16(error.what())};
        return self.Raise(call, *self.failure_);
      }
    };
  };
  com::DispatchMembers table;
  table.reserve(members.size());
  for (Member& member : members) {
    table.push_back({.name = std::move(member.name),
                     .dispid = member.dispid,
                     .method = keeping(std::move(member.method)),
                     .get = keeping(std::move(member.get)),
                     .put = keeping(std::move(member.put)),
                     .put_ref = keeping(std::move(member.put_ref))});
  }
  return table;
}

HRESULT DataObject::RefuseArguments(DispatchCall& call) const {
  // The code returned equals the recorded one, so the wrapper around the calling handler leaves
  // the stored sentence in place for further retries.
  if (failure_ && failure_->dispid == call.dispid()) return Raise(call, *failure_);
  return com::DISP_E_BADPARAMCOUNT;
}

HRESULT DataObject::Raise(DispatchCall& call, const Failure& failure) const {
  // Failures such as a wrong argument count have a code but no sentence, so they go back as plain
  // codes without exception details.
  if (failure.code != com::DISP_E_EXCEPTION) return failure.code;
  return call.Raise(source_, failure.description);
}

// The handlers keep the raw pointer, so the string must live as long as the member table that
// holds them.
DataObject::Member DataObject::TextProperty(std::string name, com::DISPID dispid,
                                            std::string* value, std::function<void()> before_put) {
  return {
      .name = std::move(name),
      .dispid = dispid,
      .get = [value](DispatchCall& call) { return call.ReturnString(com::Utf8ToUtf16(*value)); },
      .put =
          [value, before_put = std::move(before_put)](DispatchCall& call) {
            // Runs before the argument is read, so a refused assignment leaves the value
            // untouched.
            before_put();
            // The new value is the last argument: index 0 when the assignment passes just one.
            return GetUtf8(call, call.ArgCount() - 1, value);
          }};
}

DataObject::Member DataObject::Int32Property(std::string name, com::DISPID dispid, int32_t* value,
                                             std::function<void()> before_put) {
  return {.name = std::move(name),
          .dispid = dispid,
          .get = [value](DispatchCall& call) { return call.ReturnInt32(*value); },
          .put =
              [value, before_put = std::move(before_put)](DispatchCall& call) {
                before_put();
                return call.GetInt32(call.ArgCount() - 1, value);
              }};
}

DataObject::Member DataObject::Procedure(std::string name, com::DISPID dispid,
                                         std::function<void()> action) {
  return {.name = std::move(name),
          .dispid = dispid,
          .method = [action = std::move(action)](DispatchCall& call) {
            // Arguments are checked before the action, so a call refused for its arguments has no
            // effect on the object.
            if (HRESULT hr = call.RequireArgs(0, 0); com::FAILED(hr)) return hr;
            action();
            return com::S_OK;
          }};
}

HRESULT GetUtf8(const DispatchCall& call, size_t i, std::string* out) {
  std::u16string text;
  const HRESULT hr = call.GetString(i, &text);
  // Written only on success, so a property keeps its old text when the argument cannot be read as
  // a string.
  if (com::SUCCEEDED(hr)) *out = com::Utf16ToUtf8(text);
  return hr;
}

}  // namespace clientes

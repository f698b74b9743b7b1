/*
 * Keeps one question for the process, which scopes swap in and put back, so nested scopes must end
 * innermost first.
 */
#include "platform/data/stop_request.h"

#include <utility>

namespace clientes {
namespace {

std::function<bool()>& Question() {
  static std::function<bool()> question;
  return question;
}

}  // namespace

StopRequestScope::StopRequestScope(std::function<bool()> asks_stop)
    : replaced_(std::exchange(Question(), std::move(asks_stop))) {}

StopRequestScope::~StopRequestScope() { Question() = std::move(replaced_); }

bool StopRequested() { return Question() && Question()(); }

}  // namespace clientes

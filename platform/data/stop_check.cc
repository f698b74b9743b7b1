#include "platform/data/stop_check.h"

#include "platform/data/stop_request.h"

namespace clientes {

bool StopCheck::Requested() {
  const auto now = std::chrono::steady_clock::now();
  if (now < next_) return false;
  next_ = now + kPollInterval;
  return StopRequested();
}

}  // namespace clientes

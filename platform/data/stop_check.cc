#include "platform/data/stop_check.h"

namespace clientes {

bool StopCheck::Requested() {
  if (!asked_) return false;
  const auto now = std::chrono::steady_clock::now();
  if (now < next_) return false;
  next_ = now + kPollInterval;
  return asked_();
}

}  // namespace clientes

/*
 * Turns an engine's frequent looks into spaced calls of the watch, passing the time since the
 * present run of looks began.
 */
#include "platform/data/stop_check.h"

namespace clientes {

bool StopCheck::Requested() {
  const WaitWatch* watch = InstalledWaitWatch();
  if (watch == nullptr) return false;
  const auto now = std::chrono::steady_clock::now();
  if (now - last_look_ > kNewWait) started_ = now;
  last_look_ = now;
  if (now < next_) return false;
  next_ = now + kPollInterval;
  // The watch answers whether to go on, hence the negation.
  return !(*watch)(WaitReason::kWorking,
                   std::chrono::duration_cast<std::chrono::milliseconds>(now - started_));
}

}  // namespace clientes

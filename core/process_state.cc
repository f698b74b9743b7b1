#include "core/process_state.h"

#include <utility>
#include <vector>

namespace clientes {

namespace {
// The one list that no reset touches.
std::vector<std::function<void()>>& Enlisted() {
  static std::vector<std::function<void()>> enlisted;
  return enlisted;
}
}  // namespace

void process_state_internal::Enlist(std::function<void()> make_fresh) {
  Enlisted().push_back(std::move(make_fresh));
}

void ResetProcessState() {
  // A copy: making one struct fresh may make another for the first time, which enlists it.
  const std::vector<std::function<void()>> enlisted = Enlisted();
  for (auto it = enlisted.rbegin(); it != enlisted.rend(); ++it) (*it)();
}

}  // namespace clientes

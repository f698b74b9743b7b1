/*
 * Collects keys while an operation runs and tells the engine whether to give it up.
 * StoppableOperation opens the watch, StopRequested drains the keyboard into it, and NextKey later
 * hands out the keys that were queued before it waits for new ones. They share one static Watch,
 * whose queue outlives the operation.
 */
#include "tabla/stop_watch.h"

#include <deque>
#include <exception>

#include "console/console.h"

namespace clientes::tabla {
namespace {

// tabla reads the letters typed with Ctrl apart (program.h).
constexpr int kCtrlC = keys::kControlLetter + 'C';

struct Watch {
  bool active = false;
  bool any_key = false;
  bool stopped = false;
  std::deque<int> waiting;
};

Watch& TheWatch() {
  static Watch watch;
  return watch;
}

}  // namespace

bool StopRequested() noexcept {
  Watch& watch = TheWatch();
  if (!watch.active) return false;
  ConsoleBackend* backend = CurrentBackend();
  if (backend == nullptr) return watch.stopped;
  try {
    while (std::optional<InputEvent> event = backend->ReadEvent(0, false)) {
      // These two are used up by stopping; other keys are queued even when they stop the operation
      // too.
      if (event->code == keys::kEsc || event->code == kCtrlC) {
        watch.stopped = true;
        continue;
      }
      watch.waiting.push_back(event->code);
      if (watch.any_key || event->code == keys::kCancelRequest || event->code == keys::kAltC) {
        watch.stopped = true;
      }
    }
  } catch (const std::exception&) {
    // The keyboard cannot be read now; the operation goes on.
  }
  return watch.stopped;
}

StoppableOperation::StoppableOperation(bool any_key) {
  Watch& watch = TheWatch();
  watch.active = true;
  watch.any_key = any_key;
  // Only the stop is reset: keys still waiting from an earlier operation keep their turn.
  watch.stopped = false;
}

StoppableOperation::~StoppableOperation() { TheWatch().active = false; }

bool StoppableOperation::stopped() const { return TheWatch().stopped; }

std::optional<int> TakeWaitingKey() {
  Watch& watch = TheWatch();
  if (watch.waiting.empty()) return std::nullopt;
  const int key = watch.waiting.front();
  watch.waiting.pop_front();
  return key;
}

int NextKey(double seconds, int mask) {
  if (std::optional<int> waiting = TakeWaitingKey()) {
    // The cancel path is taken here, outside the engine's call that queued the key.
    if (*waiting == keys::kCancelRequest || *waiting == keys::kAltC) TakeCancelPath();
    return *waiting;
  }
  return Inkey(seconds, mask);
}

}  // namespace clientes::tabla

#include <new>

#include "console/console.h"

namespace clientes {

void HeadlessBackend::Present(const ScreenModel& screen) noexcept {
  try {
    shown_ = screen;
  } catch (const std::bad_alloc&) {  // out of memory, what was shown stays
    return;
  }
  ++presents_;
}

std::optional<InputEvent> HeadlessBackend::ReadEvent(int /*timeout_ms*/, bool /*want_mouse*/) {
  // Scripted input has no timing: what is not queued now never comes.
  if (events_.empty()) return std::nullopt;
  InputEvent event = events_.front();
  events_.pop_front();
  if (event.code == keys::kResize) {
    rows_ = event.row;
    cols_ = event.col;
  }
  return event;
}

}  // namespace clientes

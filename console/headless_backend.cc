#include "console/console.h"

namespace clientes {

void HeadlessBackend::Present(const ScreenModel& screen) noexcept {
  shown_ = screen;
  ++presents_;
}

std::optional<InputEvent> HeadlessBackend::ReadEvent(int /*timeout_ms*/, bool /*want_mouse*/) {
  // Scripted input has no timing: what is not queued now never comes.
  if (events_.empty()) return std::nullopt;
  InputEvent event = events_.front();
  events_.pop_front();
  return event;
}

std::string HeadlessBackend::RowText(int r) const {
  std::string text;
  if (r < 0 || r >= shown_.rows) return text;
  for (int col = 0; col < shown_.cols; ++col) text.push_back(static_cast<char>(shown_.At(r, col).ch));
  return text;
}

}  // namespace clientes

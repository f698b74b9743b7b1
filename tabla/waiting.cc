#include "tabla/waiting.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "core/program_text.h"
#include "platform/ado/wait_watch.h"
#include "tabla/recordset_source.h"
#include "tabla/screen_lines.h"

namespace clientes::tabla {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A wait shorter than this shows nothing and reads no key: most reads take less.
constexpr milliseconds kQuiet{300};

struct WaitState {
  KeptEventsBackend* events = nullptr;
  std::string activity;
  bool stopped = false;
  // The wait being watched: what it is about, what its message shows, when keys were last
  // looked at.
  milliseconds last_waited{0};
  std::optional<WaitReason> shown_reason;
  int shown_seconds = -1;
  Clock::time_point last_look;
};
WaitState g_wait;

// Shows the message now, even in the middle of a stabilisation that holds the screen back.
void ShowWaitMessage(WaitReason reason, int seconds) {
  ShowLine(MaxRow(),
           WaitMessage(reason == WaitReason::kLocked, g_wait.activity, seconds, MaxCol() + 1));
  if (ConsoleBackend* backend = CurrentBackend(); backend != nullptr && DispCount() > 0) {
    backend->Present(Screen());
  }
}

bool Watch(WaitReason reason, milliseconds waited) noexcept {
  if (waited < g_wait.last_waited) {  // another wait
    g_wait.shown_reason.reset();
    g_wait.shown_seconds = -1;
  }
  g_wait.last_waited = waited;
  if (waited < kQuiet || g_wait.events == nullptr || !ConsoleInstalled()) return true;
  try {
    const int seconds = static_cast<int>(waited.count() / 1000);
    if (g_wait.shown_reason != reason || g_wait.shown_seconds != seconds) {
      ShowWaitMessage(reason, seconds);
      g_wait.shown_reason = reason;
      g_wait.shown_seconds = seconds;
    }
    const Clock::time_point now = Clock::now();
    if (now - g_wait.last_look < kWaitWatchInterval) return true;
    g_wait.last_look = now;
    if (!g_wait.events->StopAsked()) return true;
    g_wait.stopped = true;
    return false;
  } catch (...) {
    // No memory for the message: the wait goes on without it.
    return true;
  }
}

}  // namespace

std::optional<InputEvent> KeptEventsBackend::ReadEvent(int timeout_ms, bool want_mouse) {
  if (!kept_.empty()) {
    const InputEvent event = kept_.front();
    kept_.pop_front();
    return event;
  }
  return terminal_->ReadEvent(timeout_ms, want_mouse);
}

void KeptEventsBackend::WaitForEvent() {
  if (kept_.empty()) terminal_->WaitForEvent();
}

bool KeptEventsBackend::StopAsked() {
  bool stop = false;
  while (std::optional<InputEvent> event = terminal_->ReadEvent(0, false)) {
    const bool ends_wait =
        event->code == keys::kEsc || (event->code == keys::kPgDn && event->typed_control);
    if (!ends_wait) kept_.push_back(*event);
    stop = stop || ends_wait;
    // A cancel stays asked for (the terminal answers it again at every read): it is kept
    // once, for the next read's cancel path.
    if (event->code == keys::kCancelRequest || event->code == keys::kAltC) return true;
  }
  return stop;
}

void InstallWaitWatchOn(KeptEventsBackend* events) {
  g_wait = WaitState{};
  g_wait.events = events;
  InstallWaitWatch(Watch);
}

Activity::Activity(std::string what) : before_(std::exchange(g_wait.activity, std::move(what))) {
  g_wait.stopped = false;
}

Activity::~Activity() { g_wait.activity = std::move(before_); }

bool WaitStopped() { return g_wait.stopped; }

std::string WaitMessage(bool locked, const std::string& activity, int seconds, int width) {
  const std::string waited = seconds > 0 ? " (" + std::to_string(seconds) + " s)" : "";
  if (locked) {
    return " Waiting for another program's lock on the file" + waited +
           "  \xE2\x94\x82 Esc stops waiting";
  }
  // A long activity is cut with its own mark, in the place of the dots.
  const std::string tail = waited + "  \xE2\x94\x82 Esc stops";
  const int room = width - 1 - static_cast<int>(CharacterCount(tail));
  const std::string shown = CutWithMark(activity + "...", std::max(room, 8));
  return " " + shown + tail;
}

}  // namespace clientes::tabla

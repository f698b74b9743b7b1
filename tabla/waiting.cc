#include "tabla/waiting.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

#include "console/console.h"
#include "console/screen_text.h"
#include "core/process_state.h"
#include "tabla/field_display.h"
#include "tabla/screen_lines.h"

namespace clientes::tabla {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A wait shorter than this shows nothing and reads no key: most reads take less.
constexpr milliseconds kQuiet{300};

// What tabla keeps of its waits for the process (core/process_state.h).
struct WaitState {
  std::string activity;
  bool stopped = false;
  // The wait being watched: what it is about, what its message shows, when keys were last
  // looked at.
  milliseconds last_waited{0};
  std::optional<WaitReason> shown_reason;
  int shown_seconds = -1;
  Clock::time_point last_look;
};

WaitState& State() noexcept { return ProcessWide<WaitState>(); }

// Shows the message now, even in the middle of a stabilisation that holds the screen back.
void ShowWaitMessage(WaitReason reason, int seconds) {
  ShowLine(MaxRow(),
           WaitMessage(reason == WaitReason::kLocked, State().activity, seconds, MaxCol() + 1));
  if (ConsoleBackend* backend = CurrentBackend(); backend != nullptr && DispCount() > 0) {
    backend->Present(Screen());
  }
}

bool Watch(WaitReason reason, milliseconds waited) noexcept {
  WaitState& wait = State();
  if (waited < wait.last_waited) {  // another wait
    wait.shown_reason.reset();
    wait.shown_seconds = -1;
  }
  wait.last_waited = waited;
  if (waited < kQuiet || !ConsoleInstalled()) return true;
  try {
    const int seconds = static_cast<int>(waited.count() / 1000);
    if (wait.shown_reason != reason || wait.shown_seconds != seconds) {
      ShowWaitMessage(reason, seconds);
      wait.shown_reason = reason;
      wait.shown_seconds = seconds;
    }
    const Clock::time_point now = Clock::now();
    if (now - wait.last_look < kWaitWatchInterval) return true;
    wait.last_look = now;
    if (!StopKeyPressed()) return true;
    wait.stopped = true;
    return false;
  } catch (...) {
    // No memory for the message: the wait goes on without it.
    return true;
  }
}

}  // namespace

WaitWatch TablaWaitWatch() {
  State() = WaitState{};
  return Watch;
}

Activity::Activity(std::string what) : before_(std::exchange(State().activity, std::move(what))) {
  State().stopped = false;
}

Activity::~Activity() { State().activity = std::move(before_); }

bool WaitStopped() { return State().stopped; }

std::string WaitMessage(bool locked, const std::string& activity, int seconds, int width) {
  const std::string waited = seconds > 0 ? " (" + std::to_string(seconds) + " s)" : "";
  if (locked) {
    return " Waiting for another program's lock on the file" + waited +
           "  \xE2\x94\x82 Esc stops waiting";
  }
  // A long activity is cut with its own mark, in the place of the dots.
  const std::string tail = waited + "  \xE2\x94\x82 Esc stops";
  const int room = width - 1 - static_cast<int>(TextCells(tail));
  const std::string shown = FittedText(activity + "...", std::max(room, 8));
  return " " + shown + tail;
}

}  // namespace clientes::tabla

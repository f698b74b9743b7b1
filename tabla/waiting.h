// Waiting is the user's to end: a lock another program holds on the file, a long count, a
// long search, a long move on a view that sorts.
//
// tabla installs a wait watch (platform/ado/wait_watch.h), so the engines keep no time limit
// of their own. Once a wait has lasted a moment, the status line says what it waits for and
// how long it has waited, and the keys typed meanwhile are looked at: Esc or Ctrl+C ends the
// wait (the operation then fails as stopped, and the table is as it was); every other key,
// and a cancel, is kept, in order, for the program's next reads.
#ifndef CLIENTES_TABLA_WAITING_H_
#define CLIENTES_TABLA_WAITING_H_

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "console/console.h"

namespace clientes::tabla {

// The console backend tabla runs on, with the events a wait took in kept for the next reads.
class KeptEventsBackend final : public ConsoleBackend {
 public:
  explicit KeptEventsBackend(std::unique_ptr<ConsoleBackend> terminal)
      : terminal_(std::move(terminal)) {}

  int Rows() const noexcept override { return terminal_->Rows(); }
  int Cols() const noexcept override { return terminal_->Cols(); }
  void Present(const ScreenModel& screen) noexcept override { terminal_->Present(screen); }
  std::optional<InputEvent> ReadEvent(int timeout_ms, bool want_mouse) override;
  void Release() noexcept override { terminal_->Release(); }
  void WaitForEvent() override;
  bool ShowsColours() const noexcept override { return terminal_->ShowsColours(); }

  // Takes in every event that is waiting now, without waiting for one. True when one of
  // them asks to end a wait: Esc or a typed Ctrl+C, which are taken, or a cancel, which is
  // kept so that the next read takes the cancel path.
  bool StopAsked();
  // Puts an event back, to be read before every other.
  void PutBack(const InputEvent& event) { kept_.push_front(event); }

 private:
  std::unique_ptr<ConsoleBackend> terminal_;
  std::deque<InputEvent> kept_;
};

// Installs the wait watch, which reads the keys through `events` (tabla's backend) and draws
// on the installed console. Without a console, or with no events, waits are never ended.
void InstallWaitWatchOn(KeptEventsBackend* events);

// What tabla is doing while an Activity lives, for the message of a long wait ("Counting the
// records of Clientes"); the one before comes back after it. A new one forgets that a wait
// was stopped.
class Activity {
 public:
  explicit Activity(std::string what);
  ~Activity();
  Activity(const Activity&) = delete;
  Activity& operator=(const Activity&) = delete;

 private:
  std::string before_;
};

// Whether the user ended a wait since the latest Activity began.
bool WaitStopped();

// The message a wait shows on a line `width` characters wide: what it waits for, how long it
// has waited, how to end it.
std::string WaitMessage(bool locked, const std::string& activity, int seconds, int width);

}  // namespace clientes::tabla

#endif  // CLIENTES_TABLA_WAITING_H_

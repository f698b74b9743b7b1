// Waiting is the user's to end: a lock another program holds on the file, a long count, a
// long search, a long move on a view that sorts, a database server's slow answer.
//
// tabla installs a wait watch (platform/data/wait_watch.h), so the file engines keep no time
// limit of their own. Once a wait has lasted a moment, the status line says what it waits for
// and how long it has waited, and the keys typed meanwhile are looked at (console
// StopKeyPressed): Esc or Ctrl+C ends the wait (the operation then fails as stopped, and the
// table is as it was); every other key, and a cancel, is kept, in order, for the program's
// next reads.
#ifndef CLIENTES_TABLA_WAITING_H_
#define CLIENTES_TABLA_WAITING_H_

#include <string>

#include "platform/data/wait_watch.h"

namespace clientes::tabla {

// tabla's watch: it draws on the installed console and reads its keys; without a console it
// never ends a wait.
WaitWatch TablaWaitWatch();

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

// The message a wait shows on a line `width` cells wide: what it waits for, how long it has
// waited, how to end it.
std::string WaitMessage(bool locked, const std::string& activity, int seconds, int width);

}  // namespace clientes::tabla

#endif  // CLIENTES_TABLA_WAITING_H_

// Stopping a long operation from the keyboard. While tabla runs an operation the user may
// stop (a sort, a filter, a count by value, a count, a save), Esc or Ctrl+C stops it: the
// engine asks StopRequested now and then (platform/ado/register.h) and gives the operation
// up, leaving the records as they were. Every other key typed meanwhile waits its turn and is
// read after the operation, in order (TakeWaitingKey); so does a request to end the program,
// which the operation then stops for.
//
// The keyboard is read straight from the console's backend, never through Inkey, whose
// cancel path must not unwind through the engine that asked.
#ifndef CLIENTES_TABLA_STOP_WATCH_H_
#define CLIENTES_TABLA_STOP_WATCH_H_

#include <optional>

namespace clientes::tabla {

// What the data-access classes are registered with. Reads what the keyboard has without
// waiting; false while no operation may be stopped. Never throws and never draws.
bool StopRequested() noexcept;

// An operation the user may stop, for as long as this lives. With `any_key`, every key stops
// it (an operation tabla started on its own, a count while the user was idle), the key then
// waiting its turn.
class StoppableOperation {
 public:
  explicit StoppableOperation(bool any_key = false);
  ~StoppableOperation();
  StoppableOperation(const StoppableOperation&) = delete;
  StoppableOperation& operator=(const StoppableOperation&) = delete;

  // Whether the user stopped it.
  bool stopped() const;
};

// The next key typed while an operation ran, in the order typed.
std::optional<int> TakeWaitingKey();

// The next key: one that waited its turn, or else what Inkey(seconds, mask) gives (0 when
// a wait of `seconds` passed without a key); Alt+C or a request to end that waited takes the
// cancel path as Inkey would have.
int NextKey(double seconds, int mask);

}  // namespace clientes::tabla

#endif  // CLIENTES_TABLA_STOP_WATCH_H_

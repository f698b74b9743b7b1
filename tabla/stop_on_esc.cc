#include "tabla/stop_on_esc.h"

#include "console/console.h"
#include "errors/guarded.h"
#include "errors/launch.h"
#include "platform/data/stop_request.h"

namespace clientes::tabla {

bool RunStoppable(const std::function<void()>& send) {
  bool stop_asked = false;
  bool stopped = false;
  {
    StopRequestScope stop([&] { return stop_asked = stop_asked || StopKeyPressed(); });
    Guarded(
        [&] {
          send();
          return Value();
        },
        [&](const ErrorRef& error) {
          // The engine's failure after the user asked it to stop is that stop; any other goes
          // where every failure goes.
          if (!stop_asked) return LaunchErrorSubst(error);
          stopped = true;
          return Value();
        });
  }
  return !stopped;
}

}  // namespace clientes::tabla

// Sends to a record set that may take long on a database server (a search, a count), which
// Esc stops: while the send runs, the engine asks whether to stop (platform/ado/stop_request.h)
// and the answer is whether Esc was pressed meanwhile (console StopKeyPressed; Alt+C and a
// cancel request stop it too and then take the cancel path at the next key read).
#ifndef CLIENTES_TABLA_STOP_ON_ESC_H_
#define CLIENTES_TABLA_STOP_ON_ESC_H_

#include <functional>

namespace clientes::tabla {

// Runs `send`; answers false when Esc stopped it (the record set is then where it was). Any
// other failure of it goes to the error handler as every failure does.
bool RunStoppable(const std::function<void()>& send);

}  // namespace clientes::tabla

#endif  // CLIENTES_TABLA_STOP_ON_ESC_H_

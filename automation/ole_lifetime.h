// Start-up and shutdown of the automation layer.
//
// StartAutomation runs once at start-up, after the console and the default error handler
// and before the application's entry: OleInitialize on the program's thread (only S_OK sets
// the initialised flag), then the bridge state is set up (last result code 0) whatever
// OleInitialize answered. StopAutomation runs last, after every program value (and with it
// every TOleAuto) is gone: OleUninitialize when the flag is set. AutomationSession does both
// for a scope; declare it before any automation object so that it ends after them.
#ifndef CLIENTES_AUTOMATION_OLE_LIFETIME_H_
#define CLIENTES_AUTOMATION_OLE_LIFETIME_H_

namespace clientes {

void StartAutomation() noexcept;
void StopAutomation() noexcept;

class AutomationSession {
 public:
  AutomationSession() noexcept { StartAutomation(); }
  ~AutomationSession() { StopAutomation(); }
  AutomationSession(const AutomationSession&) = delete;
  AutomationSession& operator=(const AutomationSession&) = delete;
};

}  // namespace clientes

#endif  // CLIENTES_AUTOMATION_OLE_LIFETIME_H_

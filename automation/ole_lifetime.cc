#include "automation/ole_lifetime.h"

#include "automation/ole_state.h"
#include "platform/com/registry.h"

namespace clientes {

namespace {
bool g_initialised = false;
}  // namespace

void StartAutomation() noexcept {
  if (com::OleInitialize(nullptr) == com::S_OK) g_initialised = true;
  ResetOleState();
}

void StopAutomation() noexcept {
  ResetOleState();  // frees the strings of the last exception information
  if (g_initialised) com::OleUninitialize();
  g_initialised = false;
}

}  // namespace clientes

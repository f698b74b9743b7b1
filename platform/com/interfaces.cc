/*
 * Frees the strings of an EXCEPINFO and zeroes it, so clearing it again frees nothing twice.
 */
#include "platform/com/interfaces.h"

namespace clientes::com {

void ClearExcepInfo(EXCEPINFO* info) noexcept {
  if (info == nullptr) return;
  SysFreeString(info->bstrSource);
  SysFreeString(info->bstrDescription);
  SysFreeString(info->bstrHelpFile);
  *info = EXCEPINFO{};
}

}  // namespace clientes::com

// The program-wide error state, one for the whole process (core/process_state.h), which the
// launch protocols, the guarded regions and ErrorNew share.
#ifndef CLIENTES_ERRORS_ERROR_STATE_H_
#define CLIENTES_ERRORS_ERROR_STATE_H_

#include <cstdint>

#include "core/process_state.h"
#include "core/value.h"

namespace clientes {

struct ErrorState {
  Value handler;                  // the current handler (ErrorBlock)
  int depth = 0;                  // handler calls in progress
  int exit_code = 0;              // ErrorLevel
  int64_t last_os_code = 0;       // OsCode of the error launched last
  bool quit = false;              // the end request
  int guarded_regions = 0;        // guarded regions running
  bool error_new_active = false;  // an ErrorNew in progress
};

inline ErrorState& TheErrorState() noexcept { return ProcessWide<ErrorState>(); }

}  // namespace clientes

#endif  // CLIENTES_ERRORS_ERROR_STATE_H_

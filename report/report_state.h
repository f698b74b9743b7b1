// What the report keeps for the whole process (core/process_state.h), shared by the alert
// box, the default handler and the error log.
#ifndef CLIENTES_REPORT_REPORT_STATE_H_
#define CLIENTES_REPORT_REPORT_STATE_H_

#include <optional>

#include "core/process_state.h"

namespace clientes {

struct ReportState {
  std::optional<bool> no_alert;  // the no-alert switch, settled at the first Alert
  bool net_error = false;        // NetErr
  bool keep_log = true;          // KeepErrorLog
};

inline ReportState& TheReportState() noexcept { return ProcessWide<ReportState>(); }

}  // namespace clientes

#endif  // CLIENTES_REPORT_REPORT_STATE_H_

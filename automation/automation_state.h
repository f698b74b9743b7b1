// What the bridge keeps for the whole process (core/process_state.h): whether OLE was
// initialised, the last result code, the last exception information and trace.log.
// Making it fresh frees the exception's strings and closes the trace file.
#ifndef CLIENTES_AUTOMATION_AUTOMATION_STATE_H_
#define CLIENTES_AUTOMATION_AUTOMATION_STATE_H_

#include <unistd.h>

#include <cstdint>
#include <utility>

#include "core/process_state.h"
#include "platform/com/interfaces.h"

namespace clientes {

// The EXCEPINFO the latest Invoke filled, owning its strings.
class LastException {
 public:
  LastException() noexcept = default;
  LastException(LastException&& other) noexcept
      : info_(std::exchange(other.info_, com::EXCEPINFO{})) {}
  ~LastException() { com::ClearExcepInfo(&info_); }
  LastException& operator=(LastException&& fresh) noexcept {
    com::ClearExcepInfo(&info_);
    info_ = std::exchange(fresh.info_, com::EXCEPINFO{});
    return *this;
  }
  LastException(const LastException&) = delete;
  LastException& operator=(const LastException&) = delete;
  com::EXCEPINFO& info() noexcept { return info_; }

 private:
  com::EXCEPINFO info_{};
};

// trace.log once the run's first line made it; -1 before.
class TraceFile {
 public:
  TraceFile() noexcept = default;
  TraceFile(TraceFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  ~TraceFile() { Close(); }
  TraceFile& operator=(TraceFile&& fresh) noexcept {
    Close();
    fd_ = std::exchange(fresh.fd_, -1);
    return *this;
  }
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;
  int& fd() noexcept { return fd_; }

 private:
  void Close() noexcept {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
};

struct AutomationState {
  bool initialised = false;  // OleInitialize answered S_OK
  int32_t last_code = 0;
  LastException exception;
  TraceFile trace_file;
};

// Never destroyed: an automation object released late (at exit) still sets the last result
// code.
inline AutomationState& TheAutomationState() noexcept {
  return LastingProcessWide<AutomationState>();
}

}  // namespace clientes

#endif  // CLIENTES_AUTOMATION_AUTOMATION_STATE_H_

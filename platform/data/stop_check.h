// How a long operation of an engine (an order or a grouping it computes, a search, a count)
// asks whether the user wants it stopped: the program's wait watch (wait_watch.h), asked at
// most every kPollInterval however often an engine looks (from SQLite's progress handler,
// say), on the program's thread only. An operation the user stopped is given up with
// DataStopped; what it was reading stays as it was.
#ifndef CLIENTES_PLATFORM_DATA_STOP_CHECK_H_
#define CLIENTES_PLATFORM_DATA_STOP_CHECK_H_

#include <chrono>
#include <string>

#include "platform/data/data_error.h"
#include "platform/data/wait_watch.h"

namespace clientes {

class StopCheck {
 public:
  // Whether the installed wait watch says to stop, asked at most once every kPollInterval
  // (false in between, and always false with no watch installed). A look after a pause of
  // more than kNewWait begins another wait.
  bool Requested();

  static constexpr std::chrono::milliseconds kPollInterval = kWaitWatchInterval;
  static constexpr std::chrono::milliseconds kNewWait{1000};

 private:
  std::chrono::steady_clock::time_point started_{};
  std::chrono::steady_clock::time_point last_look_{};
  std::chrono::steady_clock::time_point next_{};
};

// An operation given up because the user asked to stop it.
class DataStopped : public DataError {
 public:
  DataStopped() : DataError("Stopped at your request.") {}
  explicit DataStopped(const std::string& description) : DataError(description) {}
};

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_DATA_STOP_CHECK_H_

// How a long operation of an engine (an order or a grouping it computes, a search, a count)
// learns that the user wants it stopped.
//
// The program gives a function that answers whether the user has asked it to stop (the
// browser: Esc or Ctrl+C pressed while it lets the operation be stopped). An engine asks its
// StopCheck now and then while an operation runs, on the program's thread only, and gives up
// the operation by throwing DataStopped; what it was reading stays as it was. A StopCheck
// made without a function never stops anything.
#ifndef CLIENTES_PLATFORM_DATA_STOP_CHECK_H_
#define CLIENTES_PLATFORM_DATA_STOP_CHECK_H_

#include <chrono>
#include <functional>
#include <utility>

#include "platform/data/data_error.h"

namespace clientes {

class StopCheck {
 public:
  StopCheck() = default;
  explicit StopCheck(std::function<bool()> asked) : asked_(std::move(asked)) {}

  // The function's answer, asked at most once every kPollInterval (false in between), so an
  // engine may ask as often as it likes.
  bool Requested();

  static constexpr std::chrono::milliseconds kPollInterval{40};

 private:
  std::function<bool()> asked_;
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

// Whether the user wants a long wait on a database stopped (a search or a count on a server,
// where the answer may take long to come).
//
// The program installs the question for as long as it does something the user may stop
// (StopRequestScope); an engine that waits for a server asks it a few times a second while
// it waits, stops the work on the server when it answers true, and fails with DataError. With
// no question installed nothing is ever stopped. One thread: the question is asked on the
// program's own.
#ifndef CLIENTES_PLATFORM_DATA_STOP_REQUEST_H_
#define CLIENTES_PLATFORM_DATA_STOP_REQUEST_H_

#include <functional>

namespace clientes {

// Installs `asks_stop` for its lifetime, the question it replaces back afterwards.
class StopRequestScope {
 public:
  explicit StopRequestScope(std::function<bool()> asks_stop);
  ~StopRequestScope();
  StopRequestScope(const StopRequestScope&) = delete;
  StopRequestScope& operator=(const StopRequestScope&) = delete;

 private:
  std::function<bool()> replaced_;
};

// The installed question's answer; false when none is installed.
bool StopRequested();

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_DATA_STOP_REQUEST_H_

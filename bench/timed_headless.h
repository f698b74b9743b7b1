// The headless console of the headless benchmarks: it notes the moment of every key poll,
// so the time from one poll to the next is one turn of the program's key loop.
#ifndef CLIENTES_BENCH_TIMED_HEADLESS_H_
#define CLIENTES_BENCH_TIMED_HEADLESS_H_

#include <chrono>
#include <optional>
#include <vector>

#include "console/console.h"

namespace clientes {

using BenchClock = std::chrono::steady_clock;

// 'polls' must outlive the console.
class TimedHeadless final : public HeadlessBackend {
 public:
  explicit TimedHeadless(std::vector<BenchClock::time_point>* polls) : polls_(polls) {}
  std::optional<InputEvent> ReadEvent(int timeout_ms, bool want_mouse) override {
    polls_->push_back(BenchClock::now());
    return HeadlessBackend::ReadEvent(timeout_ms, want_mouse);
  }

 private:
  std::vector<BenchClock::time_point>* polls_;
};

}  // namespace clientes

#endif  // CLIENTES_BENCH_TIMED_HEADLESS_H_

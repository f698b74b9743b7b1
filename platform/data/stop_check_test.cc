#include "platform/data/stop_check.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/data/wait_watch.h"

namespace clientes {
namespace {

using std::chrono::milliseconds;

TEST(StopCheck, AsksTheInstalledWaitWatchAtMostOnceAnInterval) {
  StopCheck unwatched;
  EXPECT_FALSE(unwatched.Requested());  // no watch: nothing is ever stopped

  bool stop = false;
  std::vector<milliseconds> asked;
  const WaitWatchScope watch([&](WaitReason reason, milliseconds waited) {
    EXPECT_EQ(reason, WaitReason::kWorking);
    asked.push_back(waited);
    return !stop;
  });
  StopCheck check;
  EXPECT_FALSE(check.Requested());
  stop = true;
  // Looked at again at once: the watch is not asked until the interval has passed.
  EXPECT_FALSE(check.Requested());
  EXPECT_EQ(asked.size(), 1u);
  std::this_thread::sleep_for(StopCheck::kPollInterval);
  EXPECT_TRUE(check.Requested());
  ASSERT_EQ(asked.size(), 2u);
  // One wait: the time waited grows from its start.
  EXPECT_GE(asked[1], asked[0] + StopCheck::kPollInterval);
}

}  // namespace
}  // namespace clientes

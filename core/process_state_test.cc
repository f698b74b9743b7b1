/*
 * Checks that a reset gives process-wide structs their start values again and releases what they
 * held, last made first. Each holder adds its name to one shared list as it is destroyed, so that
 * list shows the order.
 */
#include "core/process_state.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace clientes {
namespace {

std::vector<std::string>& Released() {
  static std::vector<std::string> released;
  return released;
}

// Notes its name when what it holds is given up.
struct Holding {
  explicit Holding(std::string name) : name(std::move(name)) {}
  ~Holding() { Released().push_back(name); }
  std::string name;
};

struct First {
  int count = 0;
  std::unique_ptr<Holding> held;
};
struct Second {
  std::string text = "start";
  std::unique_ptr<Holding> held;
};
struct Lasting {
  std::unique_ptr<Holding> held;
};

TEST(ProcessState, ResetMakesEachStructFreshTheOneMadeLastFirst) {
  // First use enlists a struct, so the order of these lines fixes the order expected after the
  // reset.
  ProcessWide<First>().count = 3;
  ProcessWide<First>().held = std::make_unique<Holding>("first");
  ProcessWide<Second>().text = "changed";
  ProcessWide<Second>().held = std::make_unique<Holding>("second");
  LastingProcessWide<Lasting>().held = std::make_unique<Holding>("lasting");
  // A repeated run in the same process would still find the names of the run before.
  Released().clear();

  ResetProcessState();
  EXPECT_EQ(ProcessWide<First>().count, 0);
  EXPECT_EQ(ProcessWide<First>().held, nullptr);
  EXPECT_EQ(ProcessWide<Second>().text, "start");
  EXPECT_EQ(LastingProcessWide<Lasting>().held, nullptr);
  EXPECT_EQ(Released(), (std::vector<std::string>{"lasting", "second", "first"}));
  EXPECT_EQ(&ProcessWide<First>(), &ProcessWide<First>());  // one struct for the process
}

}  // namespace
}  // namespace clientes

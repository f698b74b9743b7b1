// Test support for tests that go through the automation bridge: OLE initialised, the
// data-access classes registered, and an error handler that records what each raised error
// would tell the user and answers nil as the substitute, so the test goes on.
#ifndef CLIENTES_TESTING_BRIDGE_BRIDGE_FOR_TEST_H_
#define CLIENTES_TESTING_BRIDGE_BRIDGE_FOR_TEST_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace clientes::testing {

// What the user's report says of one error.
struct Reported {
  std::string subsystem;
  std::string operation;
  std::string description;
  int64_t gen_code = 0;
  int64_t sub_code = 0;
};

class BridgeTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The errors raised since SetUp or the last Clear, in order.
  static const std::vector<Reported>& Raised();
  static void ClearRaised();
};

}  // namespace clientes::testing

#endif  // CLIENTES_TESTING_BRIDGE_BRIDGE_FOR_TEST_H_

// Helpers the error subsystem's tests share: a fresh error state with a handler of the
// test's choice, and a way to run code that ends the process inside a death test.
#ifndef CLIENTES_ERRORS_ERROR_TEST_SUPPORT_H_
#define CLIENTES_ERRORS_ERROR_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <utility>

#include "core/raise.h"
#include "errors/launch.h"

namespace clientes {

// Each test starts from the start-up state with the launcher installed and no handler.
class ErrorStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetErrorState();
    InstallErrorSystem();
  }
  void TearDown() override {
    ResetErrorState();
    InstallErrorLauncher({nullptr, nullptr});
  }
  // Installs a handler that records the error object it gets and answers what 'answer' gives.
  void SetHandler(std::function<Value(const ErrorRef&)> answer) {
    ErrorBlock(MakeBlock("ERRORSYS", [this, answer](std::span<Value> args) {
      seen_ = AsError(args[0]);
      ++calls_;
      return answer(seen_);
    }));
  }
  ErrorRef seen_;
  int calls_ = 0;
};

// A BASE run-time error with a generic code and an operation.
inline RuntimeError Raised(int gen_code, std::string operation = "") {
  RuntimeError e;
  e.gen_code = gen_code;
  e.operation = std::move(operation);
  return e;
}

// Runs 'fn' as a death test's statement: standard input is detached first, so the
// unrecoverable-error box never waits for a key.
inline void Detached(const std::function<void()>& fn) {
  if (!std::freopen("/dev/null", "r", stdin)) return;
  fn();
}

}  // namespace clientes

#endif  // CLIENTES_ERRORS_ERROR_TEST_SUPPORT_H_

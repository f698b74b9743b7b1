// Helpers the error subsystem's tests share: a fresh working directory, a fresh error state
// with a handler of the test's choice, and a way to run code that ends the process inside a
// death test.
#ifndef CLIENTES_TESTING_ERRORS_ERROR_STATE_FOR_TEST_H_
#define CLIENTES_TESTING_ERRORS_ERROR_STATE_FOR_TEST_H_

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <system_error>
#include <utility>

#include "core/process_state.h"
#include "core/raise.h"
#include "errors/launch.h"

namespace clientes {

// Moves the process into a new temporary directory for its lifetime, then removes it. The
// error log lands in the working directory, and ctest runs tests in parallel processes that
// share one: each test that may write a log keeps to a directory of its own.
class ScratchWorkingDirectory {
 public:
  ScratchWorkingDirectory() : home_(std::filesystem::current_path()) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "clientes_errors_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
      throw std::filesystem::filesystem_error("mkdtemp",
                                              std::error_code(errno, std::generic_category()));
    dir_ = pattern;
    std::filesystem::current_path(dir_);
  }
  ~ScratchWorkingDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(home_, ignored);
    std::filesystem::remove_all(dir_, ignored);
  }
  const std::filesystem::path& path() const noexcept { return dir_; }
  ScratchWorkingDirectory(const ScratchWorkingDirectory&) = delete;
  ScratchWorkingDirectory& operator=(const ScratchWorkingDirectory&) = delete;

 private:
  std::filesystem::path home_, dir_;
};

// Each test starts from the process's start-up state (core/process_state.h) with the
// launcher installed and no handler, in a working directory of its own, and leaves the
// process as it found it.
class ErrorStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    InstallErrorSystem();
  }
  void TearDown() override { ResetProcessState(); }
  // Installs a handler that records the error object it gets and answers what 'answer' gives.
  void SetHandler(const std::function<Value(const ErrorRef&)>& answer) {
    ErrorBlock(MakeBlock("ERRORSYS", [this, answer](std::span<Value> args) {
      seen_ = AsError(args[0]);
      ++calls_;
      return answer(seen_);
    }));
  }
  ErrorRef seen_;
  int calls_ = 0;

 private:
  ScratchWorkingDirectory scratch_;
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

#endif  // CLIENTES_TESTING_ERRORS_ERROR_STATE_FOR_TEST_H_

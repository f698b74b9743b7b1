// Test support for the report's tests: a headless 25 by 80 console whose backend keeps a
// copy of the screen model each time input is read, so a test can see what an alert box
// looked like while it waited.
#ifndef CLIENTES_ERRORS_REPORT_TEST_SUPPORT_H_
#define CLIENTES_ERRORS_REPORT_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/console.h"

namespace clientes {

class RecordingBackend : public HeadlessBackend {
 public:
  RecordingBackend() : HeadlessBackend(25, 80) {}
  std::optional<InputEvent> ReadEvent(int timeout_ms, bool want_mouse) override {
    waits.push_back(shown());
    return HeadlessBackend::ReadEvent(timeout_ms, want_mouse);
  }
  // What was on the terminal at each read of input.
  std::vector<ScreenModel> waits;
};

class ConsoleFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    auto owned = std::make_unique<RecordingBackend>();
    backend = owned.get();
    InstallConsole(std::move(owned));
  }
  void TearDown() override { ReleaseConsole(); }

  void PushKeys(std::initializer_list<int> codes) {
    for (int code : codes) backend->PushKey(code);
  }
  static std::string RowText(const ScreenModel& s, int row, int col, int length) {
    std::string text;
    for (int c = col; c < col + length; ++c) text.push_back(static_cast<char>(s.At(row, c).ch));
    return text;
  }

  RecordingBackend* backend = nullptr;  // owned by the console
};

}  // namespace clientes

#endif  // CLIENTES_ERRORS_REPORT_TEST_SUPPORT_H_

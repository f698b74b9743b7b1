// Test support for the report's tests: a headless 25 by 80 console whose backend keeps a
// copy of the screen model each time input is read, so a test can see what an alert box
// looked like while it waited; and a fixture with the default handler installed that runs
// in a fresh working directory of its own, where the error log lands.
#ifndef CLIENTES_REPORT_REPORT_FOR_TEST_H_
#define CLIENTES_REPORT_REPORT_FOR_TEST_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "core/process_state.h"
#include "core/raise.h"
#include "errors/launch.h"
#include "report/alert.h"
#include "report/default_handler.h"
#include "testing/errors/error_state_for_test.h"

namespace clientes {

class RecordingBackend : public HeadlessBackend {
 public:
  explicit RecordingBackend(int rows = 25, int cols = 80) : HeadlessBackend(rows, cols) {}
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
    return s.Text(row, col, length);
  }

  RecordingBackend* backend = nullptr;  // owned by the console
};

// Launches 'error' as a substitutable error is launched; true when the launch ended the
// program.
inline bool EndsProgram(const ErrorRef& error) {
  try {
    LaunchErrorSubst(error);
  } catch (const ProgramEnd&) {
    return true;
  }
  return false;
}

// The process's start-up state (core/process_state.h), then the console, the error system
// with the default handler and the alert box switched on; afterwards the start-up state
// again.
class ReportFixture : public ConsoleFixture {
 protected:
  void SetUp() override {
    ResetProcessState();
    ConsoleFixture::SetUp();
    InstallErrorSystem();
    ErrorSys();
    __NoNoAlert();
    scratch_ = std::make_unique<ScratchWorkingDirectory>();
  }
  void TearDown() override {
    scratch_.reset();
    ResetProcessState();
  }

  // Back to the start of a report, for tests that run several: the start-up error state with
  // the default handler, a blank screen with the cursor home, no input read, no log.
  void StartAgain() {
    ResetErrorState();
    ErrorSys();
    NetErr(Value::Logical(false));
    Scroll();
    SetPos(0, 0);
    backend->waits.clear();
    std::filesystem::remove_all("error.log");
  }

  // The bytes of the file, or "" when there is none.
  static std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  // The rows of the screen model, trailing blanks removed, up to the last row with text.
  static std::vector<std::string> ScreenLines() {
    std::vector<std::string> lines;
    for (int r = 0; r <= MaxRow(); ++r) {
      const std::string text = Screen().Text(r, 0, MaxCol() + 1);
      lines.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
  }

  std::unique_ptr<ScratchWorkingDirectory> scratch_;
};

}  // namespace clientes

#endif  // CLIENTES_REPORT_REPORT_FOR_TEST_H_

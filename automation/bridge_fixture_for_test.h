// What the bridge's tests share: a fixture with the error system, a recording handler, OLE
// initialised, the scripted class registered and the current directory in a fresh folder
// (so trace.log lands there); and at the end of each test a check that every scripted
// object was released.
#ifndef CLIENTES_AUTOMATION_BRIDGE_FIXTURE_FOR_TEST_H_
#define CLIENTES_AUTOMATION_BRIDGE_FIXTURE_FOR_TEST_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "automation/ole_bridge.h"
#include "automation/scripted_dispatch_for_test.h"
#include "automation/tole_auto.h"
#include "automation/trace_log.h"
#include "platform/com/registry.h"
#include "testing/com/tracked_object_for_test.h"
#include "testing/errors/error_state_for_test.h"

namespace clientes {

class BridgeTest : public ErrorStateTest {
 protected:
  void SetUp() override {
    ErrorStateTest::SetUp();
    SetHandler([this](const ErrorRef&) { return substitute_; });
    old_directory_ = std::filesystem::current_path();
    directory_ = std::filesystem::temp_directory_path() /
                 ("clientes-automation-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(directory_);
    std::filesystem::create_directories(directory_);
    std::filesystem::current_path(directory_);
    StartAutomation();
    RegisterScriptedClass();
  }
  void TearDown() override {
    seen_.reset();  // its Args may hold automation objects
    StopAutomation();
    com::UnregisterClass(kScriptedClsid);
    EXPECT_EQ(ScriptedDispatch::Live(), 0) << "a scripted object was not released";
    std::filesystem::current_path(old_directory_);
    std::filesystem::remove_all(directory_);
    ErrorStateTest::TearDown();
  }

  // A new scripted object and the TOleAuto made for it through its ProgID.
  com::ComPtr<ScriptedDispatch> Scripted() { return com::MakeCom<ScriptedDispatch>(); }
  Value Create(const com::ComPtr<ScriptedDispatch>& object) {
    ServeNextCreation(object.Copy());
    return CreateObject(Value::String(kScriptedProgId));
  }

  // The lines of trace.log; none when it was not written.
  std::vector<std::string> TraceLines() const {
    std::vector<std::string> lines;
    std::ifstream in(directory_ / kTraceLogName);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // The value the handler answers every error with.
  Value substitute_;

 private:
  std::filesystem::path old_directory_;
  std::filesystem::path directory_;
};

}  // namespace clientes

#endif  // CLIENTES_AUTOMATION_BRIDGE_FIXTURE_FOR_TEST_H_

// The process around MAIN on a headless console: what becomes of a C++ exception that
// escapes the key loop.
#include "app/program.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "console/console.h"
#include "core/program_arguments.h"
#include "report/switches.h"
#include "testing/files/files_for_test.h"

namespace clientes {
namespace {

// A console whose first key poll fails with a C++ exception; later polls find no key.
class FailingKeyboard final : public HeadlessBackend {
 public:
  std::optional<InputEvent> ReadEvent(int timeout_ms, bool want_mouse) override {
    if (!failed_) {
      failed_ = true;
      throw std::runtime_error("the keyboard went away");
    }
    return HeadlessBackend::ReadEvent(timeout_ms, want_mouse);
  }

 private:
  bool failed_ = false;
};

TEST(Program, AnExceptionOutOfTheKeyLoopIsReportedAndEndsWithOne) {
  testing::ScratchDir dir;
  testing::RunSql(dir / "taller.mdb",
                  "CREATE TABLE Clientes (a INTEGER, b TEXT, c TEXT, d TEXT, e TEXT, f TEXT);"
                  "INSERT INTO Clientes VALUES (1, 'b', 'c', 'd', 'e', 'f');");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  const char* argv[] = {"program_test", "//NOALERT", nullptr};
  SetProgramArguments(2, argv);

  EXPECT_EQ(RunProgramOn(std::make_unique<FailingKeyboard>()), 1);
  const std::string log = testing::ReadFileBytes(dir / "error.log");
  EXPECT_NE(log.find("Description .......: the keyboard went away"), std::string::npos) << log;
  EXPECT_NE(log.find("Error at ...: MAIN("), std::string::npos) << log;
  std::filesystem::current_path(before);
}

}  // namespace
}  // namespace clientes

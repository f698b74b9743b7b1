#include "platform/ado/reader_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/ado/data_error.h"

namespace clientes {
namespace {

void Write(int fd, const std::string& bytes) { (void)!write(fd, bytes.data(), bytes.size()); }

// What a run delivers: the frames' kinds, or the failure's text.
std::string Delivered(const std::function<void(int)>& work) {
  std::string kinds;
  try {
    RunInReaderProcess("/data/x.mdb", work,
                       [&](const Frame& frame) { kinds += static_cast<char>(frame.kind); });
  } catch (const DataError& error) {
    return std::string("error: ") + error.what();
  }
  return kinds;
}

TEST(ReaderProcess, DeliversFramesAndStopsAtTheEnd) {
  EXPECT_EQ(Delivered([](int fd) {
              // What the reader prints goes nowhere.
              std::fputs("noise on standard output\n", stdout);
              std::fputs("noise on standard error\n", stderr);
              Write(fd, TablesFrame({"a", "b"}) + RowFrame({}) + EndFrame() + RowFrame({}));
            }),
            "TR");
  EXPECT_EQ(DecodeTables(TablesFrame({"a", "Año"}).substr(5)),
            (std::vector<std::string>{"a", "Año"}));
}

TEST(ReaderProcess, ReaderFailuresBecomeClearErrors) {
  struct Case {
    std::function<void(int)> work;
    const char* text;
  };
  const Case cases[] = {
      {[](int fd) { Write(fd, ErrorFrame("The table is damaged.")); }, "error: The table is damaged."},
      {[](int fd) {
         Write(fd, TablesFrame({"a"}));
         raise(SIGSEGV);
       },
       "error: The Access file \"/data/x.mdb\" is damaged: its reader stopped before the end."},
      {[](int) { _exit(3); }, "its reader stopped before the end"},
      {[](int) { throw std::runtime_error("lost"); }, "its reader stopped before the end"},
      {[](int fd) { Write(fd, "garbage that is no frame"); }, "could not be understood"},
  };
  for (const Case& c : cases) {
    const std::string result = Delivered(c.work);
    EXPECT_NE(result.find(c.text), std::string::npos) << result;
  }
}

TEST(ReaderProcess, ProgramsRefusalOfAFrameEndsTheRun) {
  EXPECT_THROW(RunInReaderProcess(
                   "/data/x.mdb",
                   [](int fd) {
                     for (;;) Write(fd, RowFrame({}));
                   },
                   [](const Frame&) { throw DataError("enough"); }),
               DataError);
}

}  // namespace
}  // namespace clientes

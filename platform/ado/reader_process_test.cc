/*
 * Runs small reader functions through RunInReaderProcess and checks what comes back: the frames
 * they write, or the DataError raised instead when a reader crashes, stops early, throws, runs out
 * of memory or writes bytes that are no frame. Delivered turns either outcome into one string,
 * which the tests compare or search. The last test goes the other way: there the frame callback
 * fails while the reader is still writing.
 */
#include "platform/ado/reader_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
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
    // Kinds gathered before the failure are dropped, so a reader that wrote a frame and then
    // crashed yields the error text alone.
    return std::string("error: ") + error.what();
  }
  return kinds;
}

TEST(ReaderProcess, DeliversFramesAndStopsAtTheEnd) {
  EXPECT_EQ(Delivered([](int fd) {
              // What the reader prints goes nowhere.
              std::fputs("noise on standard output\n", stdout);
              std::fputs("noise on standard error\n", stderr);
              // The row after the end frame must not arrive, and the end frame itself is not
              // delivered, hence "TR".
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
      {[](int fd) { Write(fd, ErrorFrame("The table is damaged.")); },
       "error: The table is damaged."},
      {[](int fd) {
         Write(fd, TablesFrame({"a"}));
         raise(SIGSEGV);
       },
       "error: The Access file \"/data/x.mdb\" is damaged: its reader crashed on it (signal 11, "
       "Segmentation fault)."},
      {[](int) { _exit(2); }, "is damaged: its reader stopped before the end."},
      {[](int) { throw std::runtime_error("lost"); }, "its reader stopped before the end"},
      // A reader that grows without end meets its memory limit.
      {[](int) {
         std::vector<void*> held;
         for (;;) {
           void* block = std::malloc(1 << 20);
           if (block == nullptr) throw std::bad_alloc();
           // Writing to the block makes its pages count as used memory, not just as reserved
           // addresses.
           std::memset(block, 1, 1 << 20);
           held.push_back(block);
         }
       },
       "error: The Access file \"/data/x.mdb\" is damaged: reading it needed more than the 256 MB "
       "of memory its reader may use."},
      {[](int fd) { Write(fd, "garbage that is no frame"); }, "could not be understood"},
  };
  for (const Case& c : cases) {
    const std::string result = Delivered(c.work);
    // The expected text may be just a part of the message, so it is searched for.
    EXPECT_NE(result.find(c.text), std::string::npos) << result;
  }
}

TEST(ReaderProcess, ProgramsRefusalOfAFrameEndsTheRun) {
  EXPECT_THROW(RunInReaderProcess(
                   "/data/x.mdb",
                   [](int fd) {
                     // Writes without end, so the test finishes only if the refusal ends the run.
                     for (;;) Write(fd, RowFrame({}));
                   },
                   [](const Frame&) { throw DataError("enough"); }),
               DataError);
}

}  // namespace
}  // namespace clientes

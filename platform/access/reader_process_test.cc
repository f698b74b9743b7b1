#include "platform/access/reader_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/data/data_error.h"
#include "platform/data/wait_watch.h"
#include "testing/files/files_for_test.h"

namespace clientes {
namespace {

using std::chrono::milliseconds;

void Write(int fd, const std::string& bytes) { (void)!write(fd, bytes.data(), bytes.size()); }

// A reader that answers each request by calling `answer` with the request's kind.
std::function<void(int, int)> Answering(const std::function<void(FrameKind, int)>& answer) {
  return [answer](int requests, int answers) {
    FrameSplitter splitter;
    char buffer[256];
    for (ssize_t n; (n = read(requests, buffer, sizeof buffer)) > 0;) {
      splitter.Append(std::string_view(buffer, static_cast<size_t>(n)));
      while (std::optional<Frame> request = splitter.Next(1024)) answer(request->kind, answers);
    }
  };
}

// A reader that grows without end meets its memory limit (malloc, which fails there as it
// does under the sanitizers).
[[noreturn]] void GrowWithoutEnd() {
  std::vector<void*> held;
  for (;;) {
    void* block = std::malloc(1 << 20);
    if (block == nullptr) throw std::bad_alloc();
    std::memset(block, 1, 1 << 20);
    held.push_back(block);
  }
}

// What one request delivers: the answer's frame kinds, or the failure's text.
std::string Delivered(ReaderProcess& reader) {
  std::string kinds;
  try {
    reader.Ask(AskTablesFrame(),
               [&](const Frame& frame) { kinds += static_cast<char>(frame.kind); });
  } catch (const DataError& error) {
    return std::string("error: ") + error.what();
  }
  return kinds;
}

std::string Delivered(const std::function<void(FrameKind, int)>& answer, ReaderLimits limits = {}) {
  ReaderProcess reader("/data/x.mdb", limits, Answering(answer));
  return Delivered(reader);
}

// The state letter of a process ('S' sleeping, 'Z' a zombie, ...), or 0 when it is gone.
char ProcessState(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = stat.rfind(") ");
  return close == std::string::npos ? '\0' : stat[close + 2];
}

bool Gone(pid_t pid) {
  for (int i = 0; i < 500; ++i) {
    const char state = ProcessState(pid);
    if (state == 0 || state == 'Z' || state == 'X') return true;
    std::this_thread::sleep_for(milliseconds(10));
  }
  return false;
}

TEST(ReaderProcess, AnswersEveryRequestAndLeavesNoiseBehind) {
  int asked = 0;
  ReaderProcess reader("/data/x.mdb", {}, Answering([&asked](FrameKind kind, int fd) {
                         // What the reader prints goes nowhere.
                         std::fputs("noise on standard output\n", stdout);
                         std::fputs("noise on standard error\n", stderr);
                         ++asked;  // the child's own count
                         Write(fd, kind == FrameKind::kAskCount
                                       ? CountFrame(asked) + EndFrame()
                                       : TablesFrame({"a"}) + RowFrame({}) + EndFrame());
                       }));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Delivered(reader), "TR");
  int64_t count = 0;
  reader.Ask(AskCountFrame(0), [&](const Frame& frame) { count = DecodeCount(frame.payload); });
  EXPECT_EQ(count, 4) << "one process answered all four";
  EXPECT_EQ(DecodeTables(TablesFrame({"a", "Año"}).substr(5)),
            (std::vector<std::string>{"a", "Año"}));
}

TEST(ReaderProcess, AnErrorFrameEndsOneAnswerAndTheReaderGoesOn) {
  bool first = true;
  ReaderProcess reader(
      "/data/x.mdb", {}, Answering([&first](FrameKind, int fd) {
        Write(fd, first ? ErrorFrame("The table is damaged.") : TablesFrame({}) + EndFrame());
        first = false;
      }));
  EXPECT_EQ(Delivered(reader), "error: The table is damaged.");
  EXPECT_EQ(Delivered(reader), "T");
}

TEST(ReaderProcess, ReaderFailuresBecomeClearErrors) {
  struct Case {
    std::function<void(FrameKind, int)> answer;
    const char* text;
  };
  const Case cases[] = {
      {[](FrameKind, int fd) {
         Write(fd, TablesFrame({"a"}));
         raise(SIGSEGV);
       },
       "error: The Access file \"/data/x.mdb\" is damaged: its reader crashed on it (signal 11, "
       "Segmentation fault)."},
      {[](FrameKind, int) { _exit(2); }, "is damaged: its reader stopped before the end."},
      {[](FrameKind, int) { throw std::runtime_error("lost"); },
       "its reader stopped before the end"},
      {[](FrameKind, int) { GrowWithoutEnd(); },
       "error: The Access file \"/data/x.mdb\" is damaged: reading it needed more than the 256 MB "
       "of memory its reader may use."},
      {[](FrameKind, int fd) { Write(fd, "garbage that is no frame"); }, "could not be understood"},
      // An answer must end where its end frame is.
      {[](FrameKind, int fd) { Write(fd, TablesFrame({}) + EndFrame() + RowFrame({})); },
       "could not be understood"},
  };
  for (const Case& c : cases) {
    const std::string result = Delivered(c.answer);
    EXPECT_NE(result.find(c.text), std::string::npos) << result;
  }
}

// The limits are the caller's: a reader that is too slow, sends too much or grows too much
// for them ends at once, and so does every later request.
TEST(ReaderProcess, EachAnswerHasItsLimits) {
  const ReaderLimits small{.time = milliseconds(300), .bytes = 4096, .memory_growth = 16 << 20};
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Delivered([](FrameKind, int) { pause(); }, small),
            "error: Reading the Access file \"/data/x.mdb\" took longer than 0.3 seconds; the file "
            "is damaged or too large.");
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(1500));
  EXPECT_EQ(
      Delivered([](FrameKind, int fd) { Write(fd, TablesFrame({std::string(5000, 'x')})); }, small),
      "error: The Access file \"/data/x.mdb\" holds more data than this program can hold.");
  EXPECT_NE(Delivered([](FrameKind, int) { GrowWithoutEnd(); }, small)
                .find("needed more than the 16 MB of memory"),
            std::string::npos);

  ReaderProcess reader("/data/x.mdb", small, Answering([](FrameKind, int) { pause(); }));
  const std::string late = Delivered(reader);
  EXPECT_NE(late.find("took longer"), std::string::npos);
  EXPECT_EQ(reader.child(), -1) << "the late reader was ended";
  EXPECT_EQ(Delivered(reader), late);
}

// With a wait watch, an answer is waited for past the time limit for as long as the watch
// says to go on; when it says to stop, the reader is ended as stopped, not as damaged.
TEST(ReaderProcess, AWaitWatchTakesThePlaceOfTheTimeLimit) {
  const ReaderLimits small{.time = milliseconds(100)};
  const auto slow = [](FrameKind, int fd) {
    usleep(400'000);
    Write(fd, TablesFrame({}) + EndFrame());
  };
  int asked = 0;
  {
    const WaitWatchScope watch([&](WaitReason reason, milliseconds) {
      EXPECT_EQ(reason, WaitReason::kWorking);
      ++asked;
      return true;
    });
    EXPECT_EQ(Delivered(slow, small), "T") << "slow, not damaged";
  }
  EXPECT_GE(asked, 4) << "asked about every " << kWaitWatchInterval.count() << " ms";

  const WaitWatchScope watch(
      [](WaitReason, milliseconds waited) { return waited < milliseconds(150); });
  ReaderProcess reader("/data/x.mdb", small, Answering(slow));
  EXPECT_EQ(Delivered(reader), "error: Reading the Access file \"/data/x.mdb\" was stopped.");
  EXPECT_EQ(reader.ending(), ReaderProcess::Ending::kStopped);
  EXPECT_EQ(reader.child(), -1);
}

// A long answer that keeps reporting new pages of the file is waited for past the time limit;
// one whose reports stand still, turn back or name a page the file does not have is not.
TEST(ReaderProcess, ProgressOverNewPagesExtendsTheWait) {
  testing::ScratchDir dir;
  const std::filesystem::path file = dir / "x.mdb";
  testing::WriteFileBytes(file, std::string(100 * 2048, '\0'));  // 100 pages at the least
  const ReaderLimits small{.time = milliseconds(300)};
  const auto reporting = [](const std::vector<uint32_t>& pages) {
    return [pages](FrameKind, int fd) {
      for (uint32_t page : pages) {
        std::this_thread::sleep_for(milliseconds(150));
        Write(fd, ProgressFrame(page));
      }
      std::this_thread::sleep_for(milliseconds(150));
      Write(fd, TablesFrame({}) + EndFrame());
    };
  };
  const auto delivered = [&](const std::vector<uint32_t>& pages) {
    ReaderProcess reader(file, small, Answering(reporting(pages)));
    return Delivered(reader);
  };
  EXPECT_EQ(delivered({3, 9, 10, 40, 41, 90}), "T") << "six reports, about a second in all";
  EXPECT_EQ(delivered({90, 50, 4}), "T") << "a walk backwards";
  for (const std::vector<uint32_t>& pages : {std::vector<uint32_t>{3, 3}, {3, 9, 4}, {3, 100}}) {
    EXPECT_NE(delivered(pages).find("could not be understood"), std::string::npos) << pages.back();
  }
}

TEST(ReaderProcess, AReaderKilledBetweenRequestsIsTheClearError) {
  ReaderProcess reader("/data/x.mdb", {}, Answering([](FrameKind, int fd) {
                         Write(fd, TablesFrame({}) + EndFrame());
                       }));
  ASSERT_EQ(Delivered(reader), "T");
  const pid_t child = reader.child();
  ASSERT_EQ(kill(child, SIGKILL), 0);
  ASSERT_TRUE(Gone(child));
  // The request meets the closed pipe; the program is not ended by its signal.
  EXPECT_EQ(
      Delivered(reader),
      "error: The Access file \"/data/x.mdb\" is damaged: its reader crashed on it (signal 9, "
      "Killed).");
  EXPECT_EQ(Delivered(reader), Delivered(reader)) << "and so does every later request";
}

TEST(ReaderProcess, ProgramsRefusalOfAFrameEndsTheReader) {
  ReaderProcess reader("/data/x.mdb", {}, Answering([](FrameKind, int fd) {
                         for (;;) Write(fd, RowFrame({}));
                       }));
  const pid_t child = reader.child();
  EXPECT_THROW(reader.Ask(AskTablesFrame(), [](const Frame&) { throw DataError("enough"); }),
               DataError);
  EXPECT_TRUE(Gone(child));
}

// The reader holds the program's descriptors nowhere but its own two pipes, takes no stop from
// the terminal and ends with the program, as its request pipe closes or the program dies.
TEST(ReaderProcess, TheReaderKeepsNothingOfTheProgramAndEndsWithIt) {
  ReaderProcess reader("/data/x.mdb", {}, Answering([](FrameKind, int fd) {
                         std::string open;
                         for (int d = 0; d < 64; ++d) {
                           if (fcntl(d, F_GETFD) >= 0) open += std::to_string(d) + " ";
                         }
                         Write(fd, TablesFrame({open}) + EndFrame());
                       }));
  std::vector<std::string> open;
  reader.Ask(AskTablesFrame(), [&](const Frame& frame) { open = DecodeTables(frame.payload); });
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(std::count(open[0].begin(), open[0].end(), ' '), 5) << open[0];

  ASSERT_EQ(kill(reader.child(), SIGTSTP), 0);
  std::this_thread::sleep_for(milliseconds(50));
  EXPECT_NE(ProcessState(reader.child()), 'T');
  EXPECT_EQ(Delivered(reader), "T");

  // A program that ends without a word (killed) takes its reader with it.
  int channel[2];
  ASSERT_EQ(pipe(channel), 0);
  const pid_t program = fork();
  if (program == 0) {
    ReaderProcess orphan("/data/x.mdb", {}, Answering([](FrameKind, int) {}));
    const pid_t child = orphan.child();
    Write(channel[1], std::string(reinterpret_cast<const char*>(&child), sizeof child));
    pause();
  }
  pid_t orphan = 0;
  ASSERT_EQ(read(channel[0], &orphan, sizeof orphan), static_cast<ssize_t>(sizeof orphan));
  close(channel[0]);
  close(channel[1]);
  EXPECT_NE(ProcessState(orphan), 0);
  kill(program, SIGKILL);
  waitpid(program, nullptr, 0);
  EXPECT_TRUE(Gone(orphan));
}

}  // namespace
}  // namespace clientes

#include "errors/fresh_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>

#include "testing/errors/error_state_for_test.h"

namespace clientes {
namespace {

namespace fs = std::filesystem;

std::string Content(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Returns void because ASSERT_EQ needs that; a failure there ends this helper but not the test
// that called it.
void WriteText(int fd, const std::string& text) {
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

// What may stand under the name before the program writes it, in a directory others can
// write to; "victim" is someone else's file that must keep its bytes.
struct Before {
  const char* name;
  std::function<void()> make;
};

// A regular file of one link, or nothing: replaced by a file of the program's own.
const Before kReplaced[] = {
    {"nothing", [] {}},
    {"an older file", [] { std::ofstream("the.log") << "older"; }},
};

// Links: never written through, never replaced, nothing made.
const Before kRefused[] = {
    {"a symbolic link", [] { fs::create_symlink("victim", "the.log"); }},
    {"a dangling symbolic link", [] { fs::create_symlink("nowhere/absent", "the.log"); }},
    {"a hard link", [] { fs::create_hard_link("victim", "the.log"); }},
    {"a directory", [] { fs::create_directory("the.log"); }},
};

// The name is a new file of its own with 'text'; the victim's bytes are unchanged and
// nothing appeared where a dangling link pointed.
void ExpectOwnFile(const std::string& text, const char* case_name) {
  struct stat st {};
  ASSERT_EQ(lstat("the.log", &st), 0) << case_name;
  EXPECT_TRUE(S_ISREG(st.st_mode)) << case_name;
  // A count of 2 would mean that the name still shares its file with the victim.
  EXPECT_EQ(st.st_nlink, 1u) << case_name;
  // The mask can be read only by setting it, so it goes to 0 and straight back. With a mask of 077
  // the expected mode is 0600.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0644 & ~mask) << case_name;
  EXPECT_EQ(Content("the.log"), text) << case_name;
  EXPECT_EQ(Content("victim"), "the user's own bytes") << case_name;
  EXPECT_FALSE(fs::exists("nowhere")) << case_name;
}

// Only the name and the victim are left: no temporary file.
void ExpectNoStrayFiles(const char* case_name) {
  for (const fs::directory_entry& entry : fs::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "the.log" || name == "victim") << case_name << ": " << name;
  }
}

// What stands under the name, and what the victim holds.
std::string Standing() {
  struct stat st {};
  if (lstat("the.log", &st) != 0) return "nothing";
  std::string text = std::to_string(st.st_mode) + " " + std::to_string(st.st_nlink);
  if (S_ISLNK(st.st_mode)) text += " -> " + fs::read_symlink("the.log").string();
  return text + " / " + Content("victim");
}

class FreshFileTest : public ::testing::Test {
 protected:
  // Empties the directory first because all cases of a test share it. The victim is written before
  // make runs, since a hard link needs an existing file.
  void Prepare(const Before& before) {
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator("."))
      fs::remove_all(entry, ignored);
    std::ofstream("victim") << "the user's own bytes";
    before.make();
  }
  ScratchWorkingDirectory scratch_;
};

TEST_F(FreshFileTest, CreateAfreshNeverOpensWhatStandsUnderTheName) {
  for (const Before& before : kReplaced) {
    Prepare(before);
    const int fd = CreateAfresh("the.log");
    ASSERT_GT(fd, 2) << before.name;
    WriteText(fd, "first line\n");
    close(fd);
    ExpectOwnFile("first line\n", before.name);
  }
  for (const Before& before : kRefused) {
    Prepare(before);
    const std::string standing = Standing();
    EXPECT_EQ(CreateAfresh("the.log"), -1) << before.name;
    EXPECT_EQ(Standing(), standing) << before.name;
    EXPECT_FALSE(fs::exists("nowhere")) << before.name;
  }
}

TEST_F(FreshFileTest, AReplacingFileTakesTheNameWholeOnlyOnCommit) {
  for (const Before& before : kReplaced) {
    Prepare(before);
    {
      ReplacingFile file("the.log");
      ASSERT_GT(file.fd(), 2) << before.name;
      WriteText(file.fd(), "the report");
      EXPECT_TRUE(file.Commit()) << before.name;
    }
    ExpectOwnFile("the report", before.name);
    ExpectNoStrayFiles(before.name);
  }
}

// What is refused is left as it stands and nothing is written; the file says why.
TEST_F(FreshFileTest, AReplacingFileRefusesWhatIsNotARegularFileOfOneLink) {
  const std::pair<const Before*, const char*> reasons[] = {
      {&kRefused[0], "it is a symbolic link to a file"},
      {&kRefused[1], "it is a symbolic link that leads nowhere"},
      {&kRefused[2], "it is a file with other hard links"},
      {&kRefused[3], "it is a directory"},
  };
  for (const auto& [before, reason] : reasons) {
    Prepare(*before);
    const std::string standing = Standing();
    {
      ReplacingFile file("the.log");
      EXPECT_EQ(file.fd(), -1) << before->name;
      EXPECT_TRUE(file.refused()) << before->name;
      EXPECT_EQ(file.failure(), reason);
      EXPECT_FALSE(file.Commit());
    }
    EXPECT_EQ(Standing(), standing) << before->name;
    EXPECT_FALSE(fs::exists("nowhere")) << before->name;
    ExpectNoStrayFiles(before->name);
  }
}

// A FIFO (with a reader) is written to as it stands, and stays a FIFO.
TEST_F(FreshFileTest, AReplacingFileWritesAFifoAsItStands) {
  ASSERT_EQ(mkfifo("the.log", 0600), 0);
  const int reader = open("the.log", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  {
    ReplacingFile file("the.log");
    ASSERT_GT(file.fd(), 2) << file.failure();
    WriteText(file.fd(), "the report");
    EXPECT_TRUE(file.Commit());
  }
  char buffer[64] = {};
  EXPECT_EQ(read(reader, buffer, sizeof buffer), 10);
  EXPECT_EQ(std::string(buffer), "the report");
  close(reader);
  struct stat st {};
  ASSERT_EQ(lstat("the.log", &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  // Nobody reads it: an error, not a wait.
  ReplacingFile unread("the.log");
  EXPECT_EQ(unread.fd(), -1);
  EXPECT_FALSE(unread.refused());
  EXPECT_EQ(unread.failure(), "it cannot be written (No such device or address)");
}

TEST_F(FreshFileTest, AReplacingFileDroppedUnfinishedLeavesTheNameAsItWas) {
  std::ofstream("victim") << "the user's own bytes";
  std::ofstream("the.log") << "the last whole report";
  {
    // Leaving the block without Commit runs the destructor, which removes the temporary file.
    ReplacingFile file("the.log");
    ASSERT_GT(file.fd(), 2);
    WriteText(file.fd(), "half a rep");
  }
  EXPECT_EQ(Content("the.log"), "the last whole report");
  ExpectNoStrayFiles("dropped");
}

TEST_F(FreshFileTest, ANameThatCannotBeMadeGivesNoFile) {
  fs::create_directory("the.log");
  EXPECT_EQ(CreateAfresh("the.log"), -1);
  ReplacingFile file("missing-directory/the.log");
  EXPECT_EQ(file.fd(), -1);
  EXPECT_FALSE(file.refused());
  EXPECT_EQ(file.failure(), "it cannot be written (No such file or directory)");
  EXPECT_FALSE(file.Commit());
  EXPECT_EQ(ReportNotWritten("a\x1b[2J.log", file.failure()),
            "The report of the error was not written to \"a?[2J.log\": it cannot be written (No "
            "such file or directory).\n");
}

}  // namespace
}  // namespace clientes

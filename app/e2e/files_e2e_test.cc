// The real clientes in tmux and the files it writes in a directory others may write to:
// error.log never writes through a link that stands under its name, its text is code page
// 850 also for the system's facts, and bytes from outside that could drive a terminal reach
// neither the log nor the error output.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "app/e2e/e2e_for_test.h"

namespace clientes::e2e {
namespace {

namespace fs = std::filesystem;

std::string Text(const fs::path& file) { return ReadFile(file).value_or(""); }

// Runs clientes without a database in 'work' with the no-alert switch: a report and exit
// code 1. The error output goes to 'stderr_file' when given.
void RunToAReport(const fs::path& work, std::optional<fs::path> stderr_file = std::nullopt) {
  TmuxOptions options = ClientesIn(work);
  options.environment = {{"TORNELT", "//NOALERT"}};
  options.stderr_file = std::move(stderr_file);
  TmuxSession tmux(options);
  ASSERT_TRUE(tmux.Started());
  EXPECT_EQ(tmux.WaitForExit(), 1) << tmux.Capture().Dump();
}

struct LinkCase {
  const char* name;
  // Makes 'link' stand for the victim (or for nothing) before the run.
  std::function<void(const fs::path& link, const fs::path& victim, const fs::path& absent)> make;
};
void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.name; }

class ErrorLogUnderALink : public ::testing::TestWithParam<LinkCase> {};

TEST_P(ErrorLogUnderALink, LeavesWhatItPointsToAloneAndWritesAFileOfItsOwn) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  TempDir dir;
  const fs::path work = dir / "work";  // where someone else could make links
  fs::create_directory(work);
  const fs::path victim = dir / "victim.txt";
  const std::string victim_bytes = "the user's own file\n";
  { std::ofstream(victim, std::ios::binary) << victim_bytes; }
  const fs::path absent = dir / "absent" / "never.txt";
  GetParam().make(work / "error.log", victim, absent);

  RunToAReport(work);
  EXPECT_EQ(Text(victim), victim_bytes);
  EXPECT_FALSE(fs::exists(dir / "absent"));
  struct stat st {};
  ASSERT_EQ(lstat((work / "error.log").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_nlink, 1u);
  EXPECT_EQ(CountOf(Text(work / "error.log"), " Quavelin Error Log "), 1);
  EXPECT_EQ(std::distance(fs::directory_iterator(work), fs::directory_iterator()), 1)
      << "a temporary file was left";
}

INSTANTIATE_TEST_SUITE_P(
    ClientesFiles, ErrorLogUnderALink,
    ::testing::Values(
        LinkCase{"SymbolicLink", [](const fs::path& link, const fs::path& victim,
                                    const fs::path&) { fs::create_symlink(victim, link); }},
        LinkCase{"DanglingSymbolicLink",
                 [](const fs::path& link, const fs::path&, const fs::path& absent) {
                   fs::create_symlink(absent, link);
                 }},
        LinkCase{"HardLink", [](const fs::path& link, const fs::path& victim,
                                const fs::path&) { fs::create_hard_link(victim, link); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The system gives the directory's name in UTF-8; the log, which is code page 850, holds it
// in code page 850 too, so the whole file reads with one decoding.
TEST(ClientesFiles, TheLogOfARunInADirectoryNamedAnioReadsAsCodePage850) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  TempDir dir;
  const fs::path work = dir / "a\xC3\xB1o";
  fs::create_directory(work);
  RunToAReport(work);
  const std::string log = Text(work / "error.log");
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.find("Current directory..: "), std::string::npos);
  EXPECT_NE(log.find("/a\xA4o\r\n"), std::string::npos) << "ñ is 0xA4 in code page 850";
  EXPECT_EQ(log.find("\xC3\xB1"), std::string::npos) << "UTF-8 is left in the log";
  // As the README tells a user to read it on a UTF-8 system.
  std::string decoded;
  if (std::FILE* iconv =
          popen(("iconv -f CP850 -t UTF-8 '" + (work / "error.log").string() + "'").c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, iconv)) > 0;)
      decoded.append(buffer, n);
    EXPECT_EQ(pclose(iconv), 0);
  }
  EXPECT_NE(decoded.find("/a\xC3\xB1o\r\n"), std::string::npos) << decoded.substr(0, 600);
}

bool HasControlBytes(const std::string& text, bool line_ends_allowed) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte != 0x7F) continue;
    if (line_ends_allowed && byte == '\n') continue;
    if (line_ends_allowed && byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    return true;
  }
  return false;
}

// Text from outside with ESC, BEL and DEL in it: a field value shown on the screen (the
// report's screen picture holds it) and the terminal type (named on the error output). The
// error comes once the first screen is up: another program drops the table.
// Neither the log nor the error output carries a byte that would drive the terminal of
// whoever reads them.
TEST(ClientesFiles, ControlBytesFromOutsideReachNeitherTheLogNorTheErrorOutput) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  TempDir dir;
  FixtureTable table = NumberedCustomers(3);
  table.rows[0][1] = std::string("x\x1b]0;owned\x07y\x7fz");
  WriteTaller(dir.path(), table);
  TmuxOptions options = ClientesIn(dir.path());
  options.environment = {{"TORNELT", "//NOALERT"}, {"TERM", "xterm-\x1b]0;owned\x07x"}};
  options.stderr_file = dir / "stderr.txt";
  TmuxSession tmux(options);
  ASSERT_TRUE(tmux.Started());
  ASSERT_TRUE(WaitForWindow(tmux, 1, 3, 1));
  ChangeDatabase(dir / "taller.mdb", "DROP TABLE Clientes");
  tmux.SendKeys({"Down"});
  EXPECT_EQ(tmux.WaitForExit(), 1) << tmux.Capture().Dump();

  const std::string log = Text(dir / "error.log");
  EXPECT_NE(log.find("x?]0;owned?y?z"), std::string::npos) << log;
  EXPECT_FALSE(HasControlBytes(log, true));
  const std::string error_output = Text(dir / "stderr.txt");
  EXPECT_NE(error_output.find("'xterm-?]0;owned?x'"), std::string::npos) << error_output;
  EXPECT_FALSE(HasControlBytes(error_output, true)) << error_output;
}

}  // namespace
}  // namespace clientes::e2e

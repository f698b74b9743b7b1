// The real clientes in tmux and the files it writes in a directory others may write to:
// error.log replaces only a regular file of its own name and never writes through a link to
// a file, a report that cannot be written is said, its text is code page 850 also for the
// system's facts, and bytes from outside that could drive a terminal reach neither the log
// nor the error output.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "app/e2e/e2e_for_test.h"
#include "testing/files/files_for_test.h"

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

// What may stand under the name error.log before a run in a directory others may write to:
// after the run it is still what it was. A device or a FIFO gets the report as it stands;
// anything else is refused with one line on the error output after the end, and no report.
class ErrorLogUnderAName : public ::testing::TestWithParam<testing::StandingCase> {};

TEST_P(ErrorLogUnderAName, IsStillWhatItWasAfterTheRun) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  TempDir dir;
  const fs::path work = dir / "work";
  fs::create_directory(work);
  const fs::path log = work / "error.log";
  std::string why;
  if (!testing::MakeStanding(GetParam().kind, log, &why)) GTEST_SKIP() << why;
  const std::string before = testing::Fingerprint(log);
  std::optional<testing::FifoDrain> fifo;
  if (GetParam().kind == testing::Standing::kFifo) fifo.emplace(log);
  if (GetParam().kind == testing::Standing::kLinkToFifo) fifo.emplace(log.string() + ".target");

  RunToAReport(work, dir / "stderr.txt");
  EXPECT_EQ(testing::Fingerprint(log), before);
  EXPECT_FALSE(fs::exists(work / "absent")) << "nothing made where a link points";
  const std::string err = Text(dir / "stderr.txt");
  if (GetParam().written_in_place) {
    EXPECT_EQ(err.find("was not written"), std::string::npos) << err;
    if (fifo) {
      EXPECT_EQ(CountOf(fifo->Received(), " Quavelin Error Log "), 1);
    }
  } else {
    EXPECT_NE(err.find("The report of the error was not written to \"error.log\": " +
                       std::string(GetParam().refusal) + "."),
              std::string::npos)
        << err;
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(work)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "error.log" || name == "error.log.target") << "left behind: " << name;
  }
}

INSTANTIATE_TEST_SUITE_P(ClientesFiles, ErrorLogUnderAName,
                         ::testing::ValuesIn(testing::kStandingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A read-only folder: no report, and one line on the error output after the end that says
// so. Root writes into any folder, so as root the folder is /proc, where nobody can make a
// file.
TEST(ClientesFiles, AReportThatCannotBeWrittenIsOneLineAfterTheEnd) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  TempDir dir;
  fs::path work = dir / "work";
  fs::create_directory(work);
  fs::permissions(work, fs::perms::owner_read | fs::perms::owner_exec);
  if (geteuid() == 0) work = "/proc";
  TmuxOptions options = ClientesIn(work);
  options.environment = {{"TORNELT", "//NOALERT"}};
  options.stderr_file = dir / "stderr.txt";
  TmuxSession tmux(options);
  ASSERT_TRUE(tmux.Started());
  EXPECT_EQ(tmux.WaitForExit(), 1) << tmux.Capture().Dump();
  EXPECT_FALSE(fs::exists(work / "error.log"));
  const std::string err = Text(dir / "stderr.txt");
  EXPECT_NE(err.find("The report of the error was not written to \"error.log\": it cannot be "
                     "written ("),
            std::string::npos)
      << err;
  fs::permissions(dir / "work", fs::perms::owner_all);
}

// A database kept with a write-ahead log, at rest: it is read where it is, nothing is made
// beside it or in $TMPDIR whichever way the program ends (Esc, a crash, another signal that
// ends it, SIGKILL), and another program's commit shows at the next key.
TEST(ClientesFiles, AWalDatabaseIsReadWhereItIsWhicheverWayTheProgramEnds) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  struct Way {
    const char* name;
    int signal;  // 0: Esc
  };
  for (const Way way :
       {Way{"Esc", 0}, Way{"SIGSEGV", SIGSEGV}, Way{"SIGUSR1", SIGUSR1}, Way{"SIGKILL", SIGKILL}}) {
    SCOPED_TRACE(way.name);
    TempDir dir;
    const fs::path work = dir / "work", temporary = dir / "tmp";
    fs::create_directory(work);
    fs::create_directory(temporary);
    WriteTaller(work, NumberedCustomers(60));
    ChangeDatabase(work / "taller.mdb", "PRAGMA journal_mode = WAL");
    const auto only_the_database = [&] {
      return std::distance(fs::directory_iterator(work), fs::directory_iterator()) == 1 &&
             fs::is_empty(temporary);
    };
    ASSERT_TRUE(only_the_database());
    TmuxOptions options = ClientesIn(work);
    options.environment.push_back({"TMPDIR", temporary.string()});
    TmuxSession tmux(options);
    ASSERT_TRUE(tmux.Started());
    ASSERT_TRUE(WaitForWindow(tmux, 1, 24, 1));
    EXPECT_TRUE(only_the_database()) << "while it is read";
    ChangeDatabase(work / "taller.mdb", "DELETE FROM Clientes WHERE Numero IN (30, 31)");
    tmux.SendKeys({"NPage"});
    Snapshot screen;
    EXPECT_TRUE(tmux.WaitUntil(
        [](const Snapshot& s) { return RecordOnRow(s, 5) == 29 && RecordOnRow(s, 6) == 32; },
        &screen))
        << screen.Dump();
    if (way.signal == 0) {
      tmux.SendKeys({"Escape"});
      EXPECT_EQ(tmux.WaitForExit(), 0);
    } else {
      const std::optional<int> pid = tmux.ProgramPid();
      ASSERT_TRUE(pid);
      ASSERT_EQ(kill(*pid, way.signal), 0);
      // The sanitizer build's handler reports a fault's signal and ends with its own code.
      const bool fault = way.signal == SIGSEGV && CLIENTES_SANITIZED_BUILD;
      EXPECT_EQ(tmux.WaitForExit(), fault ? 1 : 128 + way.signal);
    }
    EXPECT_TRUE(only_the_database()) << "after the end";
  }
}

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

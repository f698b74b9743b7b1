// The real tabla in tmux where a table, a read or a wait goes wrong: each fault is a message
// in the user's words, the session goes on (the next key works), the place is kept by the
// record's key, and the file is as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ado/files_for_test.h"
#include "tabla/e2e/tabla_e2e_for_test.h"

namespace clientes::tabla::e2e {
namespace {

namespace fs = std::filesystem;
using clientes::testing::ReadFileBytes;
using clientes::testing::RunSql;
using clientes::testing::ScratchDir;

#define TABLA_SKIP_WITHOUT_TMUX()                                           \
  do {                                                                      \
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed"; \
  } while (0)

// What the user must never see: the program's insides.
void ExpectNoInsides(const Snapshot& screen) {
  for (const char* inside :
       {"Arguments", "adodb.", "BROWSETABLE", "TABLA", "Called from", ".cc", "Type: "}) {
    EXPECT_FALSE(screen.Contains(inside)) << inside << "\n" << screen.Dump();
  }
}

// A file with a view whose table was dropped, and a table that opens.
fs::path MakeBrokenViewFile(const ScratchDir& dir) {
  const fs::path file = dir / "roto.db";
  RunSql(file,
         "CREATE TABLE b (x); CREATE VIEW rota AS SELECT * FROM b; DROP TABLE b;"
         "CREATE TABLE sana (n INTEGER PRIMARY KEY, t TEXT);"
         "INSERT INTO sana VALUES (1, 'uno'), (2, 'dos');");
  return file;
}

TEST(TablaFaults, ABrokenViewIsABoxTheListStaysAndTheLogGoesOnlyWhereTablaLogSays) {
  TABLA_SKIP_WITHOUT_TMUX();
  enum class Log { kNone, kFile, kMissingFolder };
  for (const Log log : {Log::kNone, Log::kFile, Log::kMissingFolder}) {
    SCOPED_TRACE(static_cast<int>(log));
    ScratchDir dir;
    const fs::path file = MakeBrokenViewFile(dir);
    const std::string before = ReadFileBytes(file);
    const fs::path report =
        log == Log::kMissingFolder ? dir / "no" / "such" / "informe.txt" : dir / "informe.txt";
    TmuxOptions options = TablaWith({file.string()}, dir.path());
    options.stderr_file = dir / "stderr.txt";
    if (log != Log::kNone) options.environment.push_back({"TABLA_LOG", report.string()});
    TmuxSession tmux(options);
    ASSERT_TRUE(tmux.Started());
    Snapshot screen;
    ASSERT_TRUE(tmux.WaitUntil(ShowsList, &screen)) << screen.Dump();
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(tmux.WaitForText("The table rota cannot be opened", &screen)) << screen.Dump();
    EXPECT_TRUE(screen.Contains("\"main.b\" is not found")) << screen.Dump();
    ExpectNoInsides(screen);
    // The box closes and the list is as it was: the next table opens.
    tmux.SendKeys({"Escape"});
    ASSERT_TRUE(tmux.WaitUntil(
        [](const Snapshot& s) { return ShowsList(s) && !s.Contains("cannot be opened"); }, &screen))
        << screen.Dump();
    tmux.SendKeys({"Down"});
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(WaitForStatus(tmux, "record 1", &screen)) << screen.Dump();
    EXPECT_TRUE(ShowsTable(screen, "sana")) << screen.Dump();
    tmux.SendKeys({"q"});
    EXPECT_EQ(tmux.WaitForExit(), 0);

    EXPECT_FALSE(fs::exists(dir / "error.log"));
    EXPECT_EQ(fs::exists(report), log == Log::kFile);
    if (log == Log::kFile) {
      const std::string text = ReadFileBytes(report);
      EXPECT_NE(text.find("main.b"), std::string::npos) << text;
      EXPECT_NE(text.find("BROWSETABLE"), std::string::npos) << "the trace is in the report";
    }
    const std::string err = ReadFileBytes(dir / "stderr.txt");
    if (log == Log::kMissingFolder) {
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
      EXPECT_NE(err.find("TABLA_LOG"), std::string::npos) << err;
      EXPECT_NE(err.find("does not exist"), std::string::npos) << err;
      EXPECT_FALSE(fs::exists(dir / "no"));
    } else {
      EXPECT_EQ(err, "");
    }
    // Nothing else was written beside the file, and the file is as it was.
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "roto.db" || name == "stderr.txt" || name == "informe.txt" ||
                  entry.is_directory())
          << name;
    }
    EXPECT_EQ(ReadFileBytes(file), before);
  }
}

TEST(TablaFaults, ABrokenViewGivenOnTheCommandLineLeavesTheUserInTheList) {
  TABLA_SKIP_WITHOUT_TMUX();
  ScratchDir dir;
  const fs::path file = MakeBrokenViewFile(dir);
  TmuxSession tmux(TablaWith({file.string(), "rota"}, dir.path()));
  ASSERT_TRUE(tmux.Started());
  Snapshot screen;
  ASSERT_TRUE(tmux.WaitForText("The table rota cannot be opened", &screen)) << screen.Dump();
  ExpectNoInsides(screen);
  tmux.SendKeys({"Escape"});
  ASSERT_TRUE(tmux.WaitUntil(ShowsList, &screen)) << screen.Dump();
  tmux.SendKeys({"q"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

}  // namespace
}  // namespace clientes::tabla::e2e

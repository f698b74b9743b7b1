// The real tabla in tmux where a table, a read or a wait goes wrong: each fault is a message
// in the user's words, the session goes on (the next key works), the place is kept by the
// record's key, and the file is as it was.
#include <gtest/gtest.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tabla/e2e/tabla_e2e_for_test.h"
#include "testing/files/files_for_test.h"
#include "testing/terminal/skip_without_tmux.h"

namespace clientes::tabla::e2e {
namespace {

namespace fs = std::filesystem;
using clientes::testing::ReadFileBytes;
using clientes::testing::RunSql;
using clientes::testing::ScratchDir;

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
  CLIENTES_SKIP_WITHOUT_TMUX();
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
      EXPECT_NE(err.find("was not written to \"" + report.string() + "\""), std::string::npos)
          << err;
      EXPECT_NE(err.find("No such file or directory"), std::string::npos) << err;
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
  CLIENTES_SKIP_WITHOUT_TMUX();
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

// Names of 41, 64 and 200 characters; fields named with brackets, blanks and quotes; an
// empty blob and an empty text.
struct LongNames {
  std::string n41 = std::string("Clientes_con_pedidos_pendientes_de_factura").substr(0, 41);
  std::string n64 = std::string(60, 'L') + "_64_";
  std::string n200 = std::string(190, 'x') + "_doscient_";
};

void MakeLongNamesFile(const fs::path& file, const LongNames& names) {
  std::string sql;
  for (const std::string& name : {names.n41, names.n64, names.n200}) {
    sql += "CREATE TABLE \"" + name +
           "\" (id INTEGER PRIMARY KEY, \"[brackets]\" TEXT, \"a] b\" TEXT, "
           "\"it's \"\"q\"\"\" TEXT, foto BLOB, nota TEXT);"
           "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 30) "
           "INSERT INTO \"" +
           name +
           "\" SELECT i, 'br' || i, 'ab' || i, 'q' || i, CASE WHEN i = 2 THEN x'' ELSE x'0102' "
           "END, CASE WHEN i = 2 THEN '' ELSE 'n' END FROM c;";
  }
  RunSql(file, sql);
}

// The status line starts with the start of `name` (cut, or whole) and shows `rest`.
bool StatusShows(const Snapshot& screen, const std::string& name, const std::string& rest) {
  if (screen.rows.size() <= kStatusRow) return false;
  const std::string& status = screen.rows[kStatusRow];
  return status.rfind(" " + name.substr(0, 12), 0) == 0 && status.find(rest) != std::string::npos;
}

TEST(TablaNames, LongNamesAreCutWithAMarkInTheListAndOpenWhole) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  ScratchDir dir;
  const LongNames names;
  const fs::path file = dir / "nombres.db";
  MakeLongNamesFile(file, names);
  const std::string before = ReadFileBytes(file);
  TmuxSession tmux(TablaWith({file.string()}, dir.path()));
  ASSERT_TRUE(tmux.Started());
  Snapshot screen;
  ASSERT_TRUE(tmux.WaitUntil(ShowsList, &screen)) << screen.Dump();
  const std::vector<Listed> listed = ListedTables(screen);
  ASSERT_EQ(listed.size(), 3u) << screen.Dump();
  const std::string* all[] = {&names.n41, &names.n64, &names.n200};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(listed[i].name, all[i]->substr(0, 39) + "…") << screen.Dump();
    // c counts the table of the whole name; Enter opens it.
    if (i > 0) tmux.SendKeys({"Down"});
    tmux.SendKeys({"c"});
    ASSERT_TRUE(tmux.WaitUntil(
        [&](const Snapshot& s) {
          const std::vector<Listed> now = ListedTables(s);
          return now.size() == 3 && now[i].records == "30";
        },
        &screen))
        << screen.Dump();
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(tmux.WaitUntil(
        [&](const Snapshot& s) { return StatusShows(s, *all[i], "record 1 of 30  │ id: Long"); },
        &screen))
        << screen.Dump();
    ExpectNoInsides(screen);
    tmux.SendKeys({"Escape"});
    ASSERT_TRUE(tmux.WaitUntil(ShowsList, &screen)) << screen.Dump();
  }
  tmux.SendKeys({"q"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
  EXPECT_EQ(ReadFileBytes(file), before);

  // Given on the command line, the name gives way to the record number on the status line.
  TmuxSession given(TablaWith({file.string(), names.n200}, dir.path()));
  ASSERT_TRUE(given.Started());
  ASSERT_TRUE(given.WaitUntil(
      [&](const Snapshot& s) { return StatusShows(s, names.n200, "…  │ record 1  │ id: Long"); },
      &screen))
      << screen.Dump();
  // A message too long for the status line goes whole on the line above it, cut between
  // words, the record still on the status line; the next key takes it away.
  const std::string sought = "a text that no record holds and that is long enough to need a line";
  given.SendKeys({"Right", "/"});
  given.SendText(sought);
  given.SendKeys({"Enter"});
  ASSERT_TRUE(given.WaitUntil(
      [](const Snapshot& s) {
        return s.rows.size() > kStatusRow && s.rows[kStatusRow - 1] == " below";
      },
      &screen))
      << screen.Dump();
  EXPECT_EQ(screen.rows[kStatusRow - 2], " \"" + sought + "\" not found") << screen.Dump();
  EXPECT_NE(screen.rows[kStatusRow].find("record 1  │ [brackets]: Memo"), std::string::npos)
      << screen.Dump();
  given.SendKeys({"C-End"});
  ASSERT_TRUE(WaitForStatus(given, "record 30 of 30", &screen)) << screen.Dump();
  EXPECT_FALSE(screen.Contains("not found")) << screen.Dump();
  EXPECT_EQ(ScreenCells(screen).back().at(0), "30") << screen.Dump();
  given.SendKeys({"q"});
  EXPECT_EQ(given.WaitForExit(), 0);
}

TEST(TablaNames, FindWorksOnFieldsNamedWithBracketsBlanksAndQuotesAndEmptyValuesShowEmpty) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  ScratchDir dir;
  const LongNames names;
  const fs::path file = dir / "nombres.db";
  MakeLongNamesFile(file, names);
  TmuxSession tmux(TablaWith({file.string(), names.n41}, dir.path()));
  ASSERT_TRUE(tmux.Started());
  Snapshot screen;
  const auto status = [&](const std::string& text) { return WaitForStatus(tmux, text, &screen); };
  ASSERT_TRUE(status("record 1  ")) << screen.Dump();
  struct Case {
    const char* field;
    const char* text;
    const char* record;
  };
  const Case cases[] = {{"[brackets]: Memo", "br7", "record 7  "},
                        {"a] b: Memo", "ab18", "record 18  "},
                        {"it's \"q\": Memo", "q23", "record 23  "}};
  for (const Case& c : cases) {
    tmux.SendKeys({"Right"});
    ASSERT_TRUE(status(c.field)) << screen.Dump();
    tmux.SendKeys({"/"});
    ASSERT_TRUE(status("Find in ")) << screen.Dump();
    tmux.SendText(c.text);
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(status(c.record)) << c.field << "\n" << screen.Dump();
  }
  // Record 2 holds an empty blob and an empty text.
  tmux.SendKeys({"C-Home"});
  tmux.SendKeys({"Down"});
  ASSERT_TRUE(status("record 2  ")) << screen.Dump();
  tmux.SendKeys({"Right"});
  ASSERT_TRUE(status("foto: Long Binary")) << screen.Dump();
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitForText("foto (Long Binary)", &screen)) << screen.Dump();
  EXPECT_TRUE(screen.Contains("║ 0 bytes ")) << screen.Dump();
  tmux.SendKeys({"Escape"});
  ASSERT_TRUE(tmux.WaitUntil([](const Snapshot& s) { return !s.Contains("foto (Long"); }, &screen));
  tmux.SendKeys({"Right"});
  ASSERT_TRUE(status("nota: Memo")) << screen.Dump();
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitForText("nota (Memo)", &screen)) << screen.Dump();
  tmux.SendKeys({"Escape"});
  ASSERT_TRUE(
      tmux.WaitUntil([](const Snapshot& s) { return !s.Contains("nota (Memo)"); }, &screen));
  // Still browsing: the next key works.
  tmux.SendKeys({"Down"});
  ASSERT_TRUE(status("record 3  ")) << screen.Dump();
  tmux.SendKeys({"q"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

// An Access table of a 64-character name with a field "[f] g", written by the demo's writer.
TEST(TablaNames, AnAccessTableOfALongNameOpensFromTheListAndTheCommandLineWithItsCount) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  ScratchDir dir;
  const std::string name = std::string(60, 'T') + "_64_";
  RunSql(dir / "origen.db", "CREATE TABLE \"" + name +
                                "\" (id INTEGER, \"[f] g\" TEXT(20));"
                                "INSERT INTO \"" +
                                name + "\" VALUES (1, 'uno'), (2, 'dos'), (3, 'tres');");
  const fs::path file = dir / "largo.mdb";
  ASSERT_EQ(std::system(("'" + std::string(CLIENTES_SQLITE_TO_ACCESS) + "' '" +
                         (dir / "origen.db").string() + "' '" + name + "' '" + file.string() + "'")
                            .c_str()),
            0);
  const std::string before = ReadFileBytes(file);
  for (const bool given : {false, true}) {
    SCOPED_TRACE(given ? "on the command line" : "from the list");
    std::vector<std::string> arguments = {file.string()};
    if (given) arguments.push_back(name);
    TmuxSession tmux(TablaWith(arguments, dir.path()));
    ASSERT_TRUE(tmux.Started());
    Snapshot screen;
    if (!given) {
      ASSERT_TRUE(tmux.WaitUntil(ShowsList, &screen)) << screen.Dump();
      EXPECT_EQ(ListedTables(screen).at(0).name, name.substr(0, 39) + "…") << screen.Dump();
      tmux.SendKeys({"Enter"});
    }
    ASSERT_TRUE(tmux.WaitUntil(
        [&](const Snapshot& s) { return StatusShows(s, name, "│ record 1 of 3  │ id:"); }, &screen))
        << screen.Dump();
    tmux.SendKeys({"Right"});
    ASSERT_TRUE(WaitForStatus(tmux, "[f] g: Text (20)", &screen)) << screen.Dump();
    tmux.SendKeys({"/"});
    tmux.SendText("tre");
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(WaitForStatus(tmux, "record 3 of 3", &screen)) << screen.Dump();
    tmux.SendKeys({"q"});
    EXPECT_EQ(tmux.WaitForExit(), 0);
  }
  EXPECT_EQ(ReadFileBytes(file), before);
}

TEST(TablaFaults, AViewThatCannotRunIsMarkedInTheListWithItsReason) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  ScratchDir dir;
  const fs::path file = MakeBrokenViewFile(dir);
  TmuxSession tmux(TablaWith({file.string()}, dir.path()));
  ASSERT_TRUE(tmux.Started());
  Snapshot screen;
  ASSERT_TRUE(tmux.WaitUntil(ShowsList, &screen)) << screen.Dump();
  const std::vector<Listed> listed = ListedTables(screen);
  ASSERT_EQ(listed.size(), 2u) << screen.Dump();
  EXPECT_EQ(listed[0].records, "cannot run") << screen.Dump();
  EXPECT_EQ(listed[1].records, "") << screen.Dump();
  EXPECT_TRUE(WaitForStatus(tmux, " rota cannot be run: no such table: main.b", &screen))
      << screen.Dump();
  tmux.SendKeys({"Down"});
  EXPECT_TRUE(WaitForStatus(tmux, " Enter open", &screen)) << screen.Dump();
  tmux.SendKeys({"q"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

// Another process that holds an exclusive lock on an SQLite file, writing nothing, until it
// is released or `hold` has passed.
class LockHolder {
 public:
  LockHolder(const fs::path& file, std::chrono::milliseconds hold) {
    int ready[2];
    if (pipe(ready) != 0 || pipe(release_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      sqlite3* db = nullptr;
      sqlite3_open(file.c_str(), &db);
      const char locked =
          sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK ? 'y' : 'n';
      (void)!write(ready[1], &locked, 1);
      pollfd released{release_[0], POLLIN, 0};
      poll(&released, 1, static_cast<int>(hold.count()));
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      sqlite3_close(db);
      _exit(0);
    }
    char locked = 'n';
    locked_ = read(ready[0], &locked, 1) == 1 && locked == 'y';
    close(ready[0]);
    close(ready[1]);
  }
  ~LockHolder() { Release(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool locked() const { return locked_; }
  // Ends the hold now, or waits for the end of one released by its time.
  void Release() {
    if (pid_ <= 0) return;
    (void)!write(release_[1], "x", 1);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    close(release_[0]);
    close(release_[1]);
  }

 private:
  pid_t pid_ = -1;
  int release_[2] = {-1, -1};
  bool locked_ = false;
};

// A table of 1,000 records `t` (n, v), in a file of its own.
fs::path MakeThousand(const ScratchDir& dir) {
  const fs::path file = dir / "mil.db";
  RunSql(file,
         "CREATE TABLE t (n INTEGER PRIMARY KEY, v TEXT);"
         "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 1000) "
         "INSERT INTO t SELECT i, 'v' || i FROM c;");
  return file;
}

TEST(TablaWaits, ALockHeldByAnotherProgramIsWaitedForUntilEscOrItsRelease) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  ScratchDir dir;
  const fs::path file = MakeThousand(dir);
  const std::string before = ReadFileBytes(file);
  TmuxSession tmux(TablaWith({file.string(), "t"}, dir.path()));
  ASSERT_TRUE(tmux.Started());
  Snapshot screen;
  const auto status = [&](const std::string& text) { return WaitForStatus(tmux, text, &screen); };
  ASSERT_TRUE(status("record 1  ")) << screen.Dump();
  tmux.SendKeys({"Down"});
  ASSERT_TRUE(status("record 2  ")) << screen.Dump();
  {
    // Esc ends the wait; the table is as it was, and the next key works.
    LockHolder holder(file, std::chrono::seconds(30));
    ASSERT_TRUE(holder.locked());
    tmux.SendKeys({"C-End"});
    ASSERT_TRUE(status("Waiting for another program's lock on the file (2 s)")) << screen.Dump();
    EXPECT_TRUE(screen.Contains("Esc stops waiting")) << screen.Dump();
    tmux.SendKeys({"Escape"});
    ASSERT_TRUE(status("Stopped; the table is as it was")) << screen.Dump();
    EXPECT_TRUE(status(" t  │ record 2  ")) << screen.Dump();
    EXPECT_EQ(ScreenCells(screen).at(1).at(0), "2") << screen.Dump();
    ExpectNoInsides(screen);
    tmux.SendKeys({"Down"});
    ASSERT_TRUE(status("record 3  ")) << screen.Dump();
  }
  {
    // Released while the read waits, longer than a second after it began: the read is done.
    LockHolder holder(file, std::chrono::milliseconds(2500));
    ASSERT_TRUE(holder.locked());
    tmux.SendKeys({"C-End"});
    ASSERT_TRUE(status("Waiting for another program's lock")) << screen.Dump();
    ASSERT_TRUE(status("record 1000 of 1000")) << screen.Dump();
    EXPECT_FALSE(screen.Contains("Stopped")) << screen.Dump();
  }
  tmux.SendKeys({"Up"});
  ASSERT_TRUE(status("record 999 of 1000")) << screen.Dump();
  tmux.SendKeys({"q"});
  EXPECT_EQ(tmux.WaitForExit(), 0);

  // In the list: Ctrl+C ends the wait of a count; the list goes on, and counts once the lock
  // is gone.
  TmuxSession list(TablaWith({file.string()}, dir.path()));
  ASSERT_TRUE(list.Started());
  ASSERT_TRUE(list.WaitUntil(ShowsList, &screen)) << screen.Dump();
  {
    LockHolder holder(file, std::chrono::seconds(30));
    ASSERT_TRUE(holder.locked());
    list.SendKeys({"c"});
    ASSERT_TRUE(
        WaitForStatus(list, "Waiting for another program's lock on the file (1 s)", &screen))
        << screen.Dump();
    list.SendKeys({"C-c"});
    ASSERT_TRUE(WaitForStatus(list, " Counting stopped  │ Enter open", &screen)) << screen.Dump();
    EXPECT_EQ(ListedTables(screen).at(0).records, "") << screen.Dump();
  }
  list.SendKeys({"c"});
  ASSERT_TRUE(list.WaitUntil(
      [](const Snapshot& s) {
        return !ListedTables(s).empty() && ListedTables(s)[0].records == "1000";
      },
      &screen))
      << screen.Dump();
  list.SendKeys({"q"});
  EXPECT_EQ(list.WaitForExit(), 0);
  EXPECT_EQ(ReadFileBytes(file), before);
}

// A view of 2,000,000 records that sorts: reaching its last record runs it whole and passes
// over every record before (about six seconds here, past the four clientes allows); so does a
// search that meets its record near the end. Neither ends the session, and Esc stops either.
TEST(TablaSlow, ALongMoveAndALongFindOnASortingViewGoOnUntilTheyEndOrEscStopsThem) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  ScratchDir dir;
  const fs::path file = dir / "grande.db";
  RunSql(file,
         "CREATE TABLE big (id INTEGER PRIMARY KEY, nombre TEXT);"
         "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 2000000) "
         "INSERT INTO big SELECT i, 'n' || ((i * 7919) % 2000003) FROM c;"
         "CREATE VIEW ordenada AS SELECT id, nombre FROM big ORDER BY nombre DESC;");
  TmuxSession tmux(TablaWith({file.string(), "ordenada"}, dir.path()));
  ASSERT_TRUE(tmux.Started());
  Snapshot screen;
  constexpr std::chrono::seconds kLong{90};
  const auto status = [&](const std::string& text,
                          std::chrono::milliseconds wait = TmuxSession::kDefaultWait) {
    return tmux.WaitUntil(
        [&](const Snapshot& s) {
          return s.rows.size() > kStatusRow && s.rows[kStatusRow].find(text) != std::string::npos;
        },
        &screen, wait);
  };
  ASSERT_TRUE(status("record 1  ")) << screen.Dump();
  // Esc stops the move to the last record.
  tmux.SendKeys({"C-End"});
  ASSERT_TRUE(status("Going to the last record of ordenada")) << screen.Dump();
  EXPECT_TRUE(screen.Contains("Esc stops")) << screen.Dump();
  tmux.SendKeys({"Escape"});
  ASSERT_TRUE(status("Stopped; the table is as it was")) << screen.Dump();
  EXPECT_TRUE(status("record 1  ")) << screen.Dump();
  tmux.SendKeys({"Down"});
  ASSERT_TRUE(status("record 2  ")) << screen.Dump();
  // Left alone, it gets there.
  tmux.SendKeys({"C-End"});
  ASSERT_TRUE(status("record 2000000 of 2000000", kLong)) << screen.Dump();
  EXPECT_EQ(ScreenCells(screen).back().at(1), "n1") << screen.Dump();
  // A search for a text first met near the end of the view, from its start.
  tmux.SendKeys({"C-Home"});
  ASSERT_TRUE(status("record 1 of 2000000")) << screen.Dump();
  tmux.SendKeys({"Right"});
  ASSERT_TRUE(status("nombre: ")) << screen.Dump();
  for (const bool stop : {true, false}) {
    tmux.SendKeys({"/"});
    tmux.SendText("n1");
    tmux.SendKeys({"Enter"});
    if (stop) {
      ASSERT_TRUE(status("Looking for \"n1\" in nombre...")) << screen.Dump();
      ASSERT_TRUE(status("Esc stops")) << screen.Dump();
      tmux.SendKeys({"Escape"});
      ASSERT_TRUE(status("Stopped; the table is as it was")) << screen.Dump();
      EXPECT_TRUE(status("record 1 of 2000000")) << screen.Dump();
    } else {
      ASSERT_TRUE(tmux.WaitUntil(
          [](const Snapshot& s) {
            return s.rows.size() > kStatusRow &&
                   s.rows[kStatusRow].find("record 1 of") == std::string::npos &&
                   s.rows[kStatusRow].find(" of 2000000") != std::string::npos;
          },
          &screen, kLong))
          << screen.Dump();
      const std::vector<std::vector<std::string>> cells = ScreenCells(screen);
      ASSERT_EQ(cells.size(), 22u) << screen.Dump();
    }
  }
  ExpectNoInsides(screen);
  tmux.SendKeys({"q"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

// The processes `pid` has started (its Access reader).
std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::vector<pid_t> children;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
    std::ifstream in(task.path() / "children");
    for (pid_t child; in >> child;) children.push_back(child);
  }
  return children;
}

// An Access table of 1,000 records (n, nombre "c" n), written by the demo's writer.
fs::path MakeAccessThousand(const ScratchDir& dir) {
  RunSql(dir / "origen.db",
         "CREATE TABLE Clientes (n INTEGER, nombre TEXT(20));"
         "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 1000) "
         "INSERT INTO Clientes SELECT i, 'c' || i FROM c;");
  const fs::path file = dir / "mil.mdb";
  const std::string command = "'" + std::string(CLIENTES_SQLITE_TO_ACCESS) + "' '" +
                              (dir / "origen.db").string() + "' Clientes '" + file.string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);
  return file;
}

// Every data row on screen shows n and "c" n.
void ExpectRecordsWhole(const Snapshot& screen) {
  for (const std::vector<std::string>& row : ScreenCells(screen)) {
    ASSERT_GE(row.size(), 2u) << screen.Dump();
    EXPECT_EQ(row[1], "c" + row[0]) << screen.Dump();
  }
}

TEST(TablaAccessReader, AReaderKilledFromOutsideStartsAgainAndTheTableGoesOnAtTheSameRecord) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  ScratchDir dir;
  const fs::path file = MakeAccessThousand(dir);
  const std::string before = ReadFileBytes(file);
  TmuxSession tmux(TablaWith({file.string(), "Clientes"}, dir.path()));
  ASSERT_TRUE(tmux.Started());
  Snapshot screen;
  const auto status = [&](const std::string& text) { return WaitForStatus(tmux, text, &screen); };
  ASSERT_TRUE(status("record 1 of 1000")) << screen.Dump();
  const std::optional<int> tabla = tmux.ProgramPid();
  ASSERT_TRUE(tabla.has_value());
  tmux.SendKeys({"NPage", "NPage", "NPage", "NPage"});
  ASSERT_TRUE(status("record 89 of 1000")) << screen.Dump();
  for (const int signal : {SIGKILL, SIGTERM}) {
    const std::vector<pid_t> readers = ChildrenOf(*tabla);
    ASSERT_EQ(readers.size(), 1u);
    ASSERT_EQ(kill(readers[0], signal), 0);
    // Past the records held: the reader is asked, started again, and answers.
    tmux.SendKeys({"NPage", "NPage", "NPage"});
    ASSERT_TRUE(status(signal == SIGKILL ? "record 155 of 1000" : "record 221 of 1000"))
        << screen.Dump();
    ExpectRecordsWhole(screen);
    ExpectNoInsides(screen);
    const std::vector<pid_t> now = ChildrenOf(*tabla);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_NE(now[0], readers[0]);
  }
  tmux.SendKeys({"C-End"});
  ASSERT_TRUE(status("record 1000 of 1000")) << screen.Dump();
  ExpectRecordsWhole(screen);
  tmux.SendKeys({"q"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
  EXPECT_EQ(ReadFileBytes(file), before);
}

// Sorted by a field, whose order the reader computes and keeps: a reader killed from outside
// computes it again, and the sorted screens go on from where they were, to the last record.
TEST(TablaAccessReader, AReaderKilledFromOutsideUnderASortGoesOnInTheSortedOrder) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  ScratchDir dir;
  const fs::path file = MakeAccessThousand(dir);
  // The n of each record in the order of its nombre, "c" n, as text.
  std::vector<std::string> sorted;
  for (int n = 1; n <= 1000; ++n) sorted.push_back(std::to_string(n));
  std::sort(sorted.begin(), sorted.end());
  TmuxSession tmux(TablaWith({file.string(), "Clientes"}, dir.path()));
  ASSERT_TRUE(tmux.Started());
  Snapshot screen;
  const auto status = [&](const std::string& text) { return WaitForStatus(tmux, text, &screen); };
  // Where the screen's first row stands in the order, every row after it following it.
  const auto sorted_place = [&] {
    ExpectRecordsWhole(screen);
    const std::vector<std::vector<std::string>> cells = ScreenCells(screen);
    EXPECT_EQ(cells.size(), 22u) << screen.Dump();
    if (cells.empty()) return sorted.size();
    const auto place =
        static_cast<size_t>(std::find(sorted.begin(), sorted.end(), cells[0][0]) - sorted.begin());
    EXPECT_LE(place + cells.size(), sorted.size()) << screen.Dump();
    for (size_t r = 0; r < cells.size() && place + r < sorted.size(); ++r) {
      EXPECT_EQ(cells[r][0], sorted[place + r]) << screen.Dump();
    }
    return place;
  };
  ASSERT_TRUE(status("record 1 of 1000")) << screen.Dump();
  const std::optional<int> tabla = tmux.ProgramPid();
  ASSERT_TRUE(tabla.has_value());
  tmux.SendKeys({"Right", "["});
  ASSERT_TRUE(status("\xE2\x86\x91nombre")) << screen.Dump();  // ↑
  tmux.SendKeys({"NPage", "NPage", "NPage", "NPage"});
  ASSERT_TRUE(status("record 89 of 1000")) << screen.Dump();
  const size_t before = sorted_place();
  const std::vector<pid_t> readers = ChildrenOf(*tabla);
  ASSERT_EQ(readers.size(), 1u);
  ASSERT_EQ(kill(readers[0], SIGKILL), 0);
  tmux.SendKeys({"NPage", "NPage", "NPage"});
  ASSERT_TRUE(status("record 155 of 1000")) << screen.Dump();
  EXPECT_EQ(BoxText(screen), "") << screen.Dump();
  ExpectNoInsides(screen);
  EXPECT_EQ(sorted_place(), before + 66);
  tmux.SendKeys({"C-End"});
  ASSERT_TRUE(status("record 1000 of 1000")) << screen.Dump();
  EXPECT_EQ(sorted_place(), sorted.size() - 22);
  const std::vector<pid_t> now = ChildrenOf(*tabla);
  ASSERT_EQ(now.size(), 1u);
  EXPECT_NE(now[0], readers[0]);
  tmux.SendKeys({"q"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

// The data row (from 0) of the current record: the one with the highlighted cell (in the
// highlight's black on white, where the rest of the row is not), or -1.
int CurrentRow(const Snapshot& screen) {
  constexpr int kBlack = 0, kWhite = 7;
  for (size_t r = 2; r + 1 < screen.cells.size(); ++r) {
    bool lit = false, plain = false;
    for (const clientes::e2e::StyledCell& cell : screen.cells[r]) {
      const bool highlighted = cell.bg == kWhite && cell.fg == kBlack;
      lit = lit || highlighted;
      plain = plain || !highlighted;
    }
    if (lit && plain) return static_cast<int>(r) - 2;
  }
  return -1;
}

// The first field of the current record, as shown.
std::string CurrentN(const Snapshot& screen) {
  const auto row = static_cast<size_t>(CurrentRow(screen));
  const std::vector<std::vector<std::string>> cells = ScreenCells(screen);
  return row < cells.size() && !cells[row].empty() ? cells[row][0] : "";
}

TEST(TablaPlaces, RecordNOfNAgreesAfterAnotherProgramInsertsAndDeletes) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  ScratchDir dir;
  const fs::path file = MakeThousand(dir);
  TmuxSession tmux(TablaWith({file.string(), "t"}, dir.path()));
  ASSERT_TRUE(tmux.Started());
  Snapshot screen;
  const auto status = [&](const std::string& text) { return WaitForStatus(tmux, text, &screen); };
  ASSERT_TRUE(status("record 1  ")) << screen.Dump();
  tmux.SendKeys({"C-End"});
  ASSERT_TRUE(status("record 1000 of 1000")) << screen.Dump();
  // A record added at the start and one at the end: counted again at the next key.
  RunSql(file, "INSERT INTO t VALUES (0, 'v0'); INSERT INTO t VALUES (1001, 'v1001');");
  tmux.SendKeys({"Up"});
  ASSERT_TRUE(status("record 1000 of 1002")) << screen.Dump();
  EXPECT_EQ(CurrentN(screen), "999") << screen.Dump();
  tmux.SendKeys({"C-End"});
  ASSERT_TRUE(status("record 1002 of 1002")) << screen.Dump();
  EXPECT_EQ(CurrentN(screen), "1001") << screen.Dump();
  // Records 10 to 500 go: the number follows the records before it.
  RunSql(file, "DELETE FROM t WHERE n BETWEEN 10 AND 500;");
  tmux.SendKeys({"Up"});
  ASSERT_TRUE(status("record 510 of 511")) << screen.Dump();
  EXPECT_EQ(CurrentN(screen), "1000") << screen.Dump();
  tmux.SendKeys({"C-Home"});
  ASSERT_TRUE(status("record 1 of 511")) << screen.Dump();
  EXPECT_EQ(CurrentN(screen), "0") << screen.Dump();
  tmux.SendKeys({"q"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

TEST(TablaPlaces, AFailedFindWhileAnotherProgramDeletesKeepsTheSameRecord) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  ScratchDir dir;
  const fs::path file = MakeThousand(dir);
  TmuxSession tmux(TablaWith({file.string(), "t"}, dir.path()));
  ASSERT_TRUE(tmux.Started());
  Snapshot screen;
  const auto status = [&](const std::string& text) { return WaitForStatus(tmux, text, &screen); };
  ASSERT_TRUE(status("record 1  ")) << screen.Dump();
  tmux.SendKeys({"Right", "/"});
  tmux.SendText("v700");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(status("record 700  ")) << screen.Dump();
  for (const char* deleted : {"n < 43", "n < 95"}) {
    RunSql(file, std::string("DELETE FROM t WHERE ") + deleted + ";");
    tmux.SendKeys({"/"});
    tmux.SendText("zzz");
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(status("\"zzz\" not found below")) << screen.Dump();
    EXPECT_EQ(CurrentN(screen), "700") << deleted << "\n" << screen.Dump();
    EXPECT_EQ(ScreenCells(screen).at(static_cast<size_t>(CurrentRow(screen))).at(1), "v700");
  }
  // The next key works from there, and the count puts the number right.
  tmux.SendKeys({"Down"});
  ASSERT_TRUE(tmux.WaitUntil([](const Snapshot& s) { return CurrentN(s) == "701"; }, &screen))
      << screen.Dump();
  tmux.SendKeys({"C-End"});
  ASSERT_TRUE(status("record 906 of 906")) << screen.Dump();
  tmux.SendKeys({"q"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

TEST(TablaPlaces, ARecordFoundNearTheEndShowsWithTheRecordsBeforeItFillingTheScreen) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  ScratchDir dir;
  const fs::path file = MakeThousand(dir);
  TmuxSession tmux(TablaWith({file.string(), "t"}, dir.path()));
  ASSERT_TRUE(tmux.Started());
  Snapshot screen;
  const auto status = [&](const std::string& text) { return WaitForStatus(tmux, text, &screen); };
  ASSERT_TRUE(status("record 1  ")) << screen.Dump();
  tmux.SendKeys({"Down", "Down", "Right", "/"});
  tmux.SendText("v998");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(status("record 998  ")) << screen.Dump();
  const std::vector<std::vector<std::string>> cells = ScreenCells(screen);
  ASSERT_EQ(cells.size(), 22u) << screen.Dump();
  EXPECT_EQ(cells.front().at(0), "979") << screen.Dump();
  EXPECT_EQ(cells.back().at(0), "1000") << screen.Dump();
  EXPECT_EQ(CurrentN(screen), "998") << screen.Dump();
  // Found away from the end, it stays on the row the cursor was on.
  tmux.SendKeys({"Up", "Up", "Up", "Up", "Up"});
  ASSERT_TRUE(status("record 993  ")) << screen.Dump();
  tmux.SendKeys({"/"});
  tmux.SendText("v50");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(status("\"v50\" not found below")) << screen.Dump();
  tmux.SendKeys({"N"});
  ASSERT_TRUE(status("record 509  ")) << screen.Dump();
  EXPECT_EQ(ScreenCells(screen).at(14).at(0), "509") << screen.Dump();
  EXPECT_EQ(CurrentN(screen), "509") << screen.Dump();
  tmux.SendKeys({"q"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

// 30 PgUp sent at once on a view of 300,000 records that sorts, where each far read runs the
// view again: they move once, by their sum, to the record each one in turn would reach.
TEST(TablaPiledKeys, ThirtyPgUpOnASortingViewMoveOnceToWhereEachInTurnWouldGo) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  ScratchDir dir;
  const fs::path file = dir / "media.db";
  RunSql(file,
         "CREATE TABLE big (id INTEGER PRIMARY KEY, nombre TEXT);"
         "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 300000) "
         "INSERT INTO big SELECT i, 'n' || ((i * 7919) % 300007) FROM c;"
         "CREATE VIEW ordenada AS SELECT id, nombre FROM big ORDER BY nombre DESC;");
  TmuxSession tmux(TablaWith({file.string(), "ordenada"}, dir.path()));
  ASSERT_TRUE(tmux.Started());
  Snapshot screen;
  const auto status = [&](const std::string& text) { return WaitForStatus(tmux, text, &screen); };
  ASSERT_TRUE(status("record 1  ")) << screen.Dump();
  tmux.SendKeys({"C-End"});
  ASSERT_TRUE(status("record 300000 of 300000")) << screen.Dump();
  // Each PgUp goes a screen of 22 records back, the current record staying on the last row.
  const auto start = std::chrono::steady_clock::now();
  tmux.SendKeys(std::vector<std::string>(30, "PPage"));
  ASSERT_TRUE(status("record 299340 of 300000")) << screen.Dump();
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  std::printf("30 PgUp at once: the record shown after %lld ms\n",
              static_cast<long long>(took.count()));
  const Table expected = SqliteRows(file, "SELECT * FROM ordenada LIMIT 22 OFFSET 299318", 22);
  const std::vector<std::vector<std::string>> cells = ScreenCells(screen);
  ASSERT_EQ(cells.size(), 22u) << screen.Dump();
  for (size_t r = 0; r < cells.size(); ++r) {
    EXPECT_EQ(Field(cells[r].at(0)), expected.rows.at(r).at(0)) << r << "\n" << screen.Dump();
  }
  EXPECT_EQ(CurrentRow(screen), 21) << "the current record stays on the last row";
  tmux.SendKeys({"Up"});
  ASSERT_TRUE(status("record 299339 of 300000")) << screen.Dump();
  tmux.SendKeys({"q"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

// tabla started as a job (as a shell with job control starts it) after a line of the
// user's: the user's screen before tabla.
TmuxOptions AfterAShellLine(const fs::path& file, const ScratchDir& dir) {
  TmuxOptions options = TablaWith({}, dir.path());
  options.arguments = {
      "/bin/sh",     "-c", "echo the-users-own-line; exec \"$0\" \"$@\"", options.program.string(),
      file.string(), "t"};
  options.program = TABLA_JOB_PARENT;
  return options;
}

// The screen the user had, and nothing of tabla's over it.
bool ShowsTheUsersScreen(const Snapshot& screen) {
  return screen.Contains("the-users-own-line") && !screen.Contains("record ") &&
         !screen.Contains("\xE2\x94\x82");
}

TEST(TablaScreen, TablaDrawsOnTheAlternateScreenWithTheCursorHiddenAndGivesTheUsersScreenBack) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  ScratchDir dir;
  const fs::path file = MakeThousand(dir);
  Snapshot screen;
  {
    // Browsing: the table alone, the terminal's cursor hidden; q: the user's screen again.
    TmuxSession tmux(AfterAShellLine(file, dir));
    ASSERT_TRUE(tmux.Started());
    ASSERT_TRUE(WaitForStatus(tmux, "record 1  ", &screen)) << screen.Dump();
    EXPECT_FALSE(screen.Contains("the-users-own-line")) << screen.Dump();
    EXPECT_FALSE(screen.cursor_visible) << "the highlighted cell shows the place";
    tmux.SendKeys({"Down"});
    ASSERT_TRUE(WaitForStatus(tmux, "record 2  ", &screen)) << screen.Dump();
    EXPECT_FALSE(screen.cursor_visible);
    tmux.SendKeys({"q"});
    EXPECT_EQ(tmux.WaitForExit(), 0);
    EXPECT_TRUE(tmux.WaitUntil(ShowsTheUsersScreen, &screen)) << screen.Dump();
  }
  {
    // A stop gives the user's screen back; going on draws the table again where it was.
    TmuxSession tmux(AfterAShellLine(file, dir));
    ASSERT_TRUE(tmux.Started());
    ASSERT_TRUE(WaitForStatus(tmux, "record 1  ", &screen)) << screen.Dump();
    tmux.SendKeys({"Down", "Down"});
    ASSERT_TRUE(WaitForStatus(tmux, "record 3  ", &screen)) << screen.Dump();
    const std::optional<int> parent = tmux.ProgramPid();
    ASSERT_TRUE(parent.has_value());
    const std::vector<pid_t> job = ChildrenOf(*parent);
    ASSERT_EQ(job.size(), 1u);
    ASSERT_EQ(kill(job[0], SIGTSTP), 0);
    EXPECT_TRUE(tmux.WaitUntil(ShowsTheUsersScreen, &screen)) << screen.Dump();
    ASSERT_EQ(kill(job[0], SIGCONT), 0);
    ASSERT_TRUE(WaitForStatus(tmux, "record 3  ", &screen)) << screen.Dump();
    EXPECT_FALSE(screen.Contains("the-users-own-line")) << screen.Dump();
    tmux.SendKeys({"Down"});
    ASSERT_TRUE(WaitForStatus(tmux, "record 4  ", &screen)) << screen.Dump();
    tmux.SendKeys({"q"});
    EXPECT_EQ(tmux.WaitForExit(), 0);
  }
  {
    // Ended by a cancel (Ctrl+\\): the user's screen, and one line in plain words below it.
    TmuxSession tmux(AfterAShellLine(file, dir));
    ASSERT_TRUE(tmux.Started());
    ASSERT_TRUE(WaitForStatus(tmux, "record 1  ", &screen)) << screen.Dump();
    tmux.SendBytes("\x1c");
    EXPECT_EQ(tmux.WaitForExit(), 1);
    EXPECT_TRUE(tmux.WaitUntil(ShowsTheUsersScreen, &screen)) << screen.Dump();
    EXPECT_TRUE(screen.Contains("tabla: cancelled.")) << screen.Dump();
    EXPECT_FALSE(screen.Contains("Cancelled at")) << screen.Dump();
  }
}

}  // namespace
}  // namespace clientes::tabla::e2e

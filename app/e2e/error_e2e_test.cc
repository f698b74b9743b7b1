// The real clientes in tmux when something fails: no database file, an empty table, a
// table of three fields, a damaged Access file. Each shows the alert box (or not, with the
// no-alert switch), prints the report on the console, writes error.log and exits with 1.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/e2e/e2e_for_test.h"

namespace clientes::e2e {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr int kRed = 1, kBlue = 4, kWhite = 7, kBrightWhite = 15;

// "W+": bright white, or white in bold where the terminal has only eight colours.
bool IsBrightWhite(const StyledCell& cell) {
  return cell.fg == kBrightWhite || (cell.fg == kWhite && cell.bold);
}

// Every row of the screen as 80 cells, one after the other: a line the console wrapped at
// the right edge reads as one text again.
std::string Joined(const Snapshot& screen) {
  std::string text;
  for (int r = 0; r < screen.height; ++r) text += screen.Text(r, 0, screen.width - 1);
  return text;
}

bool RowStartsWith(const Snapshot& screen, const std::string& start) {
  for (const std::string& row : screen.rows) {
    if (row.starts_with(start)) return true;
  }
  return false;
}

int RowsStartingWith(const Snapshot& screen, const std::string& start) {
  int count = 0;
  for (const std::string& row : screen.rows) count += row.starts_with(start) ? 1 : 0;
  return count;
}

// The console report after the alert: the message, an empty line, where the error
// happened and one line for MAIN, which called it.
void ExpectConsoleReport(const Snapshot& screen, const std::string& message_start,
                         const std::string& message_part) {
  EXPECT_TRUE(RowStartsWith(screen, message_start)) << screen.Dump();
  EXPECT_NE(Joined(screen).find(message_part), std::string::npos) << screen.Dump();
  EXPECT_EQ(RowsStartingWith(screen, "Error at ...: "), 1) << screen.Dump();
  EXPECT_EQ(RowsStartingWith(screen, "Called from : "), 1) << screen.Dump();
  EXPECT_TRUE(RowStartsWith(screen, "Called from : MAIN(")) << screen.Dump();
  EXPECT_FALSE(FindAlertBox(screen)) << "the box is still on screen:\n" << screen.Dump();
}

// error.log holds one report, of the error shown.
void ExpectOneLoggedReport(const fs::path& dir, const std::string& subsystem,
                           const std::string& operation) {
  const std::optional<std::string> log = ReadFile(dir / "error.log");
  ASSERT_TRUE(log) << "no error.log";
  EXPECT_EQ(CountOf(*log, " Quavelin Error Log "), 1);
  EXPECT_EQ(CountOf(*log, "Subsystem Call ....: "), 1);
  EXPECT_NE(log->find("Subsystem Call ....: " + subsystem + "\r\n"), std::string::npos) << *log;
  EXPECT_NE(log->find("Operation .........: " + operation + "\r\n"), std::string::npos) << *log;
}

std::string WithoutBlanks(std::string text) {
  std::erase(text, ' ');
  return text;
}

// The alert box of the default handler, as its layout rules place it on 80 by 25: the
// message lines centred, an empty line, the single choice "Quit" highlighted, all in
// white on red with a single-line frame.
void ExpectQuitAlertLayout(const Snapshot& screen, const AlertBox& box) {
  ASSERT_GE(box.lines.size(), 3u) << screen.Dump();
  const size_t n = box.lines.size() - 2;  // message lines
  EXPECT_EQ(box.lines[n], "");
  EXPECT_EQ(box.lines[n + 1], "Quit");
  size_t longest = 0;
  for (size_t i = 0; i < n; ++i) {
    EXPECT_LE(box.lines[i].size(), 58u) << "line " << i << ": " << box.lines[i];
    longest = std::max(longest, box.lines[i].size());
  }
  const int message_width = static_cast<int>(longest) + (n == 1 ? 4 : 0);
  const int width = std::max(message_width, 8) + 2;
  const int top = static_cast<int>(std::trunc((24.0 - (static_cast<double>(n) + 4)) / 2 + 0.5));
  const int left = static_cast<int>(std::trunc((79.0 - (width + 2)) / 2 + 0.5));
  EXPECT_EQ(box.top, top);
  EXPECT_EQ(box.left, left);
  EXPECT_EQ(box.bottom, top + static_cast<int>(n) + 3);
  EXPECT_EQ(box.right, left + width + 1);

  for (size_t i = 0; i < n; ++i) {
    const int length = static_cast<int>(box.lines[i].size());
    const int start = left + 1 + static_cast<int>(std::trunc((width - length) / 2.0 + 0.5));
    EXPECT_EQ(screen.Text(top + 1 + static_cast<int>(i), start, start + length - 1), box.lines[i])
        << "line " << i << " is not centred\n"
        << screen.Dump();
  }
  const int choice_row = top + static_cast<int>(n) + 2;
  const int choice_start = left + (width - 8) / 2 + 2;
  EXPECT_EQ(screen.Text(choice_row, choice_start, choice_start + 5), " Quit ") << screen.Dump();

  for (int r = box.top; r <= box.bottom; ++r) {
    for (int c = box.left; c <= box.right; ++c) {
      const StyledCell& cell = screen.cells[static_cast<size_t>(r)][static_cast<size_t>(c)];
      const bool in_choice = r == choice_row && c >= choice_start && c <= choice_start + 5;
      EXPECT_EQ(cell.bg, in_choice ? kBlue : kRed) << "row " << r << ", column " << c;
      if (cell.glyph != " ") {
        EXPECT_TRUE(IsBrightWhite(cell)) << "row " << r << ", column " << c << ": " << cell.fg;
      }
    }
  }
}

TEST(ClientesErrors, WithoutTheDatabaseFileTheAlertShowsTheConnectionStringThenTheReport) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  TempDir dir;
  TmuxOptions options = ClientesIn(dir.path());
  options.alternate_screen = false;  // the report stays in view after the end
  TmuxSession tmux(options);
  ASSERT_TRUE(tmux.Started());

  Snapshot screen;
  ASSERT_TRUE(
      tmux.WaitUntil([](const Snapshot& s) { return FindAlertBox(s).has_value(); }, &screen))
      << screen.Dump();
  const AlertBox box = *FindAlertBox(screen);
  ExpectQuitAlertLayout(screen, box);
  // The message breaks at each ";" of the connection string.
  ASSERT_GE(box.lines.size(), 6u) << screen.Dump();
  const size_t n = box.lines.size() - 2;
  EXPECT_TRUE(box.lines[0].starts_with("Error adodb.connection/")) << box.lines[0];
  EXPECT_EQ(box.lines[n - 3], "Data Source=.\\taller.mdb");
  EXPECT_EQ(box.lines[n - 2], "Mode=ReadWrite|Share Deny None");
  EXPECT_EQ(box.lines[n - 1], "Persist Security Info=False)");
  std::string first_part;
  for (size_t i = 0; i + 3 < n; ++i) first_part += box.lines[i];
  EXPECT_TRUE(first_part.ends_with("Provider=Microsoft.Jet.OLEDB.4.0")) << first_part;
  EXPECT_NE(WithoutBlanks(first_part)
                .find(WithoutBlanks(": OPEN Arguments: ( [ 1] = Type: C Val: Provider=")),
            std::string::npos)
      << first_part;

  // Esc closes the box and opens it again; Enter quits.
  tmux.SendKeys({"Escape"});
  EXPECT_FALSE(tmux.WaitForExit(milliseconds(500)));
  EXPECT_TRUE(tmux.WaitUntil([](const Snapshot& s) { return FindAlertBox(s).has_value(); }));
  tmux.SendKeys({"Enter"});
  EXPECT_EQ(tmux.WaitForExit(), 1);
  screen = tmux.Capture();
  ExpectConsoleReport(
      screen, "Error adodb.connection/",
      ": OPEN Arguments: ( [ 1] = Type: C Val: " +
          std::string("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=.\\taller.mdb;"
                      "Mode=ReadWrite|Share Deny None;Persist Security Info=False)"));
  ExpectOneLoggedReport(dir.path(), "adodb.connection", "OPEN");
}

struct NoAlertCase {
  const char* name;
  std::vector<std::string> arguments;
  std::vector<std::pair<std::string, std::string>> environment;
};
void PrintTo(const NoAlertCase& c, std::ostream* out) { *out << c.name; }

class NoAlertSwitch : public ::testing::TestWithParam<NoAlertCase> {};

TEST_P(NoAlertSwitch, ReportsAndEndsWithoutABox) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  TempDir dir;
  TmuxOptions options = ClientesIn(dir.path());
  options.alternate_screen = false;
  options.arguments = GetParam().arguments;
  options.environment = GetParam().environment;
  TmuxSession tmux(options);
  ASSERT_TRUE(tmux.Started());
  EXPECT_EQ(tmux.WaitForExit(), 1);  // no key is sent: nothing waits for one
  const Snapshot screen = tmux.Capture();
  ExpectConsoleReport(screen, "Error adodb.connection/",
                      ": OPEN Arguments: ( [ 1] = Type: C Val: ");
  ExpectOneLoggedReport(dir.path(), "adodb.connection", "OPEN");
}

INSTANTIATE_TEST_SUITE_P(ClientesErrors, NoAlertSwitch,
                         ::testing::Values(NoAlertCase{"Argument", {"//NOALERT"}, {}},
                                           NoAlertCase{"ArgumentInLowerCase", {"//noalert"}, {}},
                                           NoAlertCase{"Tornelt", {}, {{"TORNELT", "//NOALERT"}}},
                                           NoAlertCase{
                                               "BrisvelWhenTorneltIsEmpty",
                                               {},
                                               {{"TORNELT", ""}, {"BRISVEL", "x,NOALERT"}}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClientesErrors, AnEmptyTableIsReportedAsTheRejectedMoveFirst) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  TempDir dir;
  WriteTaller(dir.path(), FixtureTable{"Numero INTEGER, Nombre VARCHAR(30), Telefono VARCHAR(12), "
                                       "Ciudad VARCHAR(20), Alta DATE, Saldo CURRENCY",
                                       {}});
  TmuxOptions options = ClientesIn(dir.path());
  options.alternate_screen = false;
  options.environment = {{"TORNELT", "//NOALERT"}};
  TmuxSession tmux(options);
  ASSERT_TRUE(tmux.Started());
  EXPECT_EQ(tmux.WaitForExit(), 1);
  const Snapshot screen = tmux.Capture();
  ExpectConsoleReport(screen, "Error adodb.recordset/", ": MOVEFIRST Arguments: ()");
  ExpectOneLoggedReport(dir.path(), "adodb.recordset", "MOVEFIRST");
}

// The sixth column's callback asks for field 3 of a result of three fields: the first
// stabilisation fails while it measures the columns, before anything of the browse shows.
TEST(ClientesErrors, AThreeFieldTableFailsBeforeTheBrowseIsPainted) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  TempDir dir;
  WriteTaller(dir.path(), FixtureTable{"Numero INTEGER, Nombre VARCHAR(30), Ciudad VARCHAR(20)",
                                       {{int64_t{1}, "Ana Muñoz", "Málaga"},
                                        {int64_t{2}, "Íñigo Peña", "Cádiz"}}});
  TmuxOptions options = ClientesIn(dir.path());
  options.alternate_screen = false;
  TmuxSession tmux(options);
  ASSERT_TRUE(tmux.Started());
  Snapshot screen;
  ASSERT_TRUE(
      tmux.WaitUntil([](const Snapshot& s) { return FindAlertBox(s).has_value(); }, &screen))
      << screen.Dump();
  ExpectQuitAlertLayout(screen, *FindAlertBox(screen));
  EXPECT_FALSE(screen.Contains("Columna")) << screen.Dump();
  EXPECT_FALSE(screen.Contains("Ana Mu")) << screen.Dump();
  EXPECT_TRUE(FindAlertBox(screen)->lines[0].starts_with("Error ")) << screen.Dump();

  tmux.SendKeys({"q"});
  EXPECT_EQ(tmux.WaitForExit(), 1);
  screen = tmux.Capture();
  EXPECT_TRUE(RowStartsWith(screen, "Error ")) << screen.Dump();
  EXPECT_FALSE(screen.Contains("Columna")) << screen.Dump();
  EXPECT_TRUE(RowStartsWith(screen, "Called from : ")) << screen.Dump();
  const std::optional<std::string> log = ReadFile(dir / "error.log");
  ASSERT_TRUE(log);
  EXPECT_EQ(CountOf(*log, " Quavelin Error Log "), 1);
}

// Started in a directory that no longer exists: the data source cannot make the file's
// path, and that failure is reported like any other, with its own text.
TEST(ClientesErrors, AStartInARemovedDirectoryIsReported) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  TempDir dir;
  const fs::path gone = dir / "gone";
  fs::create_directory(gone);
  TmuxOptions options = ClientesIn(gone);
  options.program = "/bin/sh";
  options.arguments = {"-c", "rmdir \"$PWD\" && exec \"$0\"", CLIENTES_BINARY};
  options.alternate_screen = false;
  options.environment = {{"TORNELT", "//NOALERT"}};
  TmuxSession tmux(options);
  ASSERT_TRUE(tmux.Started());
  EXPECT_EQ(tmux.WaitForExit(), 1) << tmux.Capture().Dump();
  const Snapshot screen = tmux.Capture();
  ExpectConsoleReport(screen, "Error adodb.connection/", "cannot make absolute path");
  EXPECT_FALSE(fs::exists(gone));
}

// Damaged copies of a real Access file, named taller.mdb: each gives an error report that
// says what is wrong and exit code 1 within a few seconds, neither a hang nor a crash.
struct DamageCase {
  const char* name;
  void (*damage)(std::string& bytes);
  const char* says;  // part of the report's message
};
void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }

class DamagedAccessFile : public ::testing::TestWithParam<DamageCase> {};

fs::path AccessFixtures() { return CLIENTES_ACCESS_FIXTURES; }

TEST_P(DamagedAccessFile, IsReportedWithoutHangingOrCrashing) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  const fs::path original = AccessFixtures() / "jet4-test.mdb";
  std::optional<std::string> bytes = ReadFile(original);
  ASSERT_TRUE(bytes);
  GetParam().damage(*bytes);
  TempDir dir;
  {
    std::ofstream out(dir / "taller.mdb", std::ios::binary);
    out << *bytes;
  }
  TmuxOptions options = ClientesIn(dir.path());
  options.alternate_screen = false;
  options.environment = {{"TORNELT", "//NOALERT"}};
  TmuxSession tmux(options);
  ASSERT_TRUE(tmux.Started());
  EXPECT_EQ(tmux.WaitForExit(milliseconds(5'000)), 1) << tmux.Capture().Dump();
  const Snapshot screen = tmux.Capture();
  EXPECT_TRUE(RowStartsWith(screen, "Error adodb.")) << screen.Dump();
  EXPECT_NE(Joined(screen).find(GetParam().says), std::string::npos) << screen.Dump();
  EXPECT_TRUE(RowStartsWith(screen, "Called from : MAIN(")) << screen.Dump();
  const std::optional<std::string> log = ReadFile(dir / "error.log");
  ASSERT_TRUE(log) << "no error.log";
  EXPECT_EQ(CountOf(*log, " Quavelin Error Log "), 1);
}

INSTANTIATE_TEST_SUITE_P(
    ClientesErrors, DamagedAccessFile,
    ::testing::Values(
        // Intact, but it has no Clientes table.
        DamageCase{"IntactWithoutClientes", [](std::string&) {}, "\"Clientes\" is not found"},
        DamageCase{"HeaderPageOnly", [](std::string& b) { b.resize(4096); },
                   "is damaged: it refers to pages past the end of the file"},
        DamageCase{"CutAtAPageBoundary", [](std::string& b) { b.resize(30 * 4096); },
                   "is damaged: it refers to pages past the end of the file"},
        DamageCase{"CutInsideAPage", [](std::string& b) { b.resize(b.size() / 2 + 123); },
                   "is damaged: it ends inside a page"},
        DamageCase{"CatalogOverwritten",
                   [](std::string& b) {
                     for (size_t i = 4096; i < 4096 * 16 && i < b.size(); ++i) {
                       b[i] = static_cast<char>(0xA5 ^ (i * 7));
                     }
                   },
                   "is damaged and cannot be read"},
        DamageCase{"HeaderZeroed",
                   [](std::string& b) { std::fill(b.begin(), b.begin() + 4096, '\0'); },
                   "is not a database of a known format"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace clientes::e2e

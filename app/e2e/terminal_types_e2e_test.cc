// The real clientes in tmux on terminal types other than tmux's own: the bottom right cell
// drawn where automatic margins cannot be turned off, entries from other packages and from
// a family, a type that is refused, the alert on terminals without colours, and keys that
// come with Alt in front.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/e2e/e2e_for_test.h"

namespace clientes::e2e {
namespace {

using std::chrono::milliseconds;

// n records whose six columns (five of 12 characters, one of 15, one blank between) fill
// the 80 columns exactly: each row's last character, a "Z", is in the last column.
FixtureTable ToTheRightEdge(int n) {
  FixtureTable table;
  table.columns =
      "A VARCHAR(12), B VARCHAR(12), C VARCHAR(12), D VARCHAR(12), E VARCHAR(12), F VARCHAR(15)";
  for (int k = 1; k <= n; ++k) {
    std::vector<SqlValue> row;
    char text[32];
    for (char letter : std::string("abcde")) {
      std::snprintf(text, sizeof text, "%c%011d", letter, k);
      row.emplace_back(std::string(text));
    }
    std::snprintf(text, sizeof text, "f%013dZ", k);
    row.emplace_back(std::string(text));
    table.rows.push_back(std::move(row));
  }
  return table;
}

// The row of record k as the browse shows it.
std::string RecordRow(int k) {
  char text[96];
  std::snprintf(text, sizeof text, "a%011d b%011d c%011d d%011d e%011d f%013dZ", k, k, k, k, k, k);
  return text;
}

std::string TestName(std::string name) {
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  return name;
}

bool Installed(const std::string& term) {
  return std::system(("infocmp " + term + " >/dev/null 2>&1").c_str()) == 0;
}

class BottomRightCell : public ::testing::TestWithParam<const char*> {};

TEST_P(BottomRightCell, ShowsOnTheFirstScreenAndAfterAScroll) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  if (!Installed(GetParam())) GTEST_SKIP() << GetParam() << " has no terminfo entry here";
  TempDir dir;
  WriteTaller(dir.path(), ToTheRightEdge(30));
  TmuxOptions options = ClientesIn(dir.path());
  options.environment = {{"TERM", GetParam()}};
  TmuxSession tmux(options);
  ASSERT_TRUE(tmux.Started());
  Snapshot screen;
  ASSERT_TRUE(
      tmux.WaitUntil([](const Snapshot& s) { return s.rows[24] == RecordRow(24); }, &screen))
      << screen.Dump();
  EXPECT_EQ(screen.Text(24, 79, 79), "Z");
  EXPECT_TRUE(screen.rows[0].starts_with("Columna 1")) << screen.Dump();

  // The 24th Down scrolls the window by a line: record 25 comes in at the bottom.
  tmux.SendKeys(std::vector<std::string>(24, "Down"));
  ASSERT_TRUE(tmux.WaitUntil(
      [](const Snapshot& s) { return s.rows[24] == RecordRow(25) && s.rows[1] == RecordRow(2); },
      &screen))
      << screen.Dump();
  EXPECT_EQ(screen.Text(24, 79, 79), "Z");
  EXPECT_TRUE(screen.rows[0].starts_with("Columna 1")) << "the screen scrolled\n" << screen.Dump();
  tmux.SendKeys({"Escape"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(TerminalTypes, BottomRightCell,
                         ::testing::Values("screen", "screen-256color", "tmux-256color",
                                           "xterm-256color", "linux"),
                         [](const auto& info) { return TestName(info.param); });

struct TypeCase {
  const char* term;
  const char* drawn_as;  // the family's entry, or nullptr when the type has its own
};
void PrintTo(const TypeCase& c, std::ostream* out) { *out << c.term; }

class OtherTerminalTypes : public ::testing::TestWithParam<TypeCase> {};

TEST_P(OtherTerminalTypes, StartAndBrowse) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  const TypeCase& type = GetParam();
  if (!type.drawn_as && !Installed(type.term)) {
    GTEST_SKIP() << type.term << " has no terminfo entry here (scripts/setup installs it)";
  }
  TempDir dir;
  WriteTaller(dir.path(), NumberedCustomers(30));
  TmuxOptions options = ClientesIn(dir.path());
  options.environment = {{"TERM", type.term}};
  options.stderr_file = dir / "stderr.txt";
  TmuxSession tmux(options);
  ASSERT_TRUE(tmux.Started());
  ASSERT_TRUE(WaitForWindow(tmux, 1, 24, 1));
  tmux.SendKeys({"Down", "Down"});
  EXPECT_TRUE(WaitForWindow(tmux, 1, 24, 3));
  tmux.SendKeys({"Escape"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
  const std::string expected = type.drawn_as
                                   ? "clientes: the terminal type '" + std::string(type.term) +
                                         "' is not known here; drawn as '" + type.drawn_as + "'\n"
                                   : "";
  EXPECT_EQ(ReadFile(dir / "stderr.txt").value_or("?"), expected);
}

INSTANTIATE_TEST_SUITE_P(TerminalTypes, OtherTerminalTypes,
                         ::testing::Values(TypeCase{"alacritty", nullptr},
                                           TypeCase{"xterm-kitty", nullptr},
                                           TypeCase{"foot", nullptr},
                                           TypeCase{"xterm-nosuchthing", "xterm-256color"},
                                           TypeCase{"wezterm", "xterm-256color"},
                                           TypeCase{"tmux-nosuchthing", "tmux-256color"}),
                         [](const auto& info) { return TestName(info.param.term); });

TEST(TerminalTypes, ATypeOfNoKnownFamilyIsRefusedInOneLine) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  TempDir dir;
  WriteTaller(dir.path(), NumberedCustomers(3));
  TmuxOptions options = WithShellAfter(ClientesIn(dir.path()), dir / "stty.txt");
  options.environment = {{"TERM", "nonsense"}};
  options.stderr_file = dir / "stderr.txt";
  TmuxSession tmux(options);
  ASSERT_TRUE(tmux.Started());
  EXPECT_EQ(tmux.WaitForExit(), 1);
  const std::string refusal = ReadFile(dir / "stderr.txt").value_or("");
  EXPECT_EQ(CountOf(refusal, "\n"), 1) << refusal;
  EXPECT_TRUE(refusal.starts_with("clientes: the terminal type 'nonsense' (TERM)")) << refusal;
  EXPECT_NE(refusal.find("install its terminfo entry, or set TERM to a known type"),
            std::string::npos)
      << refusal;
  ExpectWorkingShell(tmux);
  ExpectNormalModes(dir / "stty.txt");
}

class AlertWithoutColours : public ::testing::TestWithParam<const char*> {};

// Without colours, white on red and white on blue look alike: the selected choice must still
// stand out from the message.
TEST_P(AlertWithoutColours, TheSelectedChoiceDiffersFromTheMessage) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  if (!Installed(GetParam())) GTEST_SKIP() << GetParam() << " has no terminfo entry here";
  TempDir dir;  // no taller.mdb: the alert of the failed Open
  TmuxOptions options = ClientesIn(dir.path());
  options.environment = {{"TERM", GetParam()}};
  options.alternate_screen = false;
  TmuxSession tmux(options);
  ASSERT_TRUE(tmux.Started());
  Snapshot screen;
  ASSERT_TRUE(
      tmux.WaitUntil([](const Snapshot& s) { return FindAlertBox(s).has_value(); }, &screen))
      << screen.Dump();
  const AlertBox box = *FindAlertBox(screen);
  const int choice_row = box.bottom - 1;
  const size_t quit = screen.rows[static_cast<size_t>(choice_row)].find("Quit");
  ASSERT_NE(quit, std::string::npos) << screen.Dump();
  const StyledCell& choice = screen.cells[static_cast<size_t>(choice_row)][quit];
  const std::string& first_line = screen.rows[static_cast<size_t>(box.top + 1)];
  const size_t error = first_line.find("Error");
  ASSERT_NE(error, std::string::npos) << screen.Dump();
  const StyledCell& message = screen.cells[static_cast<size_t>(box.top + 1)][error];
  EXPECT_TRUE(choice.reverse != message.reverse || choice.bold != message.bold)
      << "choice reverse " << choice.reverse << " bold " << choice.bold << "; message reverse "
      << message.reverse << " bold " << message.bold;
  tmux.SendKeys({"Enter"});
  EXPECT_EQ(tmux.WaitForExit(), 1);
}

INSTANTIATE_TEST_SUITE_P(TerminalTypes, AlertWithoutColours,
                         ::testing::Values("vt100", "xterm-mono"),
                         [](const auto& info) { return TestName(info.param); });

// A terminal that sends Alt+key as Esc in front of the key's sequence: Alt+Down is not Esc
// and changes nothing; a lone Esc still ends the program. Ctrl+Z is a key that changes
// nothing, not a stop.
TEST(TerminalKeys, AltWithEscInFrontAndCtrlZChangeNothing) {
  CLIENTES_SKIP_WITHOUT_TMUX();
  TempDir dir;
  WriteTaller(dir.path(), NumberedCustomers(30));
  TmuxSession tmux(ClientesIn(dir.path()));
  ASSERT_TRUE(tmux.Started());
  ASSERT_TRUE(WaitForWindow(tmux, 1, 24, 1));
  const Snapshot screen = tmux.Capture();
  tmux.SendBytes("\x1b\x1b[B");
  EXPECT_TRUE(tmux.HoldsStill(screen, milliseconds(300))) << DescribeWindow(tmux.Capture());
  tmux.SendKeys({"C-z"});
  EXPECT_TRUE(tmux.HoldsStill(screen, milliseconds(300))) << DescribeWindow(tmux.Capture());
  EXPECT_FALSE(tmux.WaitForExit(milliseconds(100)));
  tmux.SendKeys({"Down"});
  EXPECT_TRUE(WaitForWindow(tmux, 1, 24, 2));
  tmux.SendKeys({"Escape"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

}  // namespace
}  // namespace clientes::e2e

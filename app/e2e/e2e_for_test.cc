/*
 * Prepares the directory and start options for a run of the program, then checks what it showed
 * and how it left its terminal. The terminal check spans three functions: WithShellAfter adds
 * shell commands to the options before the session starts, ExpectWorkingShell waits for their
 * marker and types a line, and ExpectNormalModes parses the modes they saved. Call that last one
 * only once the marker has shown, since the file may be missing or partial before.
 */
#include "app/e2e/e2e_for_test.h"

#include <fstream>
#include <set>
#include <sstream>

namespace clientes::e2e {

namespace fs = std::filesystem;

TmuxOptions ClientesIn(const fs::path& directory) {
  TmuxOptions options;
  options.program = CLIENTES_BINARY;
  options.directory = directory;
  return options;
}

void WriteTaller(const fs::path& directory, const FixtureTable& table) {
  std::string error;
  ASSERT_TRUE(WriteClientes(directory / "taller.mdb", table, &error)) << error;
}

std::optional<std::string> ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

int CountOf(const std::string& haystack, const std::string& text) {
  int count = 0;
  // Resuming one character after each match counts overlapping ones too: "aa" occurs twice in
  // "aaa".
  for (size_t at = haystack.find(text); at != std::string::npos; at = haystack.find(text, at + 1)) {
    ++count;
  }
  return count;
}

::testing::AssertionResult WaitForWindow(TmuxSession& tmux, int first, int last,
                                         int highlight_row) {
  Snapshot screen;
  if (tmux.WaitUntil([&](const Snapshot& s) { return ShowsRecords(s, first, last, highlight_row); },
                     &screen)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << DescribeWindow(screen);
}

TmuxOptions WithShellAfter(TmuxOptions options, const std::filesystem::path& stty_file) {
  // stty runs before the marker is printed, so a visible SHELL-BACK means the modes are already on
  // file.
  options.after =
      "stty -a > '" + stty_file.string() + "'\necho SHELL-BACK\nread line\necho \"typed:$line\"";
  return options;
}

void ExpectNormalModes(const std::filesystem::path& stty_file) {
  const std::optional<std::string> stty = ReadFile(stty_file);
  ASSERT_TRUE(stty) << "stty did not run";
  std::set<std::string> words;
  std::string word;
  // The added space ends the last word, which would otherwise never reach the set.
  for (char c : *stty + " ") {
    if (c == ' ' || c == ';' || c == '\n') {
      if (!word.empty()) words.insert(word);
      word.clear();
    } else {
      word += c;
    }
  }
  // stty prints a mode that is off with a leading dash, as "-echo"; whole words keep "echo" from
  // matching "echoe".
  for (const std::string mode : {"icanon", "echo", "isig", "icrnl", "opost"}) {
    EXPECT_TRUE(words.contains(mode) && !words.contains("-" + mode)) << mode << " is off\n"
                                                                     << *stty;
  }
}

void ExpectWorkingShell(TmuxSession& tmux) {
  Snapshot screen;
  ASSERT_TRUE(tmux.WaitForText("SHELL-BACK", &screen)) << screen.Dump();
  for (size_t r = 0; r < screen.rows.size(); ++r) {
    if (screen.rows[r] != "SHELL-BACK") continue;
    EXPECT_EQ(screen.cells[r][0].bg, -1) << "colours were not reset";
    EXPECT_FALSE(screen.cells[r][0].reverse);
  }
  EXPECT_TRUE(screen.cursor_visible) << "the cursor stays hidden";
  tmux.SendText("hola mundo");
  tmux.SendKeys({"Enter"});
  // The bare row is the terminal's echo, the "typed:" row the shell's answer, so both must show.
  EXPECT_TRUE(tmux.WaitUntil(
      [](const Snapshot& s) {
        bool echoed = false, read_back = false;
        for (const std::string& row : s.rows) {
          echoed = echoed || row == "hola mundo";
          read_back = read_back || row == "typed:hola mundo";
        }
        return echoed && read_back;
      },
      &screen))
      << screen.Dump();
  EXPECT_TRUE(tmux.WaitForAfterCommands());
}

}  // namespace clientes::e2e

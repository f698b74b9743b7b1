// A program run in a real terminal for end-to-end tests: a private tmux server with one
// detached session of a given size, driven with send-keys and read with capture-pane.
//
// Each TmuxSession owns its server (a socket of its own, no configuration file) and a
// control directory beside the program's working directory; the destructor kills the
// server and removes the control directory. The program runs through a small shell
// script that records its process id and exit status in the control directory and then
// keeps the pane open, so the screen stays exactly as the program left it (tmux's own
// remain-on-exit would scroll the pane to print its "Pane is dead" line). Optional shell
// commands run after the program, in the same terminal, to check what it gave back.
//
// Nothing here throws on a tmux failure: commands that fail leave empty captures, and the
// waits report false at their deadline, so a test fails with a readable screen dump.
// Available() tells whether tmux can run at all (tests skip without it).
#ifndef CLIENTES_TESTING_TERMINAL_TMUX_SESSION_H_
#define CLIENTES_TESTING_TERMINAL_TMUX_SESSION_H_

#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace clientes::e2e {

// One screen cell as capture-pane -e shows it. Colours are the terminal's colour numbers
// (0 black, 1 red, 4 blue, 7 white, 8-15 their bright forms); -1 is the default colour.
struct StyledCell {
  // One character with its combining marks, UTF-8; "" in the second cell of a character of
  // double width.
  std::string glyph = " ";
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool reverse = false;
  friend bool operator==(const StyledCell&, const StyledCell&) = default;
};

// What the pane showed at one moment.
struct Snapshot {
  std::vector<std::string> rows;               // one per screen row, trailing blanks removed
  std::vector<std::vector<StyledCell>> cells;  // rows x columns
  int cursor_row = -1;
  int cursor_col = -1;
  bool cursor_visible = false;
  int width = 0;
  int height = 0;

  // Every row, numbered, for failure messages.
  std::string Dump() const;
  // True when some row contains 'text'.
  bool Contains(std::string_view text) const;
  // The text of columns [first, last] of a row, blanks kept.
  std::string Text(int row, int first, int last) const;
};

struct TmuxOptions {
  std::filesystem::path program;                                 // the executable
  std::vector<std::string> arguments;                            // its command-line arguments
  std::filesystem::path directory;                               // its working directory
  std::vector<std::pair<std::string, std::string>> environment;  // added to a clean one
  int columns = 80;
  int rows = 25;
  bool alternate_screen = true;                      // false: tmux ignores the alternate screen
  std::optional<std::filesystem::path> stderr_file;  // standard error goes there
  std::string after;                                 // shell commands run after the program ends
};

class TmuxSession {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kDefaultWait{10'000};

  // Whether a tmux client can be run.
  static bool Available();

  // Starts the server and the program. Started() tells whether that worked.
  explicit TmuxSession(TmuxOptions options);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  bool Started() const noexcept { return started_; }
  const std::filesystem::path& control_directory() const noexcept { return control_; }

  // Named keys as send-keys knows them (Down, NPage, C-Home, Escape, C-c, M-c, BTab, ...),
  // all in one send-keys command so they reach the terminal together.
  void SendKeys(const std::vector<std::string>& keys);
  void SendKeys(std::initializer_list<std::string> keys) {
    SendKeys(std::vector<std::string>(keys));
  }
  // Text typed literally (send-keys -l).
  void SendText(std::string_view text);
  // Bytes sent to the program as they stand, escape bytes included (send-keys -H).
  void SendBytes(std::string_view bytes);
  // The terminal device of the pane ("/dev/pts/N"), or nothing.
  std::optional<std::string> PaneTty();
  // Resizes the window (and so the terminal) to columns x rows.
  void Resize(int columns, int rows);
  // Closes the pane, as closing a terminal window does: the terminal is hung up.
  void ClosePane();
  // From now on, appends everything the program writes to the terminal to 'file'.
  void PipeOutputTo(const std::filesystem::path& file);

  Snapshot Capture();
  // Polls the screen every 15 ms until 'ready' holds or the deadline passes. The last
  // snapshot taken is left in *last when given.
  bool WaitUntil(const std::function<bool(const Snapshot&)>& ready, Snapshot* last = nullptr,
                 std::chrono::milliseconds timeout = kDefaultWait);
  bool WaitForText(std::string_view text, Snapshot* last = nullptr,
                   std::chrono::milliseconds timeout = kDefaultWait);
  // Polls for 'period' and answers false as soon as the screen differs from 'expected'
  // (text, colours and cursor): the way to see that a key changed nothing.
  bool HoldsStill(const Snapshot& expected, std::chrono::milliseconds period);

  // The program's process id, once its script has started it.
  std::optional<int> ProgramPid(std::chrono::milliseconds timeout = kDefaultWait);
  // The program's exit status once it has ended (128 + n after signal n), or nothing at
  // the deadline.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout = kDefaultWait);
  // True when the commands of TmuxOptions::after have all run.
  bool WaitForAfterCommands(std::chrono::milliseconds timeout = kDefaultWait);

 private:
  // Runs one tmux command on this session's server; returns its standard output, or
  // nothing when it failed.
  std::optional<std::string> Tmux(std::vector<std::string> arguments);
  // The content of a file of the control directory once it is there and not empty.
  std::optional<std::string> WaitForFile(const std::string& name,
                                         std::chrono::milliseconds timeout);

  TmuxOptions options_;
  std::string socket_;
  std::filesystem::path control_;
  bool started_ = false;
};

}  // namespace clientes::e2e

#endif  // CLIENTES_TESTING_TERMINAL_TMUX_SESSION_H_

/*
 * Runs a program in a pane of a private tmux server and reads the screen back as styled cells. The
 * constructor writes a shell script into a control folder and starts tmux on it; the script leaves
 * the program's pid, its exit status and the end of the after-commands there as files, which
 * WaitForFile polls for. The session's commands go through Tmux, and Capture has ParseStyledLines
 * turn the printed screen into cells; the waits on the screen call Capture again until a condition
 * holds or time runs out.
 */
#include "testing/terminal/tmux_session.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "core/utf8.h"
#include "testing/terminal/processes.h"
#include "unicode/screen_clusters.h"

namespace clientes::e2e {

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr milliseconds kPollInterval{15};
constexpr char kSessionName[] = "main";
constexpr char kCursorMarker[] = "CURSOR";

// The environment of tmux clients: ours, in a UTF-8 locale, outside any tmux we run in.
std::vector<std::string> ClientEnvironment() {
  return EnvironmentWith({"LC_ALL=C.UTF-8", "LANG=C.UTF-8"}, {"TMUX", "TMUX_PANE"});
}

std::string ShellQuote(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    // A quote cannot be escaped inside single quotes, so it ends them, adds an escaped one and
    // opens them again: it's becomes 'it'\''s'.
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// The terminal type the program is told about: tmux's own when this machine knows it.
std::string TerminalType() {
  // A static, so infocmp runs once for the process. A missing infocmp gives exit code -1 and so
  // the fallback.
  static const std::string type = [] {
    return RunProgram({"infocmp", "tmux-256color"}, ClientEnvironment()).exit_code == 0
               ? std::string("tmux-256color")
               : std::string("screen");
  }();
  return type;
}

std::string UniqueName() {
  static std::atomic<int> counter{0};
  std::random_device random;
  return "clientes-e2e-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
         std::to_string(random() % 1000000);
}

// Sanitizer settings of the test run reach the program too.
void AddSanitizerOptions(std::vector<std::string>& environment) {
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name))
      environment.push_back(std::string(name) + "=" + value);
  }
}

// The script the pane runs: the program, its pid and exit status recorded, then the
// after-commands, then the pane is held open.
std::string RunScript(const TmuxOptions& options, const fs::path& control) {
  const std::string pid_file = ShellQuote((control / "pid").string());
  std::ostringstream script;
  // After exit 99 none of the control files appears, so the waits for them run to their timeouts.
  script << "cd " << ShellQuote(options.directory.string()) << " || exit 99\n";
  // The inner shell writes its own pid and then becomes the program by exec, which keeps the pid,
  // so the file names the program itself. The file's path arrives as $0, and the program with its
  // arguments as "$@", untouched by further parsing.
  script << "sh -c 'echo $$ > \"$0\"; exec \"$@\"' " << pid_file << " "
         << ShellQuote(options.program.string());
  for (const std::string& argument : options.arguments) script << " " << ShellQuote(argument);
  if (options.stderr_file) script << " 2>" << ShellQuote(options.stderr_file->string());
  script << "\n";
  // Written under another name and renamed within the folder, so that a reader finds the status
  // whole or not at all.
  script << "echo $? > " << ShellQuote((control / "status.part").string()) << " && mv "
         << ShellQuote((control / "status.part").string()) << " "
         << ShellQuote((control / "status").string()) << "\n";
  if (!options.after.empty()) {
    script << options.after << "\n";
    script << "echo done > " << ShellQuote((control / "after.done").string()) << "\n";
  }
  // The pane stays open with its last screen, so that it can still be captured after the program
  // ends.
  script << "exec sleep 2147483647\n";
  return script.str();
}

// The UTF-8 character starting at text[i] (a byte that is not UTF-8 on its own); advances i.
std::string NextGlyph(std::string_view text, size_t& i) {
  const size_t length = DecodeUtf8(text.substr(i)).length;
  std::string glyph(text.substr(i, length));
  i += length;
  return glyph;
}

// Applies one SGR parameter list to the current style.
void ApplySgr(std::string_view parameters, StyledCell& style) {
  std::vector<int> values;
  std::string number;
  // The added ";" ends the last number, and an empty one counts as 0, so the bare reset ESC[m
  // becomes the list {0}.
  for (char c : std::string(parameters) + ";") {
    if (c == ';' || c == ':') {
      values.push_back(number.empty() ? 0 : std::atoi(number.c_str()));
      number.clear();
    } else {
      number += c;
    }
  }
  for (size_t i = 0; i < values.size(); ++i) {
    const int v = values[i];
    if (v == 0) {
      const std::string glyph = style.glyph;
      style = StyledCell{};
      style.glyph = glyph;
    } else if (v == 1) {
      style.bold = true;
    } else if (v == 22) {
      style.bold = false;
    } else if (v == 7) {
      style.reverse = true;
    } else if (v == 27) {
      style.reverse = false;
    } else if (v >= 30 && v <= 37) {
      style.fg = v - 30;
    } else if (v == 39) {
      style.fg = -1;
    } else if (v >= 40 && v <= 47) {
      style.bg = v - 40;
    } else if (v == 49) {
      style.bg = -1;
    } else if (v >= 90 && v <= 97) {
      // The bright colours follow the first eight: 91 gives 9.
      style.fg = v - 90 + 8;
    } else if (v >= 100 && v <= 107) {
      style.bg = v - 100 + 8;
    } else if ((v == 38 || v == 48) && i + 1 < values.size()) {
      int colour = -1;
      // 38;5;208 sets the foreground to 208, and i moves past both extra values so that they are
      // not read as parameters of their own. For 38;2;r;g;b the four values are passed over and
      // the colour stays -1, the default.
      if (values[i + 1] == 5 && i + 2 < values.size()) {
        colour = values[i + 2];
        i += 2;
      } else if (values[i + 1] == 2) {
        i += 4;  // a direct colour: not one the program uses
      }
      (v == 38 ? style.fg : style.bg) = colour;
    }
  }
}

// Reads capture-pane -p -e -N output: the style carries from cell to cell and from line to
// line, as tmux writes only the changes.
std::vector<std::vector<StyledCell>> ParseStyledLines(const std::vector<std::string>& lines,
                                                      int width) {
  std::vector<std::vector<StyledCell>> rows;
  StyledCell style;
  for (const std::string& line : lines) {
    std::vector<StyledCell> row;
    for (size_t i = 0; i < line.size();) {
      if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
        const size_t end =
            line.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", i + 2);
        if (end == std::string::npos) break;
        if (line[end] == 'm') ApplySgr(std::string_view(line).substr(i + 2, end - i - 2), style);
        i = end + 1;
        continue;
      }
      if (line[i] == '\x1b') {  // another escape (an OSC): skip to its terminator
        const size_t end = line.find('\x07', i);
        i = end == std::string::npos ? line.size() : end + 1;
        continue;
      }
      // A character of double width is written once for its two cells; a combining mark
      // after the character it is drawn with.
      const Utf8Char ch = DecodeUtf8(std::string_view(line).substr(i));
      const Appearance appearance = ch.valid ? AppearanceOf(ch.code_point) : Appearance::kSingle;
      StyledCell cell = style;
      cell.glyph = NextGlyph(line, i);
      // After a double-width character the last cell is its empty second half, so the mark goes
      // one cell further back, to the cell that holds the glyph.
      if (appearance == Appearance::kMark && !row.empty()) {
        (row.back().glyph.empty() && row.size() > 1 ? row[row.size() - 2] : row.back()).glyph +=
            cell.glyph;
        continue;
      }
      row.push_back(cell);
      if (appearance == Appearance::kDouble) {
        // The second cell keeps the colours but has no glyph, so cell indexes match screen columns
        // and the row's text has the character once.
        cell.glyph.clear();
        row.push_back(std::move(cell));
      }
    }
    // Pads to the pane's width and never cuts a longer line.
    row.resize(static_cast<size_t>(std::max(width, static_cast<int>(row.size()))));
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string RowText(const std::vector<StyledCell>& row) {
  std::string text;
  for (const StyledCell& cell : row) text += cell.glyph;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

}  // namespace

std::string Snapshot::Dump() const {
  std::ostringstream out;
  out << "screen " << width << "x" << height << ", cursor at row " << cursor_row << ", column "
      << cursor_col << (cursor_visible ? "" : " (hidden)") << "\n";
  for (size_t r = 0; r < rows.size(); ++r) {
    out << (r < 10 ? " " : "") << r << "|" << rows[r] << "\n";
  }
  return out.str();
}

bool Snapshot::Contains(std::string_view text) const {
  for (const std::string& row : rows) {
    if (row.find(text) != std::string::npos) return true;
  }
  return false;
}

std::string Snapshot::Text(int row, int first, int last) const {
  std::string text;
  if (row < 0 || row >= static_cast<int>(cells.size())) return text;
  const auto& cells_of_row = cells[static_cast<size_t>(row)];
  for (int c = std::max(first, 0); c <= last && c < static_cast<int>(cells_of_row.size()); ++c) {
    text += cells_of_row[static_cast<size_t>(c)].glyph;
  }
  return text;
}

bool TmuxSession::Available() {
  return RunProgram({"tmux", "-V"}, ClientEnvironment()).exit_code == 0;
}

// A unique socket name gives the session a tmux server of its own, and the control folder is named
// after it. An early return, when the folder or the script cannot be written, comes before tmux is
// started.
TmuxSession::TmuxSession(TmuxOptions options)
    : options_(std::move(options)), socket_(UniqueName()) {
  std::error_code error;
  control_ = fs::temp_directory_path(error) / (socket_ + "-control");
  fs::create_directories(control_, error);
  if (error) return;
  {
    std::ofstream script(control_ / "run.sh");
    script << RunScript(options_, control_);
    if (!script) return;
  }

  // The program sees only this environment, not the test's. HOME is the control folder, so
  // settings in the user's home are not picked up. The caller's entries come later and win, as env
  // applies its assignments in order.
  std::vector<std::string> command = {"env",
                                      "-i",
                                      "PATH=/usr/local/bin:/usr/bin:/bin",
                                      "HOME=" + control_.string(),
                                      "TERM=" + TerminalType(),
                                      "LANG=C.UTF-8",
                                      "LC_ALL=C.UTF-8"};
  AddSanitizerOptions(command);
  for (const auto& [name, value] : options_.environment) command.push_back(name + "=" + value);
  command.push_back("/bin/sh");
  command.push_back((control_ / "run.sh").string());

  // One call with ";" between the commands: the options are in place before the first window
  // exists, and the server does not go away for lack of a session between them.
  std::vector<std::string> arguments = {"start-server",
                                        ";",
                                        "set-option",
                                        "-g",
                                        "remain-on-exit",
                                        "on",
                                        ";",
                                        "set-option",
                                        "-g",
                                        "alternate-screen",
                                        options_.alternate_screen ? "on" : "off",
                                        ";",
                                        "new-session",
                                        "-d",
                                        "-s",
                                        kSessionName,
                                        "-x",
                                        std::to_string(options_.columns),
                                        "-y",
                                        std::to_string(options_.rows)};
  arguments.insert(arguments.end(), command.begin(), command.end());
  // new-session -d returns once the session exists; how the program fares shows only on the screen
  // and in the control files.
  started_ = Tmux(std::move(arguments)).has_value();
}

TmuxSession::~TmuxSession() {
  // The server goes first, because the script in the pane writes into the control folder.
  Tmux({"kill-server"});
  std::error_code ignored;
  fs::remove_all(control_, ignored);
}

std::optional<std::string> TmuxSession::Tmux(std::vector<std::string> arguments) {
  // -f /dev/null keeps the user's tmux settings out, and -L picks this session's server.
  std::vector<std::string> argv = {"tmux", "-u", "-L", socket_, "-f", "/dev/null"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  ProgramRun run = RunProgram(argv, ClientEnvironment());
  // A command that prints nothing succeeds with an empty text; nullopt means that tmux failed or
  // could not be run.
  if (run.exit_code != 0) return std::nullopt;
  return std::move(run.out);
}

void TmuxSession::SendKeys(const std::vector<std::string>& keys) {
  std::vector<std::string> arguments = {"send-keys", "-t", kSessionName};
  arguments.insert(arguments.end(), keys.begin(), keys.end());
  Tmux(std::move(arguments));
}

void TmuxSession::SendText(std::string_view text) {
  Tmux({"send-keys", "-t", kSessionName, "-l", std::string(text)});
}

void TmuxSession::SendBytes(std::string_view bytes) {
  std::vector<std::string> arguments = {"send-keys", "-t", kSessionName, "-H"};
  // unsigned char, since a negative char would widen to eight hex digits: the byte 0xe9 must give
  // e9. Two digits and the closing zero fill `hex`.
  for (unsigned char byte : bytes) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", byte);
    arguments.emplace_back(hex);
  }
  Tmux(std::move(arguments));
}

std::optional<std::string> TmuxSession::PaneTty() {
  std::optional<std::string> tty =
      Tmux({"display-message", "-p", "-t", kSessionName, "#{pane_tty}"});
  if (!tty) return std::nullopt;
  while (!tty->empty() && (tty->back() == '\n' || tty->back() == ' ')) tty->pop_back();
  if (tty->empty()) return std::nullopt;
  return tty;
}

void TmuxSession::Resize(int columns, int rows) {
  Tmux({"resize-window", "-t", kSessionName, "-x", std::to_string(columns), "-y",
        std::to_string(rows)});
}

void TmuxSession::ClosePane() { Tmux({"kill-pane", "-t", kSessionName}); }

void TmuxSession::PipeOutputTo(const fs::path& file) {
  Tmux({"pipe-pane", "-O", "-t", kSessionName, "cat >> " + ShellQuote(file.string())});
}

Snapshot TmuxSession::Capture() {
  Snapshot snapshot;
  // One tmux call prints the screen and then the marker line, so cells and cursor are not read by
  // two clients with time between them. -N keeps trailing blanks, which may carry a background
  // colour.
  const std::optional<std::string> output =
      Tmux({"capture-pane", "-p", "-e", "-N", "-t", kSessionName, ";", "display-message", "-p",
            "-t", kSessionName,
            std::string(kCursorMarker) +
                " #{cursor_y} #{cursor_x} #{cursor_flag} #{pane_width} #{pane_height}"});
  if (!output) return snapshot;
  std::vector<std::string> lines = SplitLines(*output);
  // Without the marker line the output is not a whole capture, and the snapshot stays empty.
  if (lines.empty() || !lines.back().starts_with(kCursorMarker)) return snapshot;
  // sizeof counts the closing zero, hence the - 1. "CURSOR 5 12 1 80 25" reads as row 5, column
  // 12, visible, 80 columns by 25 rows.
  std::istringstream cursor(lines.back().substr(sizeof kCursorMarker - 1));
  int visible = 0;
  cursor >> snapshot.cursor_row >> snapshot.cursor_col >> visible >> snapshot.width >>
      snapshot.height;
  snapshot.cursor_visible = visible != 0;
  lines.pop_back();
  // Exactly one line for each pane row, even if fewer were printed.
  lines.resize(static_cast<size_t>(std::max(snapshot.height, 0)));
  snapshot.cells = ParseStyledLines(lines, snapshot.width);
  for (const auto& row : snapshot.cells) snapshot.rows.push_back(RowText(row));
  return snapshot;
}

// The condition is tried at least once, even with a timeout of 0, and must cope with the empty
// snapshot of a failed capture. `last` gets the snapshot that was judged last, on success and on
// timeout.
bool TmuxSession::WaitUntil(const std::function<bool(const Snapshot&)>& ready, Snapshot* last,
                            milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    Snapshot snapshot = Capture();
    const bool done = ready(snapshot);
    if (last) *last = std::move(snapshot);
    if (done) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

bool TmuxSession::WaitForText(std::string_view text, Snapshot* last, milliseconds timeout) {
  return WaitUntil([text](const Snapshot& s) { return s.Contains(text); }, last, timeout);
}

// Samples the screen with 15 ms pauses; whether the cursor is visible is not compared.
bool TmuxSession::HoldsStill(const Snapshot& expected, milliseconds period) {
  const auto end = Clock::now() + period;
  while (Clock::now() < end) {
    const Snapshot now = Capture();
    if (now.cells != expected.cells || now.cursor_row != expected.cursor_row ||
        now.cursor_col != expected.cursor_col) {
      return false;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  return true;
}

std::optional<std::string> TmuxSession::WaitForFile(const std::string& name, milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    std::ifstream file(control_ / name);
    if (file) {
      std::ostringstream text;
      text << file.rdbuf();
      if (!text.str().empty()) return text.str();  // written in one go, never left empty
    }
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(kPollInterval);
  }
}

std::optional<int> TmuxSession::ProgramPid(milliseconds timeout) {
  const std::optional<std::string> text = WaitForFile("pid", timeout);
  if (!text) return std::nullopt;
  return std::atoi(text->c_str());
}

// The status is the shell's $?, so a program killed by SIGKILL gives 137.
std::optional<int> TmuxSession::WaitForExit(milliseconds timeout) {
  const std::optional<std::string> text = WaitForFile("status", timeout);
  if (!text) return std::nullopt;
  return std::atoi(text->c_str());
}

// The file is written only when options_.after is not empty; without after-commands this waits out
// the timeout and gives false.
bool TmuxSession::WaitForAfterCommands(milliseconds timeout) {
  return WaitForFile("after.done", timeout).has_value();
}

}  // namespace clientes::e2e

// Prints what the terminal backend costs: the bytes sent to redraw an 80 by 25 screen after
// one changed cell, after a one-line scroll of rows 1-24 (a browse moving down a row) and
// for a full repaint; and the processor time of a program that waits 5 s for a key with
// none pressed. The bytes come from the frame writer for the terminal type named by the
// first argument (default xterm-256color). The wait needs a terminal: without one the
// program runs itself in a detached tmux session of 80 by 25 (when tmux is installed).
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "console/console.h"
#include "platform/terminal/frame_writer.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_caps.h"

using namespace clientes;

namespace {

// Builds a dense screen whose text differs from row to row, so that scrolling it by one line
// changes the contents of the rows. The text is repeated across the row through the modulo, and
// columns 0, 13, 26 up to 78 hold a separator instead.
ScreenModel BrowseLikeScreen() {
  ScreenModel m;
  m.rows = 25;
  m.cols = 80;
  m.cells.resize(25 * 80);
  for (int r = 0; r < 25; ++r) {
    const std::string text = "  " + std::to_string(1000 + r) + "  Cliente n\xA3mero " +
                             std::to_string(r) + "   Calle Mayor " + std::to_string(r * 7) +
                             "   Madrid   ";
    for (int c = 0; c < 80; ++c) {
      // Below row 0 the attribute changes at each 13-column band: columns 0-12 get 0x17, 13-25 get
      // 0x1F, 26-38 get 0x17 again. A repaint therefore has to pay for colour changes as well as
      // text.
      m.At(r, c) = ProgramCell(c % 13 == 0 ? '\xB3' : text[static_cast<size_t>(c) % text.size()],
                               static_cast<uint8_t>(r == 0         ? 0x70
                                                    : (c / 13) % 2 ? 0x1F
                                                                   : 0x17));
    }
  }
  return m;
}

// Uses one writer for three successive states of the same model, so the order matters: the first
// Render has no earlier frame to build on, while the later two are measured against what the
// previous call drew. Returns 1, with the reason on standard error, when the terminal type cannot
// be loaded.
int WriterFigures(const std::string& term) {
  std::string error;
  std::unique_ptr<TerminalCaps> caps = TerminalCaps::Load(term, &error);
  if (!caps) {
    std::fprintf(stderr, "terminal_backend_bench: %s\n", error.c_str());
    return 1;
  }
  FrameWriter writer(*caps, true);
  ScreenModel m = BrowseLikeScreen();
  std::string out;
  writer.Render(m, 25, 80, out);
  const size_t full = out.size();

  // Only the character changes and the attribute stays. Column 40 is no separator (40 % 13 is 1)
  // and the text holds no '#', so the cell really differs.
  m.At(12, 40).ch = '#';
  // Emptied so that the size read below cannot include the full repaint.
  out.clear();
  writer.Render(m, 25, 80, out);
  const size_t one_cell = out.size();

  // Copying upwards in ascending order reads each row before it is overwritten: row 1 takes row 2,
  // and finally row 23 takes row 24. Row 0 stays, as a heading would.
  for (int r = 1; r < 24; ++r) {
    for (int c = 0; c < 80; ++c) m.At(r, c) = m.At(r + 1, c);
  }
  // The row that scrolls in is new text, so it has to be drawn whatever the scroll itself saves.
  for (int c = 0; c < 80; ++c) m.At(24, c) = Cell{static_cast<char32_t>('a' + c % 26), 0x17};
  out.clear();
  writer.Render(m, 25, 80, out);
  const size_t scroll = out.size();

  std::printf("terminal type %s, 80x25 screen\n", term.c_str());
  std::printf("  full repaint:              %6zu bytes\n", full);
  std::printf("  one changed cell:          %6zu bytes\n", one_cell);
  std::printf("  one-line scroll, rows 1-24: %5zu bytes\n", scroll);
  return 0;
}

// In a terminal: waits 5 s for a key and writes the figures to 'result_path'.
int IdleFigures(const char* result_path) {
  std::string error;
  std::unique_ptr<ConsoleBackend> backend = OpenTerminal(&error);
  // Opened before the backend is checked, so that a failure leaves its reason in the file as well.
  std::ofstream result(result_path);
  if (!backend) {
    result << "idle wait not measured: " << error << "\n";
    return 1;
  }
  InstallConsole(std::move(backend));
  DispBox(0, 0, 24, 79, 2, "W+/B");
  DispOutAt(12, 30, "waiting 5 s for a key");
  // The counter runs for the whole process, so a reading on either side of the '#' leaves out the
  // bytes counted for the box and the prompt.
  const uint64_t before_cell = TerminalBytesWritten();
  DispOutAt(12, 60, "#");
  const uint64_t cell_bytes = TerminalBytesWritten() - before_cell;

  rusage start_usage{};
  getrusage(RUSAGE_SELF, &start_usage);
  const auto start = std::chrono::steady_clock::now();
  // A key ends the wait early, which is why the percentage below divides by the measured time and
  // not by 5.
  const int key = Inkey(5.0);
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  rusage end_usage{};
  getrusage(RUSAGE_SELF, &end_usage);
  // Comes after both end readings, so giving the terminal back is not charged to the wait.
  ReleaseConsole();
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  // User plus system time: 0.010 s of both together in a wait of 5.00 s prints as 0.20% of a core.
  const double cpu = seconds(end_usage.ru_utime) - seconds(start_usage.ru_utime) +
                     seconds(end_usage.ru_stime) - seconds(start_usage.ru_stime);
  char line[200];
  std::snprintf(line, sizeof line,
                "idle wait for a key: %.2f%% of a core (%.3f s of CPU in %.2f s%s)\n"
                "one changed cell on the real terminal: %llu bytes\n",
                100.0 * cpu / wall, cpu, wall, key != 0 ? ", ended by a key" : "",
                static_cast<unsigned long long>(cell_bytes));
  result << line;
  return 0;
}

int IdleInTmux(const char* self) {
  // A machine without tmux is no failure: the byte figures are already printed and the exit code
  // stays 0.
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) {
    std::printf("idle wait not measured: no terminal and no tmux\n");
    return 0;
  }
  // mkdtemp replaces the X's in place, so this must be a writable array, and 'dir' points into it.
  char dir_template[] = "/tmp/clientes-bench-XXXXXX";
  const char* dir = mkdtemp(dir_template);
  if (!dir) return 1;
  const std::string result = std::string(dir) + "/idle.txt";
  // A server socket of its own, named by the process id, keeps the kill-server below away from the
  // user's tmux sessions.
  const std::string socket = "clientes-bench-" + std::to_string(getpid());
  // With -d tmux returns at once, so the result has to be polled for. The --idle argument makes
  // main go straight to IdleFigures, and -f /dev/null keeps the user's tmux settings out of the
  // measurement.
  const std::string command = "tmux -L " + socket + " -f /dev/null new-session -d -x 80 -y 25 " +
                              "'env LANG=C.UTF-8 " + self + " --idle " + result + "'";
  if (std::system(command.c_str()) != 0) return 1;
  std::string text;
  for (int i = 0; i < 200 && text.empty(); ++i) {  // up to 20 s
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::ifstream in(result);
    std::stringstream buffer;
    buffer << in.rdbuf();
    // The file exists, still empty, while the wait runs. Both outcomes of IdleFigures end in a
    // line feed, so a failure ends the polling early too.
    if (buffer.str().find('\n') != std::string::npos) text = buffer.str();
  }
  std::system(("tmux -L " + socket + " kill-server 2>/dev/null").c_str());
  // The file goes first, as rmdir removes only an empty directory.
  std::remove(result.c_str());
  rmdir(dir);
  std::printf("%s", text.empty() ? "idle wait not measured: no result\n" : text.c_str());
  return text.empty() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Checked before anything else, so the copy started inside tmux does not print the writer
  // figures again.
  if (argc == 3 && std::strcmp(argv[1], "--idle") == 0) return IdleFigures(argv[2]);
  const std::string term = argc > 1 ? argv[1] : "xterm-256color";
  if (const int rc = WriterFigures(term)) return rc;
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    char result[] = "/tmp/clientes-idle-XXXXXX";
    const int fd = mkstemp(result);
    if (fd < 0) return 1;
    // Only the unique name is needed; IdleFigures opens the file again by its path.
    close(fd);
    // The figures travel through a file because standard output is the screen being drawn on. The
    // return value is not needed: a failure's reason is in the file and is printed the same way.
    IdleFigures(result);
    std::ifstream in(result);
    std::printf("%s", std::string(std::istreambuf_iterator<char>(in), {}).c_str());
    std::remove(result);
    return 0;
  }
  return IdleInTmux(argv[0]);
}

#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/control_bytes.h"
#include "platform/terminal/frame_writer.h"
#include "platform/terminal/key_parser.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_caps.h"
#include "platform/terminal/terminal_session.h"

namespace clientes {

namespace {

constexpr int kMinRows = 25, kMinCols = 80;
// How long the rest of an escape sequence may take to arrive before a lone Esc is the Esc
// key.
constexpr int kEscapeDelayMs = 25;
constexpr char kMouseOn[] = "\x1b[?1000h\x1b[?1006h";
constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1000l";

bool LocaleIsUtf8() {
  locale_t locale = newlocale(LC_CTYPE_MASK, "", nullptr);
  if (locale == nullptr) return false;
  const bool utf8 = std::strcmp(nl_langinfo_l(CODESET, locale), "UTF-8") == 0;
  freelocale(locale);
  return utf8;
}

bool TerminalSize(int& rows, int& cols) {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0)
    return false;
  rows = size.ws_row;
  cols = size.ws_col;
  return true;
}

class TerminalBackend final : public ConsoleBackend {
 public:
  // Takes ownership of 'caps'; the session must have begun.
  TerminalBackend(std::unique_ptr<TerminalCaps> caps, bool utf8, int rows, int cols)
      : caps_(std::move(caps)),
        writer_(*caps_, utf8),
        parser_(utf8, caps_->keys),
        rows_(rows),
        cols_(cols),
        term_rows_(rows),
        term_cols_(cols) {}
  ~TerminalBackend() override { Release(); }

  int Rows() const noexcept override { return rows_; }
  int Cols() const noexcept override { return cols_; }

  void Present(const ScreenModel& screen) noexcept override {
    if (released_) return;
    // Out of memory for the frame, none of it is sent and the next one is drawn whole.
    try {
      model_ = screen;
      if (!CatchUp()) Draw();
    } catch (const std::bad_alloc&) {
      writer_.Invalidate();
    }
  }

  std::optional<InputEvent> ReadEvent(int timeout_ms, bool want_mouse) override {
    if (released_) return std::nullopt;
    want_mouse_ = want_mouse;
    SetMouse(want_mouse);
    std::optional<InputEvent> event = NextEvent(timeout_ms);
    want_mouse_ = false;
    SetMouse(false);  // reporting stays off between waits, so text can be selected
    return event;
  }

  void Release() noexcept override {
    if (released_) return;
    released_ = true;
    terminal_session::End();
  }

  void WaitForEvent() override {
    if (released_) return;
    // A signal's flag may be up with its wake already read by an earlier poll.
    CatchUp();
    if (!input_.empty() || terminal_session::CancelRequested()) return;
    WaitForInput(-1);
  }

  bool ShowsColours() const noexcept override { return writer_.ShowsColours(); }
  void ReadControlLettersApart() override { parser_.ReadControlLettersApart(); }

 private:
  // After a resize or a stop the terminal's content is unknown: the whole screen is drawn
  // again from the model. True when that happened.
  bool CatchUp() {
    const bool resized = terminal_session::Resized();
    const bool continued = terminal_session::Continued();
    if (!resized && !continued) return false;
    if (continued) {
      mouse_on_ = false;  // giving the terminal back turned reporting off
      SetMouse(want_mouse_);
    }
    Repaint();
    return true;
  }

  void Draw() {
    out_.clear();
    writer_.Render(model_, term_rows_, term_cols_, out_);
    terminal_session::Write(out_);
  }

  void SetMouse(bool on) {
    if (on == mouse_on_) return;
    terminal_session::Write(on ? kMouseOn : kMouseOff);
    mouse_on_ = on;
  }

  // The model keeps its size; what fits the new size is drawn again from it.
  void Repaint() {
    TerminalSize(term_rows_, term_cols_);
    writer_.Invalidate();
    if (!model_.cells.empty()) Draw();
  }

  // Waits for terminal input or a signal; true when input can be read.
  bool WaitForInput(int timeout_ms) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {terminal_session::WakeFd(), POLLIN, 0}};
    const int n = poll(fds, 2, timeout_ms);
    if (n <= 0) return false;
    if (fds[1].revents) terminal_session::DrainWake();
    return fds[0].revents != 0;
  }

  // Appends what the terminal sent; false when it is gone (hung up or closed).
  bool ReadInput() {
    char buffer[4096];
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0) {
      input_.append(buffer, static_cast<size_t>(n));
      return true;
    }
    return n < 0 && (errno == EINTR || errno == EAGAIN);
  }

  std::optional<InputEvent> NextEvent(int timeout_ms) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
    const InputEvent cancel{keys::kCancelRequest, 0, 0};
    for (;;) {
      if (terminal_session::CancelRequested()) return cancel;
      CatchUp();
      if (!input_.empty()) {
        KeyParser::Result result = parser_.Parse(input_, false);
        if (result.used == 0) {
          // The start of a sequence: the rest follows at once or not at all.
          if (WaitForInput(kEscapeDelayMs)) {
            if (!ReadInput()) return cancel;
            continue;
          }
          result = parser_.Parse(input_, true);
        }
        input_.erase(0, result.used);
        if (result.event) return result.event;
        continue;
      }
      int wait_ms = -1;
      if (timeout_ms >= 0) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        wait_ms = static_cast<int>(std::max<long long>(left.count(), 0));
      }
      if (WaitForInput(wait_ms)) {
        if (!ReadInput()) return cancel;
      } else if (timeout_ms >= 0 && Clock::now() >= deadline) {
        return std::nullopt;
      }
    }
  }

  std::unique_ptr<TerminalCaps> caps_;
  FrameWriter writer_;
  KeyParser parser_;
  int rows_, cols_;            // the screen, as at start
  int term_rows_, term_cols_;  // the terminal now
  ScreenModel model_;          // the last frame presented, for repainting
  std::string out_;
  std::string input_;
  bool mouse_on_ = false;
  bool want_mouse_ = false;  // during a wait that takes clicks
  bool released_ = false;
};

// The terminal's description: the entry TERM names or, when none is installed, that of its
// family (with a notice saying so).
std::unique_ptr<TerminalCaps> LoadCaps(const std::string& term, std::string* error,
                                       std::string* notice) {
  const std::string shown = WithoutControlBytes(term);
  std::unique_ptr<TerminalCaps> caps = TerminalCaps::Load(term, error);
  if (caps) return caps;
  const std::string family = FamilyEntry(term);
  if (!family.empty()) caps = TerminalCaps::Load(family, error);
  if (!caps) {
    *error = "the terminal type '" + shown +
             "' (TERM) is not known here: install its terminfo entry, or set TERM to a known "
             "type such as xterm-256color";
    return nullptr;
  }
  if (notice)
    *notice = "the terminal type '" + shown + "' is not known here; drawn as '" + family + "'";
  return caps;
}

}  // namespace

std::unique_ptr<ConsoleBackend> OpenTerminal(std::string* error_message, std::string* notice) {
  auto refuse = [&](const std::string& text) -> std::unique_ptr<ConsoleBackend> {
    if (error_message) *error_message = text;
    return nullptr;
  };
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    return refuse("a terminal is needed: standard input and output must be a terminal");
  }
  int rows = 0, cols = 0;
  if (!TerminalSize(rows, cols)) return refuse("the size of the terminal cannot be read");
  if (rows < kMinRows || cols < kMinCols) {
    return refuse("the terminal has " + std::to_string(cols) + " columns and " +
                  std::to_string(rows) + " rows; 80 by 25 is needed");
  }
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0')
    return refuse("TERM is not set: the terminal type is unknown");
  std::string error;
  std::unique_ptr<TerminalCaps> caps = LoadCaps(term, &error, notice);
  if (!caps) return refuse(error);
  if (!caps->HasCup()) {
    return refuse("the terminal type '" + WithoutControlBytes(term) + "' cannot move the cursor");
  }

  // Given back on every way out: no mouse reports, plain colours, the normal cursor,
  // automatic margins. The program draws on the normal screen, not the alternate one, so
  // what it leaves there (a cleared screen after Esc, an error report) stays visible after
  // it ends, with the shell going on at the cursor.
  const std::string restore =
      std::string(kMouseOff) + caps->sgr0 + caps->rmacs + caps->cnorm + caps->smam;
  const std::string enter = caps->enacs + caps->rmam;
  const std::string below_the_screen = caps->Cup(rows - 1, 0) + "\r\n";
  if (!terminal_session::Begin({enter, restore, below_the_screen}, &error)) return refuse(error);
  return std::make_unique<TerminalBackend>(std::move(caps), LocaleIsUtf8(), rows, cols);
}

uint64_t TerminalBytesWritten() noexcept { return terminal_session::BytesWritten(); }

bool TerminationRequested() noexcept { return terminal_session::CancelRequested(); }

int RunOnTerminal(std::string_view program,
                  const std::function<int(std::unique_ptr<ConsoleBackend>)>& run) {
  const std::string prefix = std::string(program) + ": ";
  std::string refusal, notice;
  std::unique_ptr<ConsoleBackend> terminal = OpenTerminal(&refusal, &notice);
  if (!terminal) {
    OutErr(prefix + refusal + "\n");
    return 1;
  }
  // Held with the error output while the terminal is taken: it shows after the end.
  if (!notice.empty()) OutErr(prefix + notice + "\n");
  const int exit_code = run(std::move(terminal));
  return TerminationRequested() ? 1 : exit_code;
}

}  // namespace clientes

// The console: a screen of cells (one character with its combining marks and one attribute
// byte each; a character of double width takes two cells), a cursor with a shape, a colour
// table and a key queue. Rows and columns count from 0.
//
// The program's own text is in the process's program text encoding (core/program_text.h).
// In code page 850 the functions that take it map each byte to its character in a cell of
// its own, and those that give cells back as text map each character back to its byte ("?"
// for one the code page lacks). Text from outside (the data files' text, which is Unicode)
// is drawn from UTF-8 by the functions named so, every character as a terminal shows it
// (unicode/screen_clusters.h): in one cell, in two, or with the character before it;
// program text in UTF-8 is drawn the same way. console/screen_text.h counts the cells a
// text takes.
//
// All drawing goes to an in-memory screen model. Whenever the update depth (DispBegin /
// DispEnd) is 0, the model reaches the backend, which shows only the cells that changed.
// Two backends sit behind it: the real terminal (platform/terminal, over ncursesw) and a
// headless screen for tests (HeadlessBackend below).
//
// One console exists per process, installed with InstallConsole. The functions below act on
// it; none of them raises an error.
//
// Thread safety: the console and its screen model belong to the program's thread; nothing
// here is guarded. Signal safety: no function here is async-signal-safe, and no signal
// handler calls one. A termination request, a resize or a continue after a stop reaches the
// console as a flag that a handler sets and the backend reads on the program's thread (the
// next Inkey, WaitForEvent or flush), so a handler never draws.
#ifndef CLIENTES_CONSOLE_CONSOLE_H_
#define CLIENTES_CONSOLE_CONSOLE_H_

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/colour_spec.h"
#include "core/code_page_850.h"

namespace clientes {

// Which part of a character a cell holds: all of it, or a half of a character of double
// width. The left half is followed by the right half on the same row, both with the same
// character, marks and attribute; the right half (a continuation) shows nothing of its own.
// Writing over either half leaves the other one a blank.
enum class CellHalf : uint8_t { kWhole, kLeft, kRight };

struct Cell {
  // A character that takes its cells as the cell says; the cells of program text's control
  // bytes hold those controls, which a backend draws as symbols.
  char32_t ch = U' ';
  uint8_t attr = 7;
  CellHalf half = CellHalf::kWhole;
  uint16_t marks = 0;  // the combining marks drawn with ch (CellMarks); 0 for none
  friend bool operator==(const Cell&, const Cell&) = default;
};

// Whether `right` is the right half of the wide character whose left half is `left`.
inline bool HalvesOfOne(const Cell& left, const Cell& right) noexcept {
  return left.half == CellHalf::kLeft && right.half == CellHalf::kRight && left.ch == right.ch &&
         left.marks == right.marks && left.attr == right.attr;
}

// The combining marks a cell draws with its character. The console numbers each sequence of
// marks it meets, from 1; after 65,535 different ones a new sequence gets 0, and its cells
// show their characters alone.
uint16_t MarksId(std::u32string_view marks) noexcept;
// The marks of an id; none for 0 and for an id never given.
std::u32string_view CellMarks(uint16_t id) noexcept;

// The cell a byte of program text in code page 850 shows as.
inline Cell ProgramCell(char byte, uint8_t attr) noexcept {
  return Cell{kCodePage850[static_cast<uint8_t>(byte)], attr};
}

// The screen model a backend shows.
struct ScreenModel {
  int rows = 0;
  int cols = 0;
  std::vector<Cell> cells;  // row-major
  int cursor_row = 0;
  int cursor_col = 0;
  int cursor_shape = 1;  // 0 hidden, 1 normal, 2 half, 3 full, 4 two thirds
  Cell& At(int row, int col) { return cells[static_cast<size_t>(row * cols + col)]; }
  const Cell& At(int row, int col) const { return cells[static_cast<size_t>(row * cols + col)]; }
  // Cells col .. col + count - 1 of a row as program text, those off the screen left out
  // (a character of double width once, for its left half; marks left out).
  std::string Text(int row, int col, int count) const;
  // The same in UTF-8, every character as itself with its marks.
  std::string Utf8Text(int row, int col, int count) const;
};

// Key codes of the keys the program names.
namespace keys {
inline constexpr int kEsc = 27, kEnter = 13, kUp = 5, kDown = 24, kLeft = 19, kRight = 4,
                     kPgUp = 18, kPgDn = 3, kCtrlHome = 29, kCtrlEnd = 23, kTab = 9,
                     kShiftTab = 271, kHome = 1, kEnd = 6, kLeftButtonDown = 1002, kAltC = 302,
                     kCtrlLeft = 26, kCtrlRight = 2, kBackspace = 8, kDel = 7, kIns = 22;
// The function keys: F1, then F2 to F10 counting down from -1.
inline constexpr int kF1 = 28, kF2 = -1, kF3 = -2, kF4 = -3, kF5 = -4, kF6 = -5, kF7 = -6, kF8 = -7,
                     kF9 = -8, kF10 = -9;
// Not a key: the user asked to end the program (Ctrl+Break, the window closed, a
// termination signal). Backends report it as an event; Inkey answers it, like Alt+C, by the
// cancel path.
inline constexpr int kCancelRequest = -1000;
// The mouse wheel turned up (away from the user) or down, where the display reports it.
inline constexpr int kWheelUp = 1014, kWheelDown = 1015;
// Not a key: the screen took a new size (a display that follows its terminal's size). Inkey
// gives it whatever the mask, once the screen has the new size.
inline constexpr int kResize = 1101;
// A control character typed, where the display tells it apart from the key whose code it
// shares (Ctrl+C from PgDn, Ctrl+Z from Ctrl+Left): this plus the character's code, so
// CtrlKey('Z') is Ctrl+Z.
inline constexpr int kCtrlBase = 0x100000;
constexpr int CtrlKey(char letter) noexcept { return kCtrlBase + (letter & 0x1F); }
// Typed characters beyond ASCII, when the program's text is UTF-8: this plus the code point
// (see CharacterKeyCode).
inline constexpr int kUnicodeBase = 0x200000;
}  // namespace keys

// The key code of a typed character: as the program's text holds it, its byte in code page
// 850 (none for a character the code page lacks); in UTF-8 ASCII as itself and every other
// character as keys::kUnicodeBase plus its code point. None for a control character.
std::optional<int> CharacterKeyCode(char32_t ch) noexcept;
// The program text of a key code that is a typed printable character; "" for any other code.
std::string KeyCharacterText(int code);

// Inkey masks.
inline constexpr int kMaskLeftDown = 2, kMaskWheel = 64, kMaskKeys = 128, kMaskAll = 255;

struct InputEvent {
  int code = 0;          // a key code, or kLeftButtonDown
  int row = 0, col = 0;  // mouse position for mouse events
};

// What the console needs from a display. Implementations never throw from drawing.
class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;
  virtual int Rows() const noexcept = 0;
  virtual int Cols() const noexcept = 0;
  // Shows the model; sends only what changed since the last call.
  virtual void Present(const ScreenModel& screen) noexcept = 0;
  // The next input event, waiting up to timeout_ms (0: do not wait; below 0: no limit).
  // 'want_mouse' turns mouse reporting on for this wait only. Nothing after an unlimited
  // wait means no event can come any more (a script ran out).
  virtual std::optional<InputEvent> ReadEvent(int timeout_ms, bool want_mouse) = 0;
  // Gives the terminal back (modes, cursor, colours, mouse reporting). Safe to call twice.
  virtual void Release() noexcept = 0;
  // Sleeps until an input event may be waiting, the display changed its size or a signal
  // wants the program's attention; returns at once when an event is already queued. A
  // backend that cannot wait returns at once.
  virtual void WaitForEvent() {}
  // False when the display cannot show colours (attributes then show as reverse video and
  // bold at most).
  virtual bool ShowsColours() const noexcept { return true; }
  // What the display shows is not known any more: the next Present draws every cell.
  virtual void Invalidate() noexcept {}
  // Gives the display back and stops the program as a job-control shell expects, until it
  // is continued (then the screen is drawn again). A backend that cannot does nothing.
  virtual void Suspend() {}
};

// Takes over the console with 'backend' (takes ownership). The screen has the backend's
// size, blank in attribute 7, cursor at 0,0 with shape 1; the colour table starts from the
// colour setting.
void InstallConsole(std::unique_ptr<ConsoleBackend> backend);
// Gives the terminal back and drops the console. Safe when none is installed.
void ReleaseConsole() noexcept;
bool ConsoleInstalled() noexcept;
// The installed backend (for tests that script input), or nullptr.
ConsoleBackend* CurrentBackend() noexcept;
// The screen model as it is now.
const ScreenModel& Screen() noexcept;

int MaxRow() noexcept;
int MaxCol() noexcept;

void SetPos(int row, int col) noexcept;  // off the screen: the cursor is hidden there
int Row() noexcept;
int Col() noexcept;

// Text at the cursor in the first pair of 'colour' (current entry 1 when none is given); cut
// at the right edge; the cursor ends after the text.
void DispOut(std::string_view text) noexcept;
void DispOut(std::string_view text, std::string_view colour) noexcept;
void DispOutAt(int row, int col, std::string_view text) noexcept;
void DispOutAt(int row, int col, std::string_view text, std::string_view colour) noexcept;

// The same for UTF-8 text, as screen clusters (unicode/screen_clusters.h): a character in
// one cell or two, with its combining marks; a zero-width character dropped; a control
// character, and what has no glyph, one "?"; each byte that is not UTF-8 a U+FFFD. A
// character of double width that would reach past the right edge leaves a blank there. The
// cursor ends after the cells written.
void DispOutUtf8(std::string_view utf8) noexcept;
void DispOutUtf8(std::string_view utf8, std::string_view colour) noexcept;
void DispOutAtUtf8(int row, int col, std::string_view utf8) noexcept;
void DispOutAtUtf8(int row, int col, std::string_view utf8, std::string_view colour) noexcept;

// A box: 8 frame characters clockwise from the top left; a 9th fills the inside.
void DispBox(int top, int left, int bottom, int right, std::string_view frame,
             std::string_view colour) noexcept;
// A box of single (line_kind 1) or double (2) lines.
void DispBox(int top, int left, int bottom, int right, int line_kind,
             std::string_view colour) noexcept;

// Scroll a region clamped to the screen (whole screen by default): rows > 0 up, < 0 down,
// 0 clears. New cells are blanks in entry 1.
void Scroll() noexcept;
void Scroll(int top, int left, int bottom, int right, int rows) noexcept;
// As Scroll, with the region not clamped (cells outside the screen are left alone).
void ScrollFixed(int top, int left, int bottom, int right, int rows) noexcept;

void DispBegin() noexcept;
void DispEnd() noexcept;  // never below 0; at 0 the screen is shown
int DispCount() noexcept;

// Returns the old shape; sets a shape 0..4 when given (above 4 ignored).
int SetCursor() noexcept;
int SetCursor(int shape) noexcept;

// A region as text, row by row, 2 bytes a cell (character in code page 850, attribute).
std::string SaveScreen(int top, int left, int bottom, int right);
void RestScreen(int top, int left, int bottom, int right, std::string_view saved) noexcept;
// A region's cells as they are, row by row, every character kept; and put back (as far as
// 'saved' goes). A wide character the region's edge cuts comes back whole, its half outside
// the region too where drawing over the region blanked that half.
std::vector<Cell> SaveCells(int top, int left, int bottom, int right);
void RestCells(int top, int left, int bottom, int right, const std::vector<Cell>& saved) noexcept;

// Returns the colour table's text, then reads 'spec' into the table when given.
std::string SetColor();
std::string SetColor(std::string_view spec);
// The current colour table.
const ColourTable& CurrentColours() noexcept;

// Text at the cursor in entry 1; QOut starts a new line (CR LF) first. CR, LF and BS move
// the cursor; wraps at the right edge and scrolls at the bottom; character 7 is skipped.
void QQOut(std::string_view text) noexcept;
void QOut(std::string_view text) noexcept;
// The same text to standard output.
void OutStd(std::string_view text) noexcept;
// The text to the error output, every control byte but the line feed as "?" (the text may
// come from outside). While the terminal is taken over, the error output is held and shows
// once the terminal is given back.
void OutErr(std::string_view text) noexcept;

// Next queued code, or 0. Without arguments: does not wait, keys only. seconds 0 waits
// without limit.
// Alt+C and a cancel request take the cancel path: "Cancelled at: NAME (LINE)" and a
// "Called from NAME(LINE)" line per caller go to the error output (held, so they show below
// the screen once the terminal is given back), Cancelled() becomes true and ProgramEnd
// (core/raise.h) unwinds to the program's entry, whose ordinary shutdown ends the process
// with exit code 1.
int Inkey();
int Inkey(double seconds, int mask = kMaskKeys);
int MRow() noexcept;
int MCol() noexcept;
// True once the cancel path has been taken.
bool Cancelled() noexcept;
// What the cancel path writes to the error output instead of "Cancelled at: ..." and the
// routine lines, for a program whose user is shown no routine names; "" (the start) for those
// lines.
void SetCancelReport(std::string text);

// While the program waits on something that may take long (a lock, a long search, a database
// server's answer): whether Esc (or Ctrl+C, where the display tells it apart: keys::CtrlKey)
// was pressed since the last call, which is taken. Reads the events that came meanwhile
// without waiting; the other keys are kept, in order, for the next Inkey. Alt+C or a cancel
// request answers true too and is kept, so that the Inkey that reads it takes the cancel path.
// False without a console.
bool StopKeyPressed();
// The same, and true too while a key of another kind is kept for the next Inkey: for work the
// program does on its own while the user does nothing, which any key stops.
bool AnyKeyPressed();
// Puts back an event the program read with Inkey and leaves for later: the next Inkey reads
// it before every other.
void PutBackEvent(const InputEvent& event);

// Sleeps until a key, a click, a resize or a signal may be waiting (see
// ConsoleBackend::WaitForEvent); not at all while an event is kept for the next Inkey. A
// polling loop calls it when it has nothing to do until the next event: Inkey() itself never
// waits.
void WaitForEvent();
// Whether the display shows colours (see ConsoleBackend::ShowsColours); true without a
// console.
bool ConsoleShowsColours() noexcept;
// Draws the whole screen on the display again, as the model holds it (for a display others
// wrote over).
void RedrawScreen() noexcept;
// Stops the program as Ctrl+Z does in a job-control shell (ConsoleBackend::Suspend); returns
// once it is continued.
void SuspendProgram();

// A fixed-size screen with a scripted queue of keys and mouse events, for tests.
class HeadlessBackend : public ConsoleBackend {
 public:
  explicit HeadlessBackend(int rows = 25, int cols = 80) : rows_(rows), cols_(cols) {}
  int Rows() const noexcept override { return rows_; }
  int Cols() const noexcept override { return cols_; }
  void Present(const ScreenModel& screen) noexcept override;
  std::optional<InputEvent> ReadEvent(int timeout_ms, bool want_mouse) override;
  void Release() noexcept override { released_ = true; }
  bool ShowsColours() const noexcept override { return colours_; }

  void Invalidate() noexcept override { ++invalidations_; }
  void Suspend() override { ++suspensions_; }

  void PushKey(int code) { events_.push_back(InputEvent{code, 0, 0}); }
  void PushClick(int row, int col) {
    events_.push_back(InputEvent{keys::kLeftButtonDown, row, col});
  }
  // The screen takes a new size once the events queued before have been read.
  void PushResize(int rows, int cols) { events_.push_back(InputEvent{keys::kResize, rows, cols}); }
  void PushEvent(const InputEvent& event) { events_.push_back(event); }
  void set_shows_colours(bool colours) noexcept { colours_ = colours; }
  size_t Pending() const noexcept { return events_.size(); }
  int presents() const noexcept { return presents_; }
  int invalidations() const noexcept { return invalidations_; }
  int suspensions() const noexcept { return suspensions_; }
  bool released() const noexcept { return released_; }
  // What was last presented.
  const ScreenModel& shown() const noexcept { return shown_; }
  // Row r of the last presented screen as program text, and in UTF-8.
  std::string RowText(int r) const { return shown_.Text(r, 0, shown_.cols); }
  std::string RowUtf8(int r) const { return shown_.Utf8Text(r, 0, shown_.cols); }

 private:
  int rows_, cols_;
  std::deque<InputEvent> events_;
  ScreenModel shown_;
  int presents_ = 0;
  int invalidations_ = 0;
  int suspensions_ = 0;
  bool released_ = false;
  bool colours_ = true;
};

}  // namespace clientes

#endif  // CLIENTES_CONSOLE_CONSOLE_H_

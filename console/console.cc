#include "console/console.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <new>
#include <string>
#include <utility>

#include "core/control_bytes.h"
#include "core/process_state.h"
#include "core/program_text.h"
#include "core/raise.h"
#include "core/settings.h"
#include "core/trace.h"
#include "core/utf8.h"
#include "core/value.h"
#include "unicode/screen_clusters.h"

namespace clientes {

namespace {

// Every sequence of marks the console has met, by id (0: none).
struct MarkTable {
  std::vector<std::u32string> by_id{std::u32string()};
  std::map<std::u32string, uint16_t, std::less<>> ids;
};

MarkTable& Marks() noexcept {
  static MarkTable table;
  return table;
}

// Cells col .. col + count - 1 of a row, those off the screen and the right halves of wide
// characters left out, each character appended by 'append', with its marks when 'marks'.
std::string CellsText(const ScreenModel& s, int row, int col, int count,
                      void (*append)(char32_t, std::string&), bool marks) {
  std::string text;
  if (row < 0 || row >= s.rows) return text;
  for (int c = std::max(col, 0); c < std::min(col + count, s.cols); ++c) {
    const Cell& cell = s.At(row, c);
    if (cell.half == CellHalf::kRight) continue;
    append(cell.ch, text);
    if (marks) {
      for (char32_t mark : CellMarks(cell.marks)) append(mark, text);
    }
  }
  return text;
}

}  // namespace

uint16_t MarksId(std::u32string_view marks) noexcept {
  if (marks.empty()) return 0;
  MarkTable& table = Marks();
  const auto found = table.ids.find(marks);
  if (found != table.ids.end()) return found->second;
  if (table.by_id.size() > std::numeric_limits<uint16_t>::max()) return 0;
  try {
    const auto id = static_cast<uint16_t>(table.by_id.size());
    table.by_id.emplace_back(marks);
    table.ids.emplace(std::u32string(marks), id);
    return id;
  } catch (const std::bad_alloc&) {  // out of memory: the cell shows its character alone
    return 0;
  }
}

std::u32string_view CellMarks(uint16_t id) noexcept {
  const MarkTable& table = Marks();
  return id < table.by_id.size() ? std::u32string_view(table.by_id[id]) : std::u32string_view();
}

std::string ScreenModel::Text(int row, int col, int count) const {
  return CellsText(*this, row, col, count, AppendProgramChar, false);
}

std::string ScreenModel::Utf8Text(int row, int col, int count) const {
  return CellsText(*this, row, col, count, AppendUtf8, true);
}

namespace {

struct Console {
  // The terminal is given back whichever way the console goes: released, or made fresh.
  ~Console() {
    if (backend) backend->Release();
  }
  std::unique_ptr<ConsoleBackend> backend;
  ScreenModel screen;
  ColourTable colours;
  int depth = 0;
  int mouse_row = 0;
  int mouse_col = 0;
  // What the backend was last given, as far as Show needs it: an idle key loop repaints
  // the same cells, hiding and restoring the cursor meanwhile, and only a real change is
  // worth a Present.
  bool cells_changed = true;
  int shown_cursor_row = 0, shown_cursor_col = 0, shown_cursor_shape = -1;
  // Events StopKeyPressed read that were no stop, for the next key reads, in order.
  std::deque<InputEvent> held;
};

// What the console keeps for the process (core/process_state.h).
struct ConsoleState {
  std::unique_ptr<Console> console;
  bool cancelled = false;     // the cancel path was taken
  std::string cancel_report;  // what the cancel path writes; empty: the routine trace
};

ConsoleState& State() noexcept { return ProcessWide<ConsoleState>(); }

std::unique_ptr<Console>& TheConsole() noexcept { return State().console; }

Console* Current() noexcept { return TheConsole().get(); }

// Shows the model when no update is open and it differs from what was shown last.
void Show(Console& c) noexcept {
  if (c.depth != 0) return;
  const ScreenModel& s = c.screen;
  if (!c.cells_changed && s.cursor_row == c.shown_cursor_row &&
      s.cursor_col == c.shown_cursor_col && s.cursor_shape == c.shown_cursor_shape) {
    return;
  }
  c.cells_changed = false;
  c.shown_cursor_row = s.cursor_row;
  c.shown_cursor_col = s.cursor_col;
  c.shown_cursor_shape = s.cursor_shape;
  c.backend->Present(s);
}

bool OnScreen(const ScreenModel& s, int row, int col) noexcept {
  return row >= 0 && row < s.rows && col >= 0 && col < s.cols;
}

// Every cell is written through here, which notes whether one changed. It may leave half
// of a wide character without its other half: MendHalves puts that right.
void PutCell(Console& c, int row, int col, Cell cell) noexcept {
  if (!OnScreen(c.screen, row, col)) return;
  Cell& target = c.screen.At(row, col);
  if (target == cell) return;
  target = cell;
  c.cells_changed = true;
}

// Turns each half of a wide character in columns first..last of a row whose other half is
// gone into a blank of its attribute.
void MendHalves(Console& c, int row, int first, int last) noexcept {
  ScreenModel& s = c.screen;
  if (row < 0 || row >= s.rows) return;
  for (int col = std::max(first, 0); col <= std::min(last, s.cols - 1); ++col) {
    Cell& cell = s.At(row, col);
    if (cell.half == CellHalf::kWhole) continue;
    const bool paired = cell.half == CellHalf::kLeft
                            ? col + 1 < s.cols && HalvesOfOne(cell, s.At(row, col + 1))
                            : col > 0 && HalvesOfOne(s.At(row, col - 1), cell);
    if (!paired) {
      cell = Cell{U' ', cell.attr};
      c.cells_changed = true;
    }
  }
}

// A cell of one character; a wide character it overwrites half of loses the other half.
void SetCell(Console& c, int row, int col, Cell cell) noexcept {
  if (!OnScreen(c.screen, row, col)) return;
  const CellHalf old = c.screen.At(row, col).half;
  PutCell(c, row, col, cell);
  if (old != CellHalf::kWhole || cell.half != CellHalf::kWhole)
    MendHalves(c, row, col - 1, col + 1);
}

// The two cells of a wide character from (row, col); where the right half would be off the
// screen, the left one is a blank.
void SetWideCell(Console& c, int row, int col, Cell cell) noexcept {
  if (col < 0 || col + 1 >= c.screen.cols) {
    SetCell(c, row, col, Cell{U' ', cell.attr});
    SetCell(c, row, col + 1, Cell{U' ', cell.attr});
    return;
  }
  cell.half = CellHalf::kLeft;
  PutCell(c, row, col, cell);
  cell.half = CellHalf::kRight;
  PutCell(c, row, col + 1, cell);
  MendHalves(c, row, col - 1, col + 2);
}

// The cells of one screen cluster from (row, col); answers how many it took.
int SetCluster(Console& c, int row, int col, const ScreenClusters& cluster, uint8_t attr) noexcept {
  const Cell cell{cluster.base(), attr, CellHalf::kWhole, MarksId(cluster.marks())};
  if (cluster.cells() == 2) {
    SetWideCell(c, row, col, cell);
  } else if (cluster.cells() == 1) {
    SetCell(c, row, col, cell);
  }
  return cluster.cells();
}

void MoveCursor(Console& c, int row, int col) noexcept {
  c.screen.cursor_row = row;
  c.screen.cursor_col = col;
}

uint8_t TextAttribute(const Console& c) noexcept {
  return c.colours.empty() ? uint8_t{7} : c.colours.front().attr;
}

// What text written in 'colour' looks like: entry 1 of the table after reading the colour
// over a copy of the current one (an empty text reads as the start table).
// Out of memory for the copy, the text keeps the current colour.
uint8_t AttributeOf(const Console& c, std::string_view colour) noexcept {
  try {
    ColourTable table = c.colours;
    ReadColourSpec(colour, table);
    return table.empty() ? uint8_t{7} : table.front().attr;
  } catch (const std::bad_alloc&) {
    return TextAttribute(c);
  }
}

void WriteUtf8At(Console& c, int row, int col, std::string_view utf8, uint8_t attr) noexcept {
  ScreenClusters clusters(utf8);
  while (clusters.Next()) col += SetCluster(c, row, col, clusters, attr);
  MoveCursor(c, row, col);
}

void WriteAt(Console& c, int row, int col, std::string_view text, uint8_t attr) noexcept {
  if (ProgramTextEncoding() == TextEncoding::kUtf8) return WriteUtf8At(c, row, col, text, attr);
  for (size_t i = 0; i < text.size(); ++i) {
    SetCell(c, row, col + static_cast<int>(i), ProgramCell(text[i], attr));
  }
  MoveCursor(c, row, col + static_cast<int>(text.size()));
}

struct Position {
  int row, col;
};
// WriteAt for program text, WriteUtf8At for UTF-8.
using Writer = void (*)(Console&, int, int, std::string_view, uint8_t) noexcept;

// Text at 'at' (the cursor when none) in the first pair of 'colour' (entry 1 when none),
// then the screen shown.
void Output(std::optional<Position> at, std::string_view text,
            std::optional<std::string_view> colour, Writer write) noexcept {
  Console* c = Current();
  if (!c) return;
  const Position where = at.value_or(Position{c->screen.cursor_row, c->screen.cursor_col});
  const uint8_t attr = colour ? AttributeOf(*c, *colour) : TextAttribute(*c);
  write(*c, where.row, where.col, text, attr);
  Show(*c);
}

// Moves the cells of the region up (rows > 0) or down (rows < 0); a count of 0 or one
// at least the region's height clears it. Only cells on the screen are read or written; a
// cell whose source lies off the screen becomes a blank.
void ScrollRegion(Console& c, int top, int left, int bottom, int right, int rows,
                  uint8_t attr) noexcept {
  const ScreenModel& s = c.screen;
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  const bool clear = rows == 0 || rows >= height || rows <= -height;
  const Cell blank{' ', attr};
  auto source = [&](int row, int col) -> Cell {
    const int from = row + rows;
    if (clear || from < top || from > bottom || !OnScreen(s, from, col)) return blank;
    return s.At(from, col);
  };
  const int first_col = std::max(left, 0);
  const int last_col = std::min(right, s.cols - 1);
  // Upward moves read rows below the one written, so go top down; downward moves bottom up.
  for (int i = 0; i < height; ++i) {
    const int row = rows >= 0 ? top + i : bottom - i;
    if (row < 0 || row >= s.rows) continue;
    for (int col = first_col; col <= last_col; ++col) PutCell(c, row, col, source(row, col));
    MendHalves(c, row, first_col - 1, last_col + 1);
  }
}

// The console's own line output: control characters move the cursor, text wraps at the
// right edge and the screen scrolls up at the bottom.
void WriteConsole(Console& c, std::string_view text) noexcept {
  const ScreenModel& s = c.screen;
  const uint8_t attr = TextAttribute(c);
  int row = std::clamp(s.cursor_row, 0, s.rows - 1);
  int col = std::max(s.cursor_col, 0);
  auto new_line = [&] {
    if (row < s.rows - 1) {
      ++row;
    } else {
      ScrollRegion(c, 0, 0, s.rows - 1, s.cols - 1, 1, attr);
    }
  };
  const bool utf8 = ProgramTextEncoding() == TextEncoding::kUtf8;
  for (size_t at = 0; at < text.size(); ++at) {
    const char byte = text[at];
    switch (byte) {
      case '\a':
        break;
      case '\r':
        col = 0;
        break;
      case '\n':
        new_line();
        break;
      case '\b':
        if (col > 0) --col;
        break;
      default:
        if (!utf8) {
          if (col >= s.cols) {
            col = 0;
            new_line();
          }
          SetCell(c, row, col, ProgramCell(byte, attr));
          if (++col >= s.cols) {
            col = 0;
            new_line();
          }
          break;
        }
        // UTF-8: the clusters up to the next character that moves the cursor; a wide one
        // that does not fit the line goes whole to the next.
        const size_t end = std::min(text.find_first_of("\a\r\n\b", at), text.size());
        ScreenClusters clusters(text.substr(at, end - at));
        while (clusters.Next()) {
          if (clusters.cells() == 0) continue;
          if (col + clusters.cells() > s.cols) {
            col = 0;
            new_line();
          }
          col += SetCluster(c, row, col, clusters, attr);
          if (col >= s.cols) {
            col = 0;
            new_line();
          }
        }
        at = end - 1;
    }
  }
  MoveCursor(c, row, col);
}

// Puts `half`'s other half at (row, col) when that cell is the blank that writing over it
// left (a blank of the halves' attribute).
void PutOtherHalf(Console& c, int row, int col, Cell half) noexcept {
  if (!OnScreen(c.screen, row, col) || c.screen.At(row, col) != Cell{U' ', half.attr}) return;
  half.half = half.half == CellHalf::kLeft ? CellHalf::kRight : CellHalf::kLeft;
  PutCell(c, row, col, half);
}

// Puts 'count' cells, cell(0) on, into the region row by row. A wide character the region's
// edge cut comes back whole: a half at the edge gets its other half back beyond the edge,
// where drawing over the region blanked it.
template <typename CellAt>
void PutRegion(Console& c, int top, int left, int bottom, int right, size_t count,
               CellAt cell) noexcept {
  size_t i = 0;
  for (int row = top; row <= bottom && i < count; ++row) {
    for (int col = left; col <= right && i < count; ++col) {
      const Cell put = cell(i++);
      PutCell(c, row, col, put);
      if (col == left && put.half == CellHalf::kRight) PutOtherHalf(c, row, col - 1, put);
      if (col == right && put.half == CellHalf::kLeft) PutOtherHalf(c, row, col + 1, put);
    }
    MendHalves(c, row, left - 1, right + 1);
  }
}

[[noreturn]] void Cancel() {
  std::string report = State().cancel_report;
  if (report.empty()) {
    report = "\nCancelled at: " + ProcName(0) + " (" + std::to_string(ProcLine(0)) + ")\n";
    for (int level = 1; !ProcName(level).empty(); ++level) {
      report += "Called from " + ProcName(level) + "(" + std::to_string(ProcLine(level)) + ")\n";
    }
  }
  // The screen stays as the program left it; the lines and then the shell go on below it.
  SetPos(MaxRow(), 0);
  OutErr(report);
  State().cancelled = true;
  throw ProgramEnd{};
}

bool Wanted(const InputEvent& event, int mask) noexcept {
  if (event.code == keys::kLeftButtonDown) return (mask & kMaskLeftDown) != 0;
  if (event.code == keys::kWheelUp || event.code == keys::kWheelDown) {
    return (mask & kMaskWheel) != 0;
  }
  return (mask & kMaskKeys) != 0;
}

// The screen at the backend's new size: the cells both sizes have are kept, the others are
// blank; everything is shown again at the next Show.
void ResizeScreen(Console& c) {
  ScreenModel& s = c.screen;
  const int rows = c.backend->Rows(), cols = c.backend->Cols();
  if (rows == s.rows && cols == s.cols) return;
  std::vector<Cell> cells(static_cast<size_t>(rows * cols));
  for (int row = 0; row < std::min(rows, s.rows); ++row) {
    for (int col = 0; col < std::min(cols, s.cols); ++col) {
      cells[static_cast<size_t>(row * cols + col)] = s.At(row, col);
    }
  }
  s.cells = std::move(cells);
  s.rows = rows;
  s.cols = cols;
  c.cells_changed = true;
}

// Reads events until one that 'mask' takes; 0 when the wait ends first. A timeout below 0
// waits without limit.
int NextCode(Console& c, int timeout_ms, int mask) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
  const bool want_mouse = (mask & (kMaskLeftDown | kMaskWheel)) != 0;
  for (;;) {
    int wait_ms = timeout_ms;
    if (timeout_ms > 0) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      wait_ms = static_cast<int>(std::max<long long>(left.count(), 0));
    }
    std::optional<InputEvent> event;
    if (!c.held.empty()) {
      event = c.held.front();
      c.held.pop_front();
    } else {
      event = c.backend->ReadEvent(wait_ms, want_mouse);
    }
    if (!event) return 0;  // the backend waited as long as it was asked to
    if (event->code == keys::kAltC || event->code == keys::kCancelRequest) Cancel();
    if (event->code == keys::kResize) {
      ResizeScreen(c);
      return keys::kResize;
    }
    if (event->code == keys::kLeftButtonDown) {
      c.mouse_row = event->row;
      c.mouse_col = event->col;
    }
    if (Wanted(*event, mask)) return event->code;
    if (timeout_ms > 0 && Clock::now() >= deadline) return 0;
  }
}

const ScreenModel kNoScreen;
const ColourTable kNoColours;

}  // namespace

std::optional<int> CharacterKeyCode(char32_t ch) noexcept {
  if (ch < 0x20 || ch == 0x7F) return std::nullopt;
  if (ProgramTextEncoding() == TextEncoding::kUtf8) {
    return ch < 0x80 ? static_cast<int>(ch) : keys::kUnicodeBase + static_cast<int>(ch);
  }
  const std::optional<uint8_t> byte = CodePage850Byte(ch);
  if (!byte) return std::nullopt;
  return *byte;
}

std::string KeyCharacterText(int code) {
  std::string text;
  if (ProgramTextEncoding() == TextEncoding::kUtf8) {
    if (code >= 0x20 && code < 0x7F) text.push_back(static_cast<char>(code));
    if (code > keys::kUnicodeBase && code <= keys::kUnicodeBase + 0x10FFFF) {
      AppendUtf8(static_cast<char32_t>(code - keys::kUnicodeBase), text);
    }
  } else if (code >= 0x20 && code <= 0xFF && code != 0x7F) {
    text.push_back(static_cast<char>(code));
  }
  return text;
}

void InstallConsole(std::unique_ptr<ConsoleBackend> backend) {
  ReleaseConsole();
  auto c = std::make_unique<Console>();
  c->backend = std::move(backend);
  ScreenModel& s = c->screen;
  s.rows = c->backend->Rows();
  s.cols = c->backend->Cols();
  s.cells.assign(static_cast<size_t>(s.rows * s.cols), Cell{});
  c->colours = StartColourTable();
  ReadColourSpec(ColorSetting(), c->colours);
  SetSetting("CURSOR", Value::Integer(s.cursor_shape));
  TheConsole() = std::move(c);
  Show(*Current());
}

void ReleaseConsole() noexcept { TheConsole().reset(); }

bool ConsoleInstalled() noexcept { return Current() != nullptr; }

ConsoleBackend* CurrentBackend() noexcept { return Current() ? Current()->backend.get() : nullptr; }

const ScreenModel& Screen() noexcept { return Current() ? Current()->screen : kNoScreen; }

int MaxRow() noexcept { return Screen().rows - 1; }
int MaxCol() noexcept { return Screen().cols - 1; }

void SetPos(int row, int col) noexcept {
  Console* c = Current();
  if (!c) return;
  MoveCursor(*c, row, col);
  Show(*c);
}

int Row() noexcept { return Screen().cursor_row; }
int Col() noexcept { return Screen().cursor_col; }

void DispOut(std::string_view text) noexcept { Output(std::nullopt, text, std::nullopt, WriteAt); }

void DispOut(std::string_view text, std::string_view colour) noexcept {
  Output(std::nullopt, text, colour, WriteAt);
}

void DispOutAt(int row, int col, std::string_view text) noexcept {
  Output(Position{row, col}, text, std::nullopt, WriteAt);
}

void DispOutAt(int row, int col, std::string_view text, std::string_view colour) noexcept {
  Output(Position{row, col}, text, colour, WriteAt);
}

void DispOutUtf8(std::string_view utf8) noexcept {
  Output(std::nullopt, utf8, std::nullopt, WriteUtf8At);
}

void DispOutUtf8(std::string_view utf8, std::string_view colour) noexcept {
  Output(std::nullopt, utf8, colour, WriteUtf8At);
}

void DispOutAtUtf8(int row, int col, std::string_view utf8) noexcept {
  Output(Position{row, col}, utf8, std::nullopt, WriteUtf8At);
}

void DispOutAtUtf8(int row, int col, std::string_view utf8, std::string_view colour) noexcept {
  Output(Position{row, col}, utf8, colour, WriteUtf8At);
}

namespace {
// A box's characters, clockwise from the top left corner, and the filler when there are nine.
struct BoxFrame {
  char32_t parts[9];
  size_t count = 0;
};

void DrawBox(int top, int left, int bottom, int right, const BoxFrame& frame,
             std::string_view colour) noexcept {
  Console* c = Current();
  if (!c) return;
  if (top > bottom) std::swap(top, bottom);
  if (left > right) std::swap(left, right);
  auto part = [&](size_t i) { return i < frame.count ? frame.parts[i] : U' '; };
  const uint8_t attr = AttributeOf(*c, colour);
  const bool utf8 = ProgramTextEncoding() == TextEncoding::kUtf8;
  // In UTF-8 a frame character that does not take exactly one cell shows as "?".
  auto put = [&](int row, int col, char32_t ch) {
    const bool one_cell = !utf8 || (AppearanceOf(ch) == Appearance::kSingle);
    SetCell(*c, row, col, Cell{one_cell ? ch : U'?', attr});
  };
  const ScreenModel& s = c->screen;
  // Inner rows and columns, as far as they are on the screen.
  const int first_row = std::max(top + 1, 0), last_row = std::min(bottom - 1, s.rows - 1);
  const int first_col = std::max(left + 1, 0), last_col = std::min(right - 1, s.cols - 1);
  if (frame.count > 8) {
    for (int row = first_row; row <= last_row; ++row) {
      for (int col = first_col; col <= last_col; ++col) put(row, col, part(8));
    }
  }
  for (int col = first_col; col <= last_col; ++col) {
    put(top, col, part(1));
    put(bottom, col, part(5));
  }
  for (int row = first_row; row <= last_row; ++row) {
    put(row, left, part(7));
    put(row, right, part(3));
  }
  put(top, left, part(0));
  put(top, right, part(2));
  put(bottom, right, part(4));
  put(bottom, left, part(6));
  MoveCursor(*c, top + 1, left + 1);
  Show(*c);
}
}  // namespace

void DispBox(int top, int left, int bottom, int right, std::string_view frame,
             std::string_view colour) noexcept {
  // The frame's characters, each of program text.
  BoxFrame box;
  for (; box.count < 9 && !frame.empty(); ++box.count) {
    const ProgramChar ch = DecodeProgramChar(frame);
    box.parts[box.count] = ch.code_point;
    frame.remove_prefix(ch.length);
  }
  DrawBox(top, left, bottom, right, box, colour);
}

void DispBox(int top, int left, int bottom, int right, int line_kind,
             std::string_view colour) noexcept {
  // Code page 850 box characters, clockwise from the top left corner.
  static constexpr uint8_t kSingle[] = {0xDA, 0xC4, 0xBF, 0xB3, 0xD9, 0xC4, 0xC0, 0xB3};
  static constexpr uint8_t kDouble[] = {0xC9, 0xCD, 0xBB, 0xBA, 0xBC, 0xCD, 0xC8, 0xBA};
  const uint8_t* bytes = line_kind == 2 ? kDouble : kSingle;
  BoxFrame box;
  for (; box.count < 8; ++box.count) box.parts[box.count] = kCodePage850[bytes[box.count]];
  DrawBox(top, left, bottom, right, box, colour);
}

void Scroll() noexcept {
  const ScreenModel& s = Screen();
  Scroll(0, 0, s.rows - 1, s.cols - 1, 0);
}

void Scroll(int top, int left, int bottom, int right, int rows) noexcept {
  Console* c = Current();
  if (!c) return;
  const ScreenModel& s = c->screen;
  ScrollRegion(*c, std::max(top, 0), std::max(left, 0), std::min(bottom, s.rows - 1),
               std::min(right, s.cols - 1), rows, TextAttribute(*c));
  Show(*c);
}

void ScrollFixed(int top, int left, int bottom, int right, int rows) noexcept {
  Console* c = Current();
  if (!c) return;
  ScrollRegion(*c, top, left, bottom, right, rows, TextAttribute(*c));
  Show(*c);
}

void DispBegin() noexcept {
  if (Console* c = Current()) ++c->depth;
}

void DispEnd() noexcept {
  Console* c = Current();
  if (!c) return;
  if (c->depth > 0) --c->depth;
  Show(*c);
}

int DispCount() noexcept { return Current() ? Current()->depth : 0; }

int SetCursor() noexcept { return Screen().cursor_shape; }

int SetCursor(int shape) noexcept {
  Console* c = Current();
  if (!c) return 0;
  const int old = c->screen.cursor_shape;
  if (shape >= 0 && shape <= 4) {
    c->screen.cursor_shape = shape;
    SetSetting("CURSOR", Value::Integer(shape));
    Show(*c);
  }
  return old;
}

std::vector<Cell> SaveCells(int top, int left, int bottom, int right) {
  std::vector<Cell> saved;
  const ScreenModel& s = Screen();
  for (int row = top; row <= bottom; ++row) {
    for (int col = left; col <= right; ++col) {
      saved.push_back(OnScreen(s, row, col) ? s.At(row, col) : Cell{});
    }
  }
  return saved;
}

void RestCells(int top, int left, int bottom, int right, const std::vector<Cell>& saved) noexcept {
  Console* c = Current();
  if (!c) return;
  PutRegion(*c, top, left, bottom, right, saved.size(), [&](size_t i) { return saved[i]; });
  Show(*c);
}

std::string SaveScreen(int top, int left, int bottom, int right) {
  std::string saved;
  for (const Cell& cell : SaveCells(top, left, bottom, right)) {
    saved.push_back(CodePage850Char(cell.ch));
    saved.push_back(static_cast<char>(cell.attr));
  }
  return saved;
}

void RestScreen(int top, int left, int bottom, int right, std::string_view saved) noexcept {
  Console* c = Current();
  if (!c) return;
  PutRegion(*c, top, left, bottom, right, saved.size() / 2, [&](size_t i) {
    return ProgramCell(saved[2 * i], static_cast<uint8_t>(saved[2 * i + 1]));
  });
  Show(*c);
}

std::string SetColor() { return Current() ? ColourTableText(Current()->colours) : std::string(); }

std::string SetColor(std::string_view spec) {
  Console* c = Current();
  if (!c) return std::string();
  std::string old = ColourTableText(c->colours);
  ReadColourSpec(spec, c->colours);
  return old;
}

const ColourTable& CurrentColours() noexcept { return Current() ? Current()->colours : kNoColours; }

void QQOut(std::string_view text) noexcept {
  Console* c = Current();
  if (!c) return;
  WriteConsole(*c, text);
  Show(*c);
}

void QOut(std::string_view text) noexcept {
  Console* c = Current();
  if (!c) return;
  WriteConsole(*c, "\r\n");
  WriteConsole(*c, text);
  Show(*c);
}

void OutStd(std::string_view text) noexcept {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void OutErr(std::string_view text) noexcept {
  char piece[1024];
  while (!text.empty()) {
    const size_t n = std::min(text.size(), sizeof piece);
    std::copy_n(text.data(), n, piece);
    MaskControlBytes(std::span<char>(piece, n), LineFeeds::kKept);
    std::fwrite(piece, 1, n, stderr);
    text.remove_prefix(n);
  }
  std::fflush(stderr);
}

int Inkey() {
  Console* c = Current();
  if (!c) return 0;
  return NextCode(*c, 0, kMaskKeys);
}

int Inkey(double seconds, int mask) {
  Console* c = Current();
  if (!c) return 0;
  // A wait longer than an int of milliseconds (or NaN) counts as a wait without limit.
  const double ms = seconds * 1000;
  const int timeout_ms = seconds == 0                              ? -1
                         : seconds < 0                             ? 0
                         : !(ms < std::numeric_limits<int>::max()) ? -1
                                                                   : static_cast<int>(ms);
  return NextCode(*c, timeout_ms, mask);
}

int MRow() noexcept { return Current() ? Current()->mouse_row : 0; }
int MCol() noexcept { return Current() ? Current()->mouse_col : 0; }

bool Cancelled() noexcept { return State().cancelled; }

bool StopKeyPressed() {
  Console* c = Current();
  if (!c) return false;
  while (std::optional<InputEvent> event = c->backend->ReadEvent(0, false)) {
    if (event->code == keys::kEsc || event->code == keys::CtrlKey('C')) return true;
    c->held.push_back(*event);
    // A cancel stops the wait too; the key read after it takes the cancel path.
    if (event->code == keys::kAltC || event->code == keys::kCancelRequest) return true;
  }
  return false;
}

void PutBackEvent(const InputEvent& event) {
  if (Console* c = Current()) c->held.push_front(event);
}

void SetCancelReport(std::string text) { State().cancel_report = std::move(text); }

bool AnyKeyPressed() {
  Console* c = Current();
  return StopKeyPressed() || (c && !c->held.empty());
}

void WaitForEvent() {
  // An event kept for the next read is there already.
  if (Console* c = Current(); c != nullptr && c->held.empty()) c->backend->WaitForEvent();
}

bool ConsoleShowsColours() noexcept { return !Current() || Current()->backend->ShowsColours(); }

void RedrawScreen() noexcept {
  Console* c = Current();
  if (!c) return;
  c->backend->Invalidate();
  c->cells_changed = true;
  Show(*c);
}

void SuspendProgram() {
  if (Console* c = Current()) c->backend->Suspend();
}

}  // namespace clientes

#include "platform/terminal/frame_writer.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/code_page_850.h"
#include "core/utf8.h"
#include "platform/terminal/shown_character.h"
#include "unicode/screen_clusters.h"

namespace clientes {

namespace {

// The letter of the line-drawing set that stands for a box or block character of code page
// 850 (single and double lines alike), or 0.
char LineLetter(char32_t ch) {
  static constexpr std::u32string_view kLines = U"│║─═┌╔┐╗└╚┘╝├╠┤╣┬╦┴╩┼╬░▒▓█";
  static constexpr std::string_view kLetters = "xxqqllkkmmjjttuuwwvvnnhaa0";  // each one's letter
  const size_t at = kLines.find(ch);
  return at == std::u32string_view::npos ? '\0' : kLetters[at];
}

char AsciiStandIn(char letter) {
  switch (letter) {
    case 'x':
      return '|';
    case 'q':
      return '-';
    case 'h':
    case 'a':
    case '0':
      return '#';
    default:
      return '+';
  }
}

// The attribute byte's colour numbers (blue 1, green 2, red 4) as ANSI numbers (red 1,
// green 2, blue 4); the bright bit stays bit 3.
int AnsiColour(int colour) {
  return ((colour & 1) << 2) | (colour & 2) | ((colour & 4) >> 2) | (colour & 8);
}

size_t RowHash(const Cell* row, int cols) {
  uint64_t hash = 0xCBF29CE484222325;  // FNV-1a over each cell's character and attribute
  for (int c = 0; c < cols; ++c) {
    const Cell& cell = row[c];
    hash = (hash ^ (uint64_t{cell.ch} << 8 | cell.attr | uint64_t{cell.marks} << 40 |
                    uint64_t{static_cast<uint8_t>(cell.half)} << 56)) *
           0x100000001B3;
  }
  return static_cast<size_t>(hash);
}

// Where a select-graphic-rendition sequence ("\x1b[1;31m") ends 'text', starting at or after
// 'from': its first byte, or npos.
size_t TrailingSgr(std::string_view text, size_t from) {
  if (text.size() < from + 3 || text.back() != 'm') return std::string_view::npos;
  size_t params = text.size() - 1;
  while (params > from &&
         (std::isdigit(static_cast<unsigned char>(text[params - 1])) || text[params - 1] == ';')) {
    --params;
  }
  if (params < from + 2 || text[params - 1] != '[' || text[params - 2] != '\x1b') {
    return std::string_view::npos;
  }
  return params - 2;
}

// Appends 'sequence'; when both it and what 'out' ends with (from 'from' on) are SGR
// sequences they become one ("\x1b[30m" and "\x1b[47m" give "\x1b[30;47m").
void AppendSgr(std::string& out, size_t from, std::string_view sequence) {
  const size_t tail = TrailingSgr(out, from);
  if (tail == std::string_view::npos || TrailingSgr(sequence, 0) != 0) {
    out += sequence;
    return;
  }
  const std::string_view params = sequence.substr(2, sequence.size() - 3);
  out.pop_back();
  if (out.size() == tail + 2) out += '0';  // "\x1b[m" is "\x1b[0m"
  out += ';';
  out += params.empty() ? std::string_view("0") : params;
  out += 'm';
}

}  // namespace

FrameWriter::FrameWriter(const TerminalCaps& caps, bool utf8)
    : caps_(caps), motion_(caps), utf8_(utf8) {
  colour_ = caps.colors >= 8 && !caps.Foreground(0).empty();
  for (int colour = 0; colour < (caps.colors >= 16 ? 16 : 8); ++colour) {
    foreground_[static_cast<size_t>(colour)] = caps.Foreground(AnsiColour(colour));
    background_[static_cast<size_t>(colour)] = caps.Background(AnsiColour(colour));
  }
  for (size_t byte = 0; byte < 256; ++byte) glyphs_[byte] = MakeGlyph(Cell{kCodePage850[byte]});
}

FrameWriter::Glyph FrameWriter::MakeGlyph(const Cell& cell) const {
  Glyph glyph;
  const char32_t ch = cell.ch;
  if (cell.half == CellHalf::kRight) return glyph;
  // A left half stays one only where the terminal can draw it (MakeDrawable).
  const char32_t shown = cell.half == CellHalf::kLeft ? ch : ShownCharacter(ch);
  if (utf8_) {
    AppendUtf8(shown, glyph.text);
    // Marks go with the character they were written with, never with a stand-in.
    if (shown == ch) {
      for (char32_t mark : CellMarks(cell.marks)) {
        if (AppearanceOf(mark) == Appearance::kMark) AppendUtf8(mark, glyph.text);
      }
    }
  } else if (ch >= 0x20 && ch < 0x7F) {
    glyph.text.assign(1, static_cast<char>(ch));
  } else if (const char letter = LineLetter(ch)) {
    const char acs = caps_.smacs.empty() ? '\0' : caps_.AcsChar(letter);
    glyph.line_drawing = acs != 0;
    glyph.text.assign(1, acs ? acs : AsciiStandIn(letter));
  } else {
    glyph.text.assign(1, '?');
  }
  return glyph;
}

const FrameWriter::Glyph& FrameWriter::GlyphOf(const Cell& cell) {
  if (cell.half == CellHalf::kWhole && cell.marks == 0) {
    if (const std::optional<uint8_t> byte = CodePage850Byte(cell.ch)) return glyphs_[*byte];
  }
  other_ = MakeGlyph(cell);
  return other_;
}

bool FrameWriter::MakeDrawable(const ScreenModel& screen, int rows, int cols, int term_rows,
                               int term_cols) {
  if (std::all_of(screen.cells.begin(), screen.cells.end(),
                  [](const Cell& cell) { return cell.half == CellHalf::kWhole; })) {
    return false;
  }
  drawable_ = screen;
  const bool corner_scrolls = caps_.rmam.empty();
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < screen.cols; ++c) {
      Cell& cell = drawable_.At(r, c);
      if (cell.half == CellHalf::kRight) {  // without its left half
        cell = Cell{U' ', cell.attr};
        continue;
      }
      if (cell.half != CellHalf::kLeft) continue;
      const bool paired = c + 1 < screen.cols && HalvesOfOne(cell, screen.At(r, c + 1));
      // The bottom right cell drawn by inserting is written in the cell before it first:
      // neither may be half of a wide character.
      const bool drawn = paired && utf8_ && AppearanceOf(cell.ch) == Appearance::kDouble &&
                         c + 1 < cols &&
                         !(corner_scrolls && r == term_rows - 1 && c + 1 >= term_cols - 2);
      if (!paired) {
        cell.half = CellHalf::kWhole;  // shown as a "?" (ShownCharacter)
      } else if (!drawn) {
        cell.half = CellHalf::kWhole;
        drawable_.At(r, c + 1) = Cell{U' ', cell.attr};
        ++c;
      } else {
        ++c;
      }
    }
  }
  return true;
}

void FrameWriter::Start(int rows, int cols, std::string& out) {
  frame_rows_ = rows;
  frame_cols_ = cols;
  shown_.assign(static_cast<size_t>(rows * cols), Cell{});
  row_known_.assign(static_cast<size_t>(rows), false);
  out += caps_.sgr0;
  out += caps_.clear;
  ResetPen();
  cursor_row_ = cursor_col_ = caps_.clear.empty() ? -1 : 0;  // clearing homes the cursor
  cursor_visible_ = -1;
  cleared_ = true;
}

void FrameWriter::MoveTo(int row, int col, std::string& out) {
  motion_.Append(cursor_row_, cursor_col_, row, col, out);
  cursor_row_ = row;
  cursor_col_ = col;
}

void FrameWriter::ReachCell(const ScreenModel& screen, int row, int col, std::string& out) {
  if (cursor_row_ == row && cursor_col_ >= 0 && cursor_col_ < col) {
    // The cells from the cursor up to 'col' are unchanged; both ways end in the cell's style.
    const Pen before = pen_;
    trial_.clear();
    SetStyle(screen.At(row, col), trial_);
    const size_t move = motion_.Cost(row, cursor_col_, row, col) + trial_.size();
    pen_ = before;
    // Each cell costs a byte at least; the redrawing starts at a cell of its own.
    if (static_cast<size_t>(col - cursor_col_) < move &&
        screen.At(row, cursor_col_).half != CellHalf::kRight) {
      trial_.clear();
      for (int c = cursor_col_; c < col;) c += DrawCell(screen.At(row, c), trial_);
      SetStyle(screen.At(row, col), trial_);
      if (trial_.size() < move) {
        out += trial_;
        cursor_col_ = col;
        return;
      }
      pen_ = before;
    }
  }
  MoveTo(row, col, out);
}

void FrameWriter::DrawCornerByInserting(const ScreenModel& screen, int row, int col,
                                        std::string& out) {
  const bool insert_mode = !caps_.insert_mode.empty() && !caps_.end_insert_mode.empty();
  const std::string insert_char = insert_mode ? std::string() : caps_.InsertChar();
  if (col == 0 || (!insert_mode && insert_char.empty())) return;  // no way: left undrawn
  const Cell& corner = screen.At(row, col);
  const Cell& left = screen.At(row, col - 1);
  MoveTo(row, col - 1, out);
  DrawCell(corner, out);
  cursor_col_ = col;
  MoveTo(row, col - 1, out);
  if (insert_mode) out += caps_.insert_mode;
  out += insert_char;
  DrawCell(left, out);
  if (insert_mode) out += caps_.end_insert_mode;
  shown_[static_cast<size_t>(row * frame_cols_ + col - 1)] = left;
  shown_[static_cast<size_t>(row * frame_cols_ + col)] = corner;
  cursor_row_ = cursor_col_ = -1;  // in the last column, where terminals differ
}

int FrameWriter::DrawCell(const Cell& cell, std::string& out) {
  out += SetStyle(cell, out).text;
  return cell.half == CellHalf::kLeft ? 2 : 1;
}

const FrameWriter::Glyph& FrameWriter::SetStyle(const Cell& cell, std::string& out) {
  const Glyph& glyph = GlyphOf(cell);
  SetAttribute(cell.attr, out);
  if (!caps_.smacs.empty()) SetLineDrawing(glyph.line_drawing, out);
  return glyph;
}

void FrameWriter::ResetPen() noexcept {
  pen_ = Pen{};  // the default colours have no number
  pen_.bold = pen_.blink = pen_.reverse = 0;
  // The line-drawing set is known to be off only when the reset ends it.
  pen_.line_drawing =
      !caps_.rmacs.empty() && caps_.sgr0.find(caps_.rmacs) != std::string::npos ? 0 : -1;
}

void FrameWriter::SetLineDrawing(bool on, std::string& out) {
  if (pen_.line_drawing == static_cast<int>(on)) return;
  out += on ? caps_.smacs : caps_.rmacs;
  pen_.line_drawing = on;
}

void FrameWriter::SetAttribute(uint8_t attr, std::string& out) {
  const int fg = attr & 0x0F;
  const int bg = attr >> 4;
  const bool sixteen = colour_ && caps_.colors >= 16;
  // What the terminal is asked for: with 16 colours the colours alone; with 8 the bright
  // halves as bold and blink; without colours a non-black background as reverse video.
  const int want_fg = sixteen ? fg : fg & 7;
  const int want_bg = sixteen ? bg : bg & 7;
  const int want_bold = !sixteen && (fg & 8) && !caps_.bold.empty();
  const int want_blink = !sixteen && (bg & 8) && !caps_.blink.empty();
  const int want_reverse = !colour_ && (bg & 7) != 0 && !caps_.reverse.empty();
  if (colour_ && pen_.fg == want_fg && pen_.bg == want_bg && pen_.bold == want_bold &&
      pen_.blink == want_blink) {
    return;
  }
  if (!colour_ && pen_.bold == want_bold && pen_.reverse == want_reverse) return;
  const size_t from = out.size();
  if (pen_.bold < 0 || (pen_.bold && !want_bold) || (pen_.blink && !want_blink) ||
      (pen_.reverse && !want_reverse)) {
    AppendSgr(out, from, caps_.sgr0);  // the only way to turn bold, blink or reverse off
    ResetPen();
  }
  if (want_bold && !pen_.bold) AppendSgr(out, from, caps_.bold);
  if (want_blink && !pen_.blink) AppendSgr(out, from, caps_.blink);
  if (want_reverse && !pen_.reverse) AppendSgr(out, from, caps_.reverse);
  pen_.bold = want_bold;
  pen_.blink = want_blink;
  pen_.reverse = want_reverse;
  if (colour_) {
    if (pen_.fg != want_fg) AppendSgr(out, from, foreground_[static_cast<size_t>(want_fg)]);
    if (pen_.bg != want_bg) AppendSgr(out, from, background_[static_cast<size_t>(want_bg)]);
    pen_.fg = want_fg;
    pen_.bg = want_bg;
  }
}

bool FrameWriter::RowUnchanged(const ScreenModel& screen, int new_row, int old_row) const {
  if (!row_known_[static_cast<size_t>(old_row)]) return false;
  if (new_hash_[static_cast<size_t>(new_row)] != old_hash_[static_cast<size_t>(old_row)])
    return false;
  const Cell* row = &screen.At(new_row, 0);
  return std::equal(row, row + frame_cols_,
                    shown_.begin() + static_cast<long>(old_row) * frame_cols_);
}

// Finds the longest block of rows that is the last frame moved up or down, and moves it on
// the terminal with its scroll region (or by deleting and inserting lines), so that only
// the rows uncovered need drawing.
void FrameWriter::ScrollMovedRows(const ScreenModel& screen, int rows, int term_rows,
                                  std::string& out) {
  const bool region = caps_.HasScrollRegion();
  if (!region && !caps_.HasLineEditing()) return;
  new_hash_.resize(static_cast<size_t>(rows));
  old_hash_.resize(static_cast<size_t>(rows));
  int changed_rows = 0;
  std::vector<bool> changed(static_cast<size_t>(rows));
  for (int r = 0; r < rows; ++r) {
    new_hash_[static_cast<size_t>(r)] = RowHash(&screen.At(r, 0), frame_cols_);
    old_hash_[static_cast<size_t>(r)] =
        RowHash(&shown_[static_cast<size_t>(r * frame_cols_)], frame_cols_);
    changed[static_cast<size_t>(r)] = !RowUnchanged(screen, r, r);
    changed_rows += changed[static_cast<size_t>(r)];
  }
  if (changed_rows < 2) return;

  int best_gain = 1;  // moving pays once it saves drawing two rows
  int best_shift = 0, best_first = 0, best_last = 0;
  for (int shift = 1 - rows; shift < rows; ++shift) {
    if (shift == 0) continue;
    for (int r = std::max(0, -shift); r < rows && r + shift < rows;) {
      if (!RowUnchanged(screen, r, r + shift)) {
        ++r;
        continue;
      }
      const int first = r;
      int gain = 0;
      for (; r < rows && r + shift < rows && RowUnchanged(screen, r, r + shift); ++r) {
        gain += changed[static_cast<size_t>(r)];
      }
      if (gain > best_gain) {
        best_gain = gain;
        best_shift = shift;
        best_first = first;
        best_last = r - 1;
      }
    }
  }
  if (best_shift == 0) return;

  // The region holds the moved rows where they were and where they go.
  const int lines = std::abs(best_shift);
  const int top = best_shift > 0 ? best_first : best_first + best_shift;
  const int bottom = best_shift > 0 ? best_last + best_shift : best_last;
  if (region) {
    out += caps_.ScrollRegion(top, bottom);
    if (best_shift > 0) {
      out += caps_.Cup(bottom, 0);
      out += caps_.ScrollForward(lines);
    } else {
      out += caps_.Cup(top, 0);
      out += caps_.ScrollReverse(lines);
    }
    out += caps_.ScrollRegion(0, term_rows - 1);
  } else if (best_shift > 0) {
    out += caps_.Cup(top, 0);
    out += caps_.DeleteLines(lines);
    if (bottom < term_rows - 1) {
      out += caps_.Cup(bottom - lines + 1, 0);
      out += caps_.InsertLines(lines);
    }
  } else {
    if (bottom < term_rows - 1) {
      out += caps_.Cup(bottom - lines + 1, 0);
      out += caps_.DeleteLines(lines);
    }
    out += caps_.Cup(top, 0);
    out += caps_.InsertLines(lines);
  }
  cursor_row_ = cursor_col_ = -1;

  // Mirror the move in what the terminal is known to show; uncovered rows are unknown.
  auto row_begin = [&](int r) { return shown_.begin() + static_cast<long>(r) * frame_cols_; };
  if (best_shift > 0) {
    std::copy(row_begin(top + lines), row_begin(bottom + 1), row_begin(top));
  } else {
    std::copy_backward(row_begin(top), row_begin(bottom - lines + 1), row_begin(bottom + 1));
  }
  const int uncovered = best_shift > 0 ? bottom - lines + 1 : top;
  for (int r = top; r <= bottom; ++r)
    row_known_[static_cast<size_t>(r)] = r < uncovered || r >= uncovered + lines;
  // Uncovered rows are drawn whole; they hold blanks meanwhile, which matters for a cell
  // that is never drawn (the bottom right one on some terminals).
  std::fill(row_begin(uncovered), row_begin(uncovered + lines), Cell{});
}

void FrameWriter::Render(const ScreenModel& model, int term_rows, int term_cols, std::string& out) {
  const int rows = std::min(model.rows, term_rows);
  const int cols = std::min(model.cols, term_cols);
  const ScreenModel& screen =
      MakeDrawable(model, rows, cols, term_rows, term_cols) ? drawable_ : model;
  if (!cleared_ || screen.rows != frame_rows_ || screen.cols != frame_cols_) {
    Start(screen.rows, screen.cols, out);
  } else {
    ScrollMovedRows(screen, rows, term_rows, out);
  }
  // Without a way to turn automatic margins off, writing the bottom right cell may scroll.
  const bool corner_scrolls = caps_.rmam.empty();
  for (int r = 0; r < rows; ++r) {
    const bool known = row_known_[static_cast<size_t>(r)];
    for (int c = 0; c < cols; ++c) {
      const Cell& cell = screen.At(r, c);
      if (known && shown_[static_cast<size_t>(r * frame_cols_ + c)] == cell) continue;
      if (cell.half == CellHalf::kRight) --c;  // drawn with its left half
      if (corner_scrolls && r == term_rows - 1 && c == term_cols - 1) {
        DrawCornerByInserting(screen, r, c, out);
        continue;
      }
      ReachCell(screen, r, c, out);
      const int drawn = DrawCell(screen.At(r, c), out);
      for (int k = c; k < c + drawn; ++k) {
        shown_[static_cast<size_t>(r * frame_cols_ + k)] = screen.At(r, k);
      }
      c += drawn - 1;
      cursor_col_ = c + 1 < term_cols ? c + 1 : -1;
      // At the last column the cursor stays put with margins off; with them on it may
      // wait to wrap or have wrapped already, by terminal.
      if (cursor_col_ < 0 && caps_.rmam.empty()) cursor_row_ = -1;
    }
    if (cols == screen.cols) row_known_[static_cast<size_t>(r)] = true;
  }

  const bool visible = screen.cursor_shape != 0 && screen.cursor_row >= 0 &&
                       screen.cursor_row < rows && screen.cursor_col >= 0 &&
                       screen.cursor_col < cols;
  if (visible) MoveTo(screen.cursor_row, screen.cursor_col, out);
  const int visibility = visible ? (screen.cursor_shape == 1 ? 1 : 2) : 0;
  if (visibility != cursor_visible_) {
    if (visibility == 0) {
      out += caps_.civis;
    } else if (visibility == 2 && !caps_.cvvis.empty()) {
      out += caps_.cvvis;
    } else {
      out += caps_.cnorm;
    }
    cursor_visible_ = visibility;
  }
}

}  // namespace clientes

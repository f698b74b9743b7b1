// Turns screen models into the bytes that bring a terminal from the last frame it was sent
// to the next one: only cells that changed are sent, a block of rows that moved is moved
// with the terminal's own line scrolling, and each cell's character is drawn as itself where
// the terminal can show it.
// Between two changed cells of a row the unchanged ones are drawn again when that costs
// fewer bytes than moving over them; every other move is the cheapest the terminal offers
// (CursorMotion), and attributes are sent only where they differ, in as few sequences as
// the terminal's forms allow.
//
// Every cell is drawn, the terminal's bottom right one included, without scrolling it.
//
// No character reaches the terminal as a control: in a UTF-8 locale each cell is sent as the
// UTF-8 text of its ShownCharacter (shown_character.h: a character that does not take one
// cell shows as "?") followed by its combining marks, and the two cells of a character of
// double width as that character once; elsewhere lines come from the terminal's
// line-drawing set and every other character outside ASCII shows as "?". A wide character
// the terminal cannot be given both cells for (it is not UTF-8, the second cell lies past
// its last column, or it would cover the bottom right cell that must be drawn by inserting or
// the cell before that) shows as "?" and a blank. Attribute bytes give the 16 colours (bright
// foreground and background included; with 8 colours the bright halves become bold and blink).
#ifndef CLIENTES_PLATFORM_TERMINAL_FRAME_WRITER_H_
#define CLIENTES_PLATFORM_TERMINAL_FRAME_WRITER_H_

#include <array>
#include <string>
#include <vector>

#include "console/console.h"
#include "platform/terminal/cursor_motion.h"
#include "platform/terminal/terminal_caps.h"

namespace clientes {

class FrameWriter {
 public:
  // 'caps' must outlive this object.
  FrameWriter(const TerminalCaps& caps, bool utf8);

  // Appends to 'out' what turns the last frame into 'screen', drawn in the part of it that
  // fits a terminal of term_rows by term_cols. The first frame, and the first after
  // Invalidate, clears the terminal and draws every cell.
  void Render(const ScreenModel& screen, int term_rows, int term_cols, std::string& out);
  // The terminal's content is unknown (it was resized or written to by someone else).
  void Invalidate() noexcept { cleared_ = false; }
  // Whether attribute bytes show as colours (otherwise as reverse video and bold).
  bool ShowsColours() const noexcept { return colour_; }

 private:
  struct Glyph {
    std::string text;
    bool line_drawing = false;  // drawn from the terminal's alternate character set
  };
  // Whether 'screen' holds wide characters; then drawable_ is a copy of it in which every
  // one the terminal cannot be given both cells for is a "?" and a blank (and a half
  // without its other half a blank).
  bool MakeDrawable(const ScreenModel& screen, int rows, int cols, int term_rows, int term_cols);
  // The terminal's attributes as far as known; -1 unknown.
  struct Pen {
    int fg = -1, bg = -1, bold = -1, blink = -1, reverse = -1, line_drawing = -1;
  };
  void Start(int rows, int cols, std::string& out);
  void ScrollMovedRows(const ScreenModel& screen, int rows, int term_rows, std::string& out);
  bool RowUnchanged(const ScreenModel& screen, int new_row, int old_row) const;
  // Brings the cursor to (row, col), over the unchanged cells before it when that is cheaper.
  void ReachCell(const ScreenModel& screen, int row, int col, std::string& out);
  void MoveTo(int row, int col, std::string& out);
  // The bottom right cell of a terminal whose margins cannot be turned off: written one
  // column left, then pushed into place by inserting the cell before it, so the screen never
  // scrolls. Left undrawn on a terminal that cannot insert.
  void DrawCornerByInserting(const ScreenModel& screen, int row, int col, std::string& out);
  // How a cell is drawn: from the table when it holds a character of code page 850 alone
  // (the program's own text), else worked out afresh. A right half draws nothing: its left
  // half is drawn across both cells.
  const Glyph& GlyphOf(const Cell& cell);
  Glyph MakeGlyph(const Cell& cell) const;
  // Draws the cell (a left half across two columns); answers the columns it took.
  int DrawCell(const Cell& cell, std::string& out);
  // Sets the cell's attribute and character set; returns its glyph.
  const Glyph& SetStyle(const Cell& cell, std::string& out);
  void SetAttribute(uint8_t attr, std::string& out);
  void SetLineDrawing(bool on, std::string& out);
  void ResetPen() noexcept;  // after sgr0

  const TerminalCaps& caps_;
  CursorMotion motion_;
  bool utf8_;
  std::array<Glyph, 256> glyphs_;  // by code page 850 byte
  Glyph other_;                    // the last character outside code page 850
  bool colour_ = false;
  std::array<std::string, 16> foreground_, background_;  // by attribute colour number
  bool cleared_ = false;
  int frame_rows_ = 0, frame_cols_ = 0;
  ScreenModel drawable_;         // see MakeDrawable
  std::vector<Cell> shown_;      // what the terminal shows, in the frame's layout
  std::vector<bool> row_known_;  // rows whose cells the terminal shows as in shown_
  std::vector<size_t> new_hash_, old_hash_;
  std::string trial_;  // bytes weighed before choosing between redrawing and moving
  // The terminal's state as far as known; -1 unknown.
  int cursor_row_ = -1, cursor_col_ = -1;
  Pen pen_;
  int cursor_visible_ = -1;
};

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_TERMINAL_FRAME_WRITER_H_

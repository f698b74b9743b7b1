#include "platform/terminal/frame_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/terminal/code_page_850.h"

namespace clientes {
namespace {

// A small terminal that understands what xterm-256color's sequences ask for: cursor
// addressing, scroll regions, line feeds and reverse index, scrolling by counts, clearing,
// and the foreground and background colours. Text is UTF-8 and does not wrap.
class FakeTerminal {
 public:
  struct Cell {
    char32_t ch = U' ';
    int fg = -1, bg = -1;  // -1: the terminal's default
    bool operator==(const Cell&) const = default;
  };
  FakeTerminal(int rows, int cols) : rows_(rows), cols_(cols), bottom_(rows - 1), cells_(rows * cols) {}

  void Feed(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) i = Step(bytes, i);
  }
  const Cell& At(int r, int c) const { return cells_[static_cast<size_t>(r * cols_ + c)]; }
  int row() const { return row_; }
  int col() const { return col_; }

 private:
  size_t Step(const std::string& s, size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b == 0x1b) return Escape(s, i);
    if (b == '\n') {
      LineFeed();
      return i + 1;
    }
    if (b == '\r') {
      col_ = 0;
      return i + 1;
    }
    EXPECT_GE(b, 0x20) << "raw control byte " << int(b);
    EXPECT_NE(b, 0x7f);
    // UTF-8
    char32_t ch = b;
    size_t length = 1;
    if (b >= 0xF0) length = 4, ch = b & 0x07;
    else if (b >= 0xE0) length = 3, ch = b & 0x0F;
    else if (b >= 0xC0) length = 2, ch = b & 0x1F;
    for (size_t k = 1; k < length; ++k) ch = (ch << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    if (row_ < rows_ && col_ < cols_) cells_[static_cast<size_t>(row_ * cols_ + col_)] = {ch, fg_, bg_};
    if (col_ < cols_ - 1) ++col_;
    return i + length;
  }

  size_t Escape(const std::string& s, size_t i) {
    if (s[i + 1] == 'M') {
      if (row_ == top_) ScrollDown(1); else if (row_ > 0) --row_;
      return i + 2;
    }
    if (s[i + 1] == '(') return i + 3;  // character set choice
    EXPECT_EQ(s[i + 1], '[') << "unexpected escape " << s.substr(i + 1, 4);
    size_t j = i + 2;
    bool private_mode = s[j] == '?';
    if (private_mode) ++j;
    std::vector<int> params{0};
    for (; s[j] >= '0' && s[j] <= ';'; ++j) {
      if (s[j] == ';') params.push_back(0); else params.back() = params.back() * 10 + (s[j] - '0');
    }
    const char final = s[j];
    auto p = [&](size_t k, int fallback) { return k < params.size() && params[k] ? params[k] : fallback; };
    if (private_mode) return j + 1;  // modes (cursor, margins, mouse): not modelled
    switch (final) {
      case 'H': row_ = p(0, 1) - 1; col_ = p(1, 1) - 1; break;
      case 'r': top_ = p(0, 1) - 1; bottom_ = p(1, rows_) - 1; row_ = col_ = 0; break;
      case 'S': ScrollUp(p(0, 1)); break;
      case 'T': ScrollDown(p(0, 1)); break;
      case 'L': for (int k = 0; k < p(0, 1); ++k) InsertLine(); break;
      case 'M': for (int k = 0; k < p(0, 1); ++k) DeleteLine(); break;
      case 'J': if (params[0] == 2) for (Cell& c : cells_) c = Cell{U' ', -1, bg_}; break;
      case 'm': Colours(params); break;
      default: break;  // erasing and the like: not used by the writer's xterm sequences
    }
    return j + 1;
  }

  void Colours(const std::vector<int>& params) {
    for (size_t k = 0; k < params.size(); ++k) {
      const int v = params[k];
      if (v == 0) fg_ = bg_ = -1;
      else if (v >= 30 && v <= 37) fg_ = v - 30;
      else if (v >= 90 && v <= 97) fg_ = v - 90 + 8;
      else if (v >= 40 && v <= 47) bg_ = v - 40;
      else if (v >= 100 && v <= 107) bg_ = v - 100 + 8;
      else if ((v == 38 || v == 48) && k + 2 < params.size()) {
        (v == 38 ? fg_ : bg_) = params[k + 2];
        k += 2;
      }
    }
  }

  void LineFeed() {
    if (row_ == bottom_) ScrollUp(1); else if (row_ < rows_ - 1) ++row_;
  }
  void ScrollUp(int n) {
    for (int k = 0; k < n; ++k) {
      for (int r = top_; r < bottom_; ++r) CopyRow(r + 1, r);
      BlankRow(bottom_);
    }
  }
  void ScrollDown(int n) {
    for (int k = 0; k < n; ++k) {
      for (int r = bottom_; r > top_; --r) CopyRow(r - 1, r);
      BlankRow(top_);
    }
  }
  void InsertLine() {
    for (int r = bottom_; r > row_; --r) CopyRow(r - 1, r);
    BlankRow(row_);
  }
  void DeleteLine() {
    for (int r = row_; r < bottom_; ++r) CopyRow(r + 1, r);
    BlankRow(bottom_);
  }
  void CopyRow(int from, int to) {
    std::copy_n(cells_.begin() + from * cols_, cols_, cells_.begin() + to * cols_);
  }
  void BlankRow(int r) { std::fill_n(cells_.begin() + r * cols_, cols_, Cell{U' ', -1, bg_}); }

  int rows_, cols_;
  int top_ = 0, bottom_;
  int row_ = 0, col_ = 0;
  int fg_ = -1, bg_ = -1;
  std::vector<Cell> cells_;
};

int Ansi(int colour) { return ((colour & 1) << 2) | (colour & 2) | ((colour & 4) >> 2) | (colour & 8); }

ScreenModel Blank(int rows, int cols) {
  ScreenModel m;
  m.rows = rows;
  m.cols = cols;
  m.cells.assign(static_cast<size_t>(rows * cols), Cell{});
  return m;
}

void Fill(ScreenModel& m, int row, const std::string& text, uint8_t attr) {
  for (int c = 0; c < m.cols; ++c) {
    m.At(row, c) = Cell{static_cast<uint8_t>(text[static_cast<size_t>(c) % text.size()]), attr};
  }
}

class FrameWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    caps = TerminalCaps::Load("xterm-256color", &error);
    if (!caps) GTEST_SKIP() << error;
  }
  // Renders 'm' and returns the bytes, also fed to the fake terminal.
  std::string Render(FrameWriter& writer, const ScreenModel& m, FakeTerminal& term) {
    std::string out;
    writer.Render(m, m.rows, m.cols, out);
    term.Feed(out);
    return out;
  }
  void ExpectShows(const FakeTerminal& term, const ScreenModel& m) {
    for (int r = 0; r < m.rows; ++r) {
      for (int c = 0; c < m.cols; ++c) {
        const Cell& cell = m.At(r, c);
        const FakeTerminal::Cell expected{kCodePage850[cell.ch], Ansi(cell.attr & 15), Ansi(cell.attr >> 4)};
        ASSERT_EQ(term.At(r, c), expected) << "row " << r << " col " << c;
      }
    }
  }
  std::unique_ptr<TerminalCaps> caps;
};

TEST_F(FrameWriterTest, SendsOnlyWhatChanged) {
  FrameWriter writer(*caps, true);
  FakeTerminal term(25, 80);
  ScreenModel m = Blank(25, 80);
  for (int r = 0; r < 25; ++r) Fill(m, r, "row " + std::to_string(r) + " ", 0x17);
  const std::string first = Render(writer, m, term);
  EXPECT_GT(first.size(), 2000u);
  ExpectShows(term, m);
  EXPECT_EQ(Render(writer, m, term), "");  // nothing changed, nothing sent

  m.At(12, 40) = Cell{0xA4, 0x1F};
  const std::string one = Render(writer, m, term);
  EXPECT_LT(one.size(), 30u) << one.size();
  EXPECT_NE(one.find("ñ"), std::string::npos);
  ExpectShows(term, m);
}

TEST_F(FrameWriterTest, MovesScrolledRowsWithTheTerminalsScrollRegion) {
  FrameWriter writer(*caps, true);
  FakeTerminal term(25, 80);
  ScreenModel m = Blank(25, 80);
  for (int r = 0; r < 25; ++r) Fill(m, r, "line " + std::to_string(r) + " |", r == 0 ? 0x70 : 0x07);
  Render(writer, m, term);
  // Rows 1-24 move up one line and a new row 24 appears, as when a browse scrolls.
  for (int r = 1; r < 24; ++r) {
    for (int c = 0; c < 80; ++c) m.At(r, c) = m.At(r + 1, c);
  }
  Fill(m, 24, "new bottom line ", 0x07);
  const std::string up = Render(writer, m, term);
  EXPECT_NE(up.find("\x1b[2;25r"), std::string::npos);
  EXPECT_LT(up.size(), 300u) << up.size();
  ExpectShows(term, m);
  // And back down.
  for (int r = 24; r > 1; --r) {
    for (int c = 0; c < 80; ++c) m.At(r, c) = m.At(r - 1, c);
  }
  Fill(m, 1, "new top line ", 0x07);
  const std::string down = Render(writer, m, term);
  EXPECT_LT(down.size(), 300u) << down.size();
  ExpectShows(term, m);
}

// Random edits, row moves and cursor changes; after each frame the terminal must show the
// model. 'colours': also compare colours (16-colour terminals); 'skip_corner': the bottom
// right cell is never drawn (terminals whose margins cannot be turned off).
void RandomFrames(const TerminalCaps& caps, bool colours, bool skip_corner) {
  FrameWriter writer(caps, true);
  FakeTerminal term(25, 80);
  ScreenModel m = Blank(25, 80);
  std::mt19937 random(7);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int step = 0; step < 300; ++step) {
    switch (pick(3)) {
      case 0:  // a few cells, any byte, any attribute
        for (int k = pick(5); k >= 0; --k) {
          m.At(pick(25), pick(80)) = Cell{static_cast<uint8_t>(pick(256)), static_cast<uint8_t>(pick(256))};
        }
        break;
      case 1:  // whole rows
        for (int k = pick(4); k >= 0; --k) Fill(m, pick(25), std::string(1, char('a' + pick(26))), static_cast<uint8_t>(pick(256)));
        break;
      default: {  // a block of rows moved by a few lines
        const int top = pick(24), bottom = top + 1 + pick(24 - top), shift = 1 + pick(3);
        const bool up = pick(2) == 0;
        ScreenModel before = m;
        for (int r = top; r <= bottom; ++r) {
          const int from = up ? r + shift : r - shift;
          for (int c = 0; c < 80; ++c) {
            m.At(r, c) = from >= top && from <= bottom ? before.At(from, c) : Cell{'~', 0x4E};
          }
        }
      }
    }
    m.cursor_row = pick(25);
    m.cursor_col = pick(80);
    m.cursor_shape = pick(5);
    std::string out;
    writer.Render(m, 25, 80, out);
    term.Feed(out);
    for (int r = 0; r < 25; ++r) {
      for (int c = 0; c < 80; ++c) {
        if (skip_corner && r == 24 && c == 79) continue;
        const Cell& cell = m.At(r, c);
        ASSERT_EQ(term.At(r, c).ch, kCodePage850[cell.ch]) << "step " << step << " row " << r << " col " << c;
        if (!colours) continue;
        ASSERT_EQ(term.At(r, c).fg, Ansi(cell.attr & 15));
        ASSERT_EQ(term.At(r, c).bg, Ansi(cell.attr >> 4));
      }
    }
    if (m.cursor_shape != 0) {
      ASSERT_EQ(term.row(), m.cursor_row);
      ASSERT_EQ(term.col(), m.cursor_col);
    }
  }
}

TEST_F(FrameWriterTest, RandomFramesWithAScrollRegion) { RandomFrames(*caps, true, false); }

TEST_F(FrameWriterTest, RandomFramesWithLineInsertAndDelete) {
  std::string error;
  std::unique_ptr<TerminalCaps> ansi = TerminalCaps::Load("ansi", &error);
  if (!ansi) GTEST_SKIP() << error;
  ASSERT_FALSE(ansi->HasScrollRegion());
  ASSERT_TRUE(ansi->HasLineEditing());
  RandomFrames(*ansi, false, true);
}

TEST_F(FrameWriterTest, ControlBytesAreShownAsSymbolsNeverSentRaw) {
  FrameWriter writer(*caps, true);
  FakeTerminal term(25, 80);  // it fails on any raw control byte
  ScreenModel m = Blank(25, 80);
  for (int b = 0; b < 256; ++b) m.At(b / 80, b % 80) = Cell{static_cast<uint8_t>(b), 7};
  Render(writer, m, term);
  ExpectShows(term, m);
  EXPECT_EQ(term.At(0, 27).ch, U'←');
}

TEST_F(FrameWriterTest, WithoutUtf8LinesUseTheLineDrawingSetAndOtherLettersAQuestionMark) {
  FrameWriter writer(*caps, false);
  ScreenModel m = Blank(25, 80);
  const std::string text = "\xDA\xC4\xBF" "a\xA4";
  for (size_t i = 0; i < text.size(); ++i) m.At(0, static_cast<int>(i)) = Cell{static_cast<uint8_t>(text[i]), 7};
  std::string out;
  writer.Render(m, 25, 80, out);
  EXPECT_NE(out.find(caps->smacs + "lqk" + caps->rmacs + "a?"), std::string::npos);
  for (unsigned char b : out) EXPECT_LT(b, 0x80);
}

TEST_F(FrameWriterTest, EightColourTerminalsShowBrightColoursAsBoldAndBlink) {
  std::string error;
  std::unique_ptr<TerminalCaps> eight = TerminalCaps::Load("xterm", &error);
  if (!eight || eight->colors != 8) GTEST_SKIP() << "no 8-colour xterm entry";
  FrameWriter writer(*eight, true);
  ScreenModel m = Blank(25, 80);
  m.At(0, 0) = Cell{'x', 0x9E};  // bright yellow on bright blue
  std::string out;
  writer.Render(m, 25, 80, out);
  EXPECT_NE(out.find(eight->bold), std::string::npos);
  EXPECT_NE(out.find(eight->blink), std::string::npos);
  EXPECT_NE(out.find(eight->Foreground(3)), std::string::npos);
  EXPECT_NE(out.find(eight->Background(4)), std::string::npos);
}

TEST_F(FrameWriterTest, DrawsOnlyWhatFitsASmallerTerminal) {
  FrameWriter writer(*caps, true);
  FakeTerminal term(20, 60);
  ScreenModel m = Blank(25, 80);
  for (int r = 0; r < 25; ++r) Fill(m, r, "abc", 7);
  std::string out;
  writer.Render(m, 20, 60, out);
  term.Feed(out);
  EXPECT_EQ(term.At(19, 59).ch, kCodePage850[m.At(19, 59).ch]);
  EXPECT_EQ(out.find("\x1b[21;"), std::string::npos);
  EXPECT_EQ(out.find(";61H"), std::string::npos);
}

}  // namespace
}  // namespace clientes

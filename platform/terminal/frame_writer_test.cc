#include "platform/terminal/frame_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/terminal/fake_terminal.h"
#include "platform/terminal/shown_character.h"
#include "unicode/screen_clusters.h"

namespace clientes {
namespace {

int Ansi(int colour) {
  return ((colour & 1) << 2) | (colour & 2) | ((colour & 4) >> 2) | (colour & 8);
}

ScreenModel Blank(int rows, int cols) {
  ScreenModel m;
  m.rows = rows;
  m.cols = cols;
  m.cells.assign(static_cast<size_t>(rows * cols), Cell{});
  return m;
}

void Fill(ScreenModel& m, int row, const std::string& text, uint8_t attr) {
  for (int c = 0; c < m.cols; ++c) {
    m.At(row, c) = ProgramCell(text[static_cast<size_t>(c) % text.size()], attr);
  }
}

// How a terminal shows attribute bytes: 16 colours; 8 with the bright halves as bold and
// blink; or none that the fake terminal models (then only characters are compared).
enum class Colours { kNone, kEight, kSixteen };

Colours ColoursOf(const TerminalCaps& caps) {
  return caps.colors >= 16  ? Colours::kSixteen
         : caps.colors >= 8 ? Colours::kEight
                            : Colours::kNone;
}

// What a UTF-8 terminal shows for the cells of 'm': the character (as ShownCharacter gives
// it), the part of a wide character and the marks of each. A wide character shows across its
// two cells when the writer can give it them (not, where the bottom right cell is drawn by
// inserting, across that cell or the one before it); otherwise as "?" and a blank.
struct Expected {
  char32_t ch;
  FakeTerminal::Part part;
  std::u32string marks;
};
Expected ExpectedAt(const ScreenModel& m, int r, int c, bool corner_by_inserting) {
  const Cell& cell = m.At(r, c);
  const auto marks = [](const Cell& with) {
    std::u32string kept;
    for (char32_t mark : CellMarks(with.marks)) {
      if (AppearanceOf(mark) == Appearance::kMark) kept.push_back(mark);
    }
    return kept;
  };
  const auto drawn = [&](int left) {
    return left + 1 < m.cols && HalvesOfOne(m.At(r, left), m.At(r, left + 1)) &&
           AppearanceOf(m.At(r, left).ch) == Appearance::kDouble &&
           !(corner_by_inserting && r == m.rows - 1 && left + 1 >= m.cols - 2);
  };
  using Part = FakeTerminal::Part;
  if (cell.half == CellHalf::kLeft && drawn(c)) return {cell.ch, Part::kLeft, marks(cell)};
  if (cell.half == CellHalf::kRight && c > 0 && HalvesOfOne(m.At(r, c - 1), cell)) {
    if (drawn(c - 1)) return {cell.ch, Part::kRight, {}};
    return {U' ', Part::kWhole, {}};
  }
  if (cell.half == CellHalf::kRight) return {U' ', Part::kWhole, {}};
  const char32_t shown = ShownCharacter(cell.ch);
  return {shown, Part::kWhole, shown == cell.ch ? marks(cell) : std::u32string()};
}

// Whether 'term' shows every cell of 'm'.
::testing::AssertionResult Shows(const FakeTerminal& term, const ScreenModel& m, Colours colours,
                                 bool corner_by_inserting = false) {
  for (int r = 0; r < m.rows; ++r) {
    for (int c = 0; c < m.cols; ++c) {
      const Cell& cell = m.At(r, c);
      const int fg = cell.attr & 15, bg = cell.attr >> 4;
      const Expected shown = ExpectedAt(m, r, c, corner_by_inserting);
      FakeTerminal::Cell expected = term.At(r, c);
      if (colours == Colours::kSixteen) {
        expected.fg = Ansi(fg);
        expected.bg = Ansi(bg);
      } else if (colours == Colours::kEight) {
        expected = {shown.ch, Ansi(fg & 7), Ansi(bg & 7), (fg & 8) != 0, (bg & 8) != 0};
      }
      expected.ch = shown.ch;
      expected.part = shown.part;
      expected.marks = shown.marks;
      if (term.At(r, c) != expected) {
        return ::testing::AssertionFailure()
               << "row " << r << " col " << c << ": character U+" << std::hex
               << static_cast<uint32_t>(term.At(r, c).ch) << " expected U+"
               << static_cast<uint32_t>(shown.ch) << std::dec << " fg " << term.At(r, c).fg
               << " bg " << term.At(r, c).bg << ", attribute " << int(cell.attr) << " expected";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Puts a cell into 'm' as the console does: half of a wide character it writes over leaves
// the other half a blank.
void Put(ScreenModel& m, int r, int c, Cell cell) {
  const auto unpair = [&](int k) {
    if (k < 0 || k >= m.cols) return;
    const Cell old = m.At(r, k);
    if (old.half == CellHalf::kLeft && k + 1 < m.cols) m.At(r, k + 1) = Cell{U' ', old.attr};
    if (old.half == CellHalf::kRight && k > 0) m.At(r, k - 1) = Cell{U' ', old.attr};
  };
  unpair(c);
  if (cell.half == CellHalf::kLeft) {
    if (c + 1 >= m.cols) return;
    unpair(c + 1);
    m.At(r, c) = cell;
    cell.half = CellHalf::kRight;
    m.At(r, c + 1) = cell;
    return;
  }
  m.At(r, c) = cell;
}

// A terminal as the session leaves it at start: automatic margins off where the terminal
// can turn them off.
FakeTerminal Started(const TerminalCaps& caps, int rows, int cols) {
  FakeTerminal term(rows, cols);
  term.Feed(caps.rmam);
  return term;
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
  std::unique_ptr<TerminalCaps> caps;
};

TEST_F(FrameWriterTest, SendsOnlyWhatChanged) {
  FrameWriter writer(*caps, true);
  FakeTerminal term = Started(*caps, 25, 80);
  ScreenModel m = Blank(25, 80);
  for (int r = 0; r < 25; ++r) Fill(m, r, "row " + std::to_string(r) + " ", 0x17);
  const std::string first = Render(writer, m, term);
  EXPECT_GT(first.size(), 2000u);
  EXPECT_TRUE(Shows(term, m, Colours::kSixteen));
  EXPECT_EQ(Render(writer, m, term), "");  // nothing changed, nothing sent

  m.At(12, 40) = ProgramCell('\xA4', 0x1F);
  const std::string one = Render(writer, m, term);
  EXPECT_LT(one.size(), 30u) << one.size();
  EXPECT_NE(one.find("ñ"), std::string::npos);
  EXPECT_TRUE(Shows(term, m, Colours::kSixteen));
}

TEST_F(FrameWriterTest, RedrawsShortGapsAndTakesTheCheapestMove) {
  FrameWriter writer(*caps, true);
  FakeTerminal term = Started(*caps, 25, 80);
  ScreenModel m = Blank(25, 80);
  for (int r = 0; r < 25; ++r) Fill(m, r, "a", 0x07);
  m.cursor_shape = 0;
  Render(writer, m, term);
  struct Edit {
    int row, col;
    Cell cell;
  };
  // Each step starts where the one before left the cursor.
  struct Step {
    const char* name;
    std::vector<Edit> edits;
    std::string bytes;
  } steps[] = {
      {"a gap of two cells is drawn again",
       {{5, 10, {'b', 7}}, {5, 13, {'b', 7}}},
       "\x1b[6;11Hbaab"},
      {"a longer gap is moved over", {{5, 20, {'b', 7}}}, "\x1b[6Cb"},
      {"back along the row by backspaces", {{5, 18, {'c', 7}}}, "\b\b\bc"},
      {"the next row by line feed and column", {{6, 2, {'d', 7}}}, "\n\x1b[3Gd"},
      {"the start of the next row", {{7, 0, {'e', 7}}}, "\n\re"},
      {"colours in one sequence", {{8, 1, {'a', 0x1F}}, {8, 2, {'a', 0x1F}}}, "\n\x1b[97;44maa"},
      {"a gap in other colours is moved over",
       {{8, 0, {'x', 7}}, {8, 3, {'x', 7}}},
       "\r\x1b[37;40mx\x1b[2Cx"},
      {"up a row", {{7, 4, {'z', 7}}}, "\x1b[Az"},
      {"far off: cursor addressing", {{20, 70, {'z', 7}}}, "\x1b[21;71Hz"},
  };
  for (const Step& step : steps) {
    for (const Edit& edit : step.edits) m.At(edit.row, edit.col) = edit.cell;
    EXPECT_EQ(Render(writer, m, term), step.bytes) << step.name;
    EXPECT_TRUE(Shows(term, m, Colours::kSixteen)) << step.name;
  }
}

TEST_F(FrameWriterTest, MovesScrolledRowsWithTheTerminalsScrollRegion) {
  FrameWriter writer(*caps, true);
  FakeTerminal term = Started(*caps, 25, 80);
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
  EXPECT_TRUE(Shows(term, m, Colours::kSixteen));
  // And back down.
  for (int r = 24; r > 1; --r) {
    for (int c = 0; c < 80; ++c) m.At(r, c) = m.At(r - 1, c);
  }
  Fill(m, 1, "new top line ", 0x07);
  const std::string down = Render(writer, m, term);
  EXPECT_LT(down.size(), 300u) << down.size();
  EXPECT_TRUE(Shows(term, m, Colours::kSixteen));
}

// Random edits, row moves and cursor changes on the terminal type 'name'; after each frame
// the terminal must show the model, with the cursor where the model has it.
void RandomFrames(const std::string& name) {
  std::string error;
  std::unique_ptr<TerminalCaps> caps = TerminalCaps::Load(name, &error);
  if (!caps) GTEST_SKIP() << error;
  FrameWriter writer(*caps, true);
  FakeTerminal term = Started(*caps, 25, 80);
  ScreenModel m = Blank(25, 80);
  std::mt19937 random(7);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const uint8_t some_attrs[] = {0x07, 0x07, 0x70, 0x1F, 0x9E};
  const char32_t wide[] = {U'中', U'\U0001F600', U'Ａ'};
  const uint16_t acute = MarksId(U"\u0301"), two_marks = MarksId(U"\u0323\u0302");
  const bool corner_by_inserting = caps->rmam.empty();
  for (int step = 0; step < 400; ++step) {
    switch (pick(5)) {
      case 0:  // a few cells, any byte, any attribute
        for (int k = pick(5); k >= 0; --k) {
          Put(m, pick(25), pick(80),
              ProgramCell(static_cast<char>(pick(256)), static_cast<uint8_t>(pick(256))));
        }
        break;
      case 4:  // wide characters and letters with marks, anywhere (the corner too)
        for (int k = pick(6); k >= 0; --k) {
          const uint8_t attr = some_attrs[pick(5)];
          const int r = pick(3) == 0 ? 24 : pick(25), c = pick(3) == 0 ? 76 + pick(4) : pick(80);
          if (pick(2) == 0) {
            Put(m, r, c,
                Cell{wide[pick(3)], attr, CellHalf::kLeft, pick(4) == 0 ? acute : uint16_t{0}});
          } else {
            Put(m, r, c, Cell{U'e', attr, CellHalf::kWhole, pick(2) == 0 ? acute : two_marks});
          }
        }
        break;
      case 1:  // whole rows
        for (int k = pick(4); k >= 0; --k)
          Fill(m, pick(25), std::string(1, char('a' + pick(26))), static_cast<uint8_t>(pick(256)));
        break;
      case 2: {  // cells of one row a few apart, so that gaps are redrawn or moved over
        const int row = pick(25);
        for (int c = pick(6); c < 80; c += 1 + pick(6)) {
          Put(m, row, c, ProgramCell("ab\xA4\xC4"[pick(4)], some_attrs[pick(5)]));
        }
        break;
      }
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
    ASSERT_TRUE(Shows(term, m, ColoursOf(*caps), corner_by_inserting)) << name << ", step " << step;
    if (m.cursor_shape != 0) {
      ASSERT_EQ(term.row(), m.cursor_row) << name << ", step " << step;
      ASSERT_EQ(term.col(), m.cursor_col) << name << ", step " << step;
    }
  }
}

// Scroll regions and hpa/vpa; with no way to turn margins off (insert mode, or inserting a
// blank, for the bottom right cell); 8 colours; line insert and delete instead of a scroll
// region; no colours, hpa or vpa.
TEST(FrameWriterRandomTest, EveryTerminalShowsEveryFrame) {
  std::string error;
  std::unique_ptr<TerminalCaps> ansi = TerminalCaps::Load("ansi", &error);
  ASSERT_TRUE(ansi) << error;
  ASSERT_FALSE(ansi->HasScrollRegion());
  ASSERT_TRUE(ansi->HasLineEditing());
  ASSERT_TRUE(ansi->rmam.empty() && ansi->insert_mode.empty() && !ansi->InsertChar().empty());
  for (const char* name :
       {"xterm-256color", "tmux-256color", "screen", "xterm", "ansi", "vt100", "linux"}) {
    RandomFrames(name);
  }
}

// Where automatic margins cannot be turned off, writing the bottom right cell would scroll
// the screen: it is drawn all the same, on the first frame and after the rows scrolled.
TEST(FrameWriterCornerTest, TheBottomRightCellIsDrawnAndTheScreenNeverScrolls) {
  for (const char* name : {"tmux-256color", "screen", "screen-256color", "ansi"}) {
    std::string error;
    std::unique_ptr<TerminalCaps> caps = TerminalCaps::Load(name, &error);
    if (!caps) continue;
    ASSERT_TRUE(caps->rmam.empty()) << name;
    FrameWriter writer(*caps, true);
    FakeTerminal term = Started(*caps, 25, 80);
    ScreenModel m = Blank(25, 80);
    for (int r = 0; r < 25; ++r) Fill(m, r, std::string(1, static_cast<char>('a' + r)), 0x07);
    m.At(24, 78) = Cell{'Y', 0x1E};
    m.At(24, 79) = Cell{'Z', 0x1F};
    std::string out;
    writer.Render(m, 25, 80, out);
    term.Feed(out);
    EXPECT_TRUE(Shows(term, m, ColoursOf(*caps))) << name << ", first frame";
    // The rows move up one line, as when the browse scrolls, and a new bottom row comes in.
    for (int r = 1; r < 24; ++r) {
      for (int c = 0; c < 80; ++c) m.At(r, c) = m.At(r + 1, c);
    }
    Fill(m, 24, "new bottom row ", 0x70);
    m.At(24, 79) = ProgramCell('\xA4', 0x4F);
    out.clear();
    writer.Render(m, 25, 80, out);
    term.Feed(out);
    EXPECT_TRUE(Shows(term, m, ColoursOf(*caps))) << name << ", after a scroll";
    EXPECT_EQ(term.At(24, 79).ch, U'ñ') << name;
  }
}

TEST_F(FrameWriterTest, ControlBytesAreShownAsSymbolsNeverSentRaw) {
  FrameWriter writer(*caps, true);
  FakeTerminal term = Started(*caps, 25, 80);  // it fails on any raw control byte
  ScreenModel m = Blank(25, 80);
  for (int b = 0; b < 256; ++b) m.At(b / 80, b % 80) = ProgramCell(static_cast<char>(b), 7);
  Render(writer, m, term);
  EXPECT_TRUE(Shows(term, m, Colours::kSixteen));
  EXPECT_EQ(term.At(0, 27).ch, U'←');
}

TEST_F(FrameWriterTest, WithoutUtf8LinesUseTheLineDrawingSetAndOtherLettersAQuestionMark) {
  FrameWriter writer(*caps, false);
  ScreenModel m = Blank(25, 80);
  const std::string text =
      "\xDA\xC4\xBF"
      "a\xA4";
  for (size_t i = 0; i < text.size(); ++i) m.At(0, static_cast<int>(i)) = ProgramCell(text[i], 7);
  std::string out;
  writer.Render(m, 25, 80, out);
  EXPECT_NE(out.find(caps->smacs + "lqk" + caps->rmacs + "a?"), std::string::npos);
  for (unsigned char b : out) EXPECT_LT(b, 0x80);
  // The corners change; the line between them is drawn again, from the same set.
  m.At(0, 0).ch = U'└';
  m.At(0, 2).ch = U'┘';
  out.clear();
  writer.Render(m, 25, 80, out);
  EXPECT_NE(out.find(caps->smacs + "mqj"), std::string::npos) << ::testing::PrintToString(out);
}

// Text from outside the code page: what takes one cell is itself, the rest one "?" each, and
// the cells after them stay in their columns.
TEST_F(FrameWriterTest, CharactersOutsideTheCodePage) {
  const std::u32string row = U"Ω€中\u0301\u0085\U0001F600\uFFFD╒z";
  ScreenModel m = Blank(25, 80);
  for (size_t i = 0; i < row.size(); ++i) m.At(0, static_cast<int>(i)) = Cell{row[i], 7};
  struct Case {
    bool utf8;
    std::u32string shown;
  };
  const Case cases[] = {{true, U"Ω€????\uFFFD╒z"}, {false, U"????????z"}};
  for (const Case& c : cases) {
    FrameWriter writer(*caps, c.utf8);
    FakeTerminal term = Started(*caps, 25, 80);
    const std::string out = Render(writer, m, term);
    for (size_t i = 0; i < c.shown.size(); ++i) {
      EXPECT_EQ(term.At(0, static_cast<int>(i)).ch, c.shown[i])
          << "utf8 " << c.utf8 << ", column " << i;
    }
    if (c.utf8) {
      EXPECT_NE(out.find("Ω€????\xEF\xBF\xBD╒z"), std::string::npos)
          << ::testing::PrintToString(out);
    } else {
      for (unsigned char b : out) EXPECT_LT(b, 0x80);
    }
  }
  // A line of code page 850 from outside is drawn from the line-drawing set all the same.
  FrameWriter writer(*caps, false);
  ScreenModel lines = Blank(25, 80);
  lines.At(0, 0) = Cell{U'┌', 7};
  lines.At(0, 1) = Cell{U'Ω', 7};
  std::string out;
  writer.Render(lines, 25, 80, out);
  EXPECT_NE(out.find(caps->smacs + "l" + caps->rmacs + "?"), std::string::npos)
      << ::testing::PrintToString(out);
}

// A wide character is sent once for its two cells, a letter's marks right after it; what
// is drawn over half of a wide character is drawn with the other half blank.
TEST_F(FrameWriterTest, WideCharactersTakeTwoCellsAndMarksJoinTheirLetter) {
  ScreenModel m = Blank(25, 80);
  Put(m, 0, 0, Cell{U'a', 7});
  Put(m, 0, 1, Cell{U'中', 7, CellHalf::kLeft});
  Put(m, 0, 3, Cell{U'b', 7});
  Put(m, 0, 4, Cell{U'e', 7, CellHalf::kWhole, MarksId(U"\u0301")});
  Put(m, 0, 78, Cell{U'\U0001F600', 0x1F, CellHalf::kLeft});
  FrameWriter writer(*caps, true);
  FakeTerminal term = Started(*caps, 25, 80);
  const std::string first = Render(writer, m, term);
  EXPECT_NE(first.find("a中be\u0301"), std::string::npos) << ::testing::PrintToString(first);
  EXPECT_TRUE(Shows(term, m, Colours::kSixteen));
  Put(m, 0, 2, Cell{U'x', 7});  // over the right half
  Put(m, 0, 79, Cell{U'y', 7});
  const std::string second = Render(writer, m, term);
  EXPECT_TRUE(Shows(term, m, Colours::kSixteen)) << ::testing::PrintToString(second);
  EXPECT_EQ(term.At(0, 1).ch, U' ');
  EXPECT_EQ(term.At(0, 78).ch, U' ');

  // A terminal narrower than the screen, one not in UTF-8, one that draws its bottom right
  // cell by inserting: "?" and a blank.
  ScreenModel wide = Blank(25, 80);
  Put(wide, 0, 78, Cell{U'中', 7, CellHalf::kLeft});
  Put(wide, 1, 0, Cell{U'中', 7, CellHalf::kLeft});
  Put(wide, 24, 78, Cell{U'中', 7, CellHalf::kLeft});
  std::string out;
  FrameWriter narrow(*caps, true);
  FakeTerminal small = Started(*caps, 25, 79);
  narrow.Render(wide, 25, 79, out);
  small.Feed(out);
  EXPECT_EQ(small.At(0, 78).ch, U'?');
  EXPECT_EQ(small.At(1, 0).part, FakeTerminal::Part::kLeft);
  out.clear();
  FrameWriter ascii(*caps, false);
  ascii.Render(wide, 25, 80, out);
  EXPECT_NE(out.find("? "), std::string::npos);
  for (unsigned char b : out) EXPECT_LT(b, 0x80);
  std::string error;
  if (std::unique_ptr<TerminalCaps> tmux = TerminalCaps::Load("tmux-256color", &error)) {
    ASSERT_TRUE(tmux->rmam.empty());
    FrameWriter inserting(*tmux, true);
    FakeTerminal screen = Started(*tmux, 25, 80);
    out.clear();
    inserting.Render(wide, 25, 80, out);
    screen.Feed(out);
    EXPECT_TRUE(Shows(screen, wide, Colours::kSixteen, true));
    EXPECT_EQ(screen.At(24, 78).ch, U'?');
    EXPECT_EQ(screen.At(0, 78).part, FakeTerminal::Part::kLeft);
  }
}

TEST_F(FrameWriterTest, EightColourTerminalsShowBrightColoursAsBoldAndBlink) {
  std::string error;
  std::unique_ptr<TerminalCaps> eight = TerminalCaps::Load("xterm", &error);
  if (!eight || eight->colors != 8) GTEST_SKIP() << "no 8-colour xterm entry";
  FrameWriter writer(*eight, true);
  FakeTerminal term = Started(*eight, 25, 80);
  ScreenModel m = Blank(25, 80);
  m.At(0, 0) = Cell{'x', 0x9E};  // bright yellow on bright blue
  m.At(0, 1) = Cell{'y', 0x1E};  // bright yellow on blue: the blink must go
  const std::string out = Render(writer, m, term);
  EXPECT_TRUE(Shows(term, m, Colours::kEight));
  // Bold, blink and both colours in one sequence; then the reset that ends the blink, with
  // what stays.
  EXPECT_NE(out.find("\x1b[1;5;33;44mx\x1b(B\x1b[0;1;33;44my"), std::string::npos)
      << ::testing::PrintToString(out.substr(0, 60));
}

TEST_F(FrameWriterTest, DrawsOnlyWhatFitsASmallerTerminal) {
  FrameWriter writer(*caps, true);
  FakeTerminal term = Started(*caps, 20, 60);
  ScreenModel m = Blank(25, 80);
  for (int r = 0; r < 25; ++r) Fill(m, r, "abc", 7);
  std::string out;
  writer.Render(m, 20, 60, out);
  term.Feed(out);
  EXPECT_EQ(term.At(19, 59).ch, m.At(19, 59).ch);
  EXPECT_EQ(out.find("\x1b[21;"), std::string::npos);
  EXPECT_EQ(out.find(";61H"), std::string::npos);
}

}  // namespace
}  // namespace clientes

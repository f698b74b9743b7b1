/*
 * Drives the console functions against a HeadlessBackend and compares three views: the screen
 * model, the copy last presented to the backend, and the text or cells read back from them. The
 * fixture installs a fresh five by ten console for each of its tests and releases it afterwards;
 * input is scripted by pushing keys and clicks onto the backend's queue before the call that reads
 * them. The cancel and error-output tests end their process, so they run as death tests and report
 * through exit codes and stderr.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/code_page_850.h"
#include "core/program_text.h"
#include "core/raise.h"
#include "core/settings.h"
#include "core/trace.h"

namespace clientes {
namespace {

// A console on a small headless screen; 'backend' stays owned by the console.
class ConsoleTest : public ::testing::Test {
 protected:
  // The raw pointer is taken before the move, since the move leaves 'owned' empty. A test may call
  // this again for another screen size, and 'backend' then follows the new console.
  void Install(int rows, int cols) {
    auto owned = std::make_unique<HeadlessBackend>(rows, cols);
    backend = owned.get();
    InstallConsole(std::move(owned));
  }
  // Five rows by ten columns, so MaxRow() is 4 and MaxCol() is 9; the expected strings are all
  // written for this width.
  void SetUp() override { Install(5, 10); }
  void TearDown() override { ReleaseConsole(); }

  // Row r of the model as program text.
  static std::string RowOf(int r) { return Screen().Text(r, 0, MaxCol() + 1); }
  static std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (int r = 0; r <= MaxRow(); ++r) rows.push_back(RowOf(r));
    return rows;
  }
  // Rows "0000000000", "1111111111", ... so moves are easy to read.
  static void FillWithRowDigits() {
    // Ten characters fill a row exactly only at the width SetUp chooses, and '0' + r is a digit
    // only up to row 9.
    for (int r = 0; r <= MaxRow(); ++r)
      DispOutAt(r, 0, std::string(10, static_cast<char>('0' + r)));
  }

  // Not to be used after ReleaseConsole or a direct InstallConsole, because its owner is then gone
  // or replaced.
  HeadlessBackend* backend = nullptr;
};

// One empty row at the fixture's width of ten; it would not match a row of another console size.
const std::string kBlank(10, ' ');

TEST_F(ConsoleTest, StartsBlankWithCursorHome) {
  EXPECT_EQ(MaxRow(), 4);
  EXPECT_EQ(MaxCol(), 9);
  EXPECT_EQ(Row(), 0);
  EXPECT_EQ(Col(), 0);
  // Attribute 7 is white on black: foreground 7 plus 16 times background 0.
  EXPECT_EQ(Screen().At(2, 3), (Cell{' ', 7}));
  EXPECT_EQ(SetCursor(), 1);
  EXPECT_EQ(backend->presents(), 1);  // the blank screen is shown at once
}

TEST_F(ConsoleTest, DispOutCutsAtTheRightEdgeAndLeavesTheCursorAfterTheText) {
  // Columns 7, 8 and 9 take "abc". The cursor still advances by the full length, 7 + 6 = 13, past
  // the last column.
  DispOutAt(1, 7, "abcdef");
  EXPECT_EQ(RowOf(1), "       abc");
  EXPECT_EQ(Row(), 1);
  EXPECT_EQ(Col(), 13);
  // Starting at column -2, x and y fall left of the screen and z lands in column 0.
  DispOutAt(2, -2, "xyz");
  EXPECT_EQ(RowOf(2), "z         ");
  DispOutAt(7, 0, "off");  // below the screen: nothing drawn
  EXPECT_EQ(Rows(), (std::vector<std::string>{kBlank, "       abc", "z         ", kBlank, kBlank}));
}

TEST_F(ConsoleTest, DispOutWritesInTheFirstPairOfItsColour) {
  // An attribute is foreground plus 16 times background: B/W is 1 + 7 * 16 = 113, and GR+/B is 6 +
  // 8 for the plus, + 16 = 30. In "N/W*,W/N" only the first pair counts, and the star adds 128:
  // 112 + 128 = 240.
  struct Case {
    std::string colour;
    uint8_t attr;
  } cases[] = {{"B/W", 113}, {"N/W*,W/N", 240}, {"", 7}, {"GR+/B", 30}};
  for (const Case& c : cases) {
    DispOutAt(0, 0, "x", c.colour);
    EXPECT_EQ(Screen().At(0, 0).attr, c.attr) << c.colour;
  }
  SetPos(3, 4);
  DispOut("y");
  EXPECT_EQ(Screen().At(3, 4), (Cell{'y', 7}));  // entry 1 of the table
  EXPECT_EQ(CurrentColours().front().attr, 7);   // a colour never changes the table
}

TEST_F(ConsoleTest, SetColorReturnsTheOldTableAndTextUsesTheNewEntryOne) {
  // The call returns the table as it was before the change. The next call shows that a single pair
  // replaced entry one and left the other four entries alone.
  EXPECT_EQ(SetColor("B/W"), "W/N,N/W,N/N,N/N,N/W");
  DispOutAt(0, 0, "x");
  EXPECT_EQ(Screen().At(0, 0).attr, 113);
  EXPECT_EQ(SetColor(), "B/W,N/W,N/N,N/N,N/W");
  EXPECT_EQ(SetColor(""), "B/W,N/W,N/N,N/N,N/W");
  DispOutAt(0, 0, "x");
  EXPECT_EQ(Screen().At(0, 0).attr, 7);
}

TEST_F(ConsoleTest, ScrollMovesRegionsUpDownOrClearsThem) {
  // A positive count moves text up, a negative one down, and zero clears. A count of the region's
  // height or more also clears, including the smallest int, whose negation does not fit in an int.
  // In "columns only" the right edge 20 is cut to 9, so only columns 8 and 9 move: row 0 ends in
  // the "11" of row 1.
  struct Case {
    const char* name;
    int top, left, bottom, right, rows;
    bool fixed;
    std::vector<std::string> expected;
  } cases[] = {
      {"up one",
       1,
       0,
       3,
       9,
       1,
       false,
       {"0000000000", "2222222222", "3333333333", kBlank, "4444444444"}},
      {"down two",
       0,
       0,
       4,
       9,
       -2,
       false,
       {kBlank, kBlank, "0000000000", "1111111111", "2222222222"}},
      {"clear",
       1,
       2,
       2,
       5,
       0,
       false,
       {"0000000000", "11    1111", "22    2222", "3333333333", "4444444444"}},
      {"at least the height clears",
       0,
       0,
       1,
       9,
       2,
       false,
       {kBlank, kBlank, "2222222222", "3333333333", "4444444444"}},
      {"any count beyond the height clears",
       3,
       0,
       4,
       9,
       -2147483647 - 1,
       false,
       {"0000000000", "1111111111", "2222222222", kBlank, kBlank}},
      {"columns only",
       0,
       8,
       4,
       20,
       1,
       false,
       {"0000000011", "1111111122", "2222222233", "3333333344", "44444444  "}},
      {"clamped to the screen",
       -3,
       -3,
       40,
       40,
       1,
       false,
       {"1111111111", "2222222222", "3333333333", "4444444444", kBlank}},
      {"fixed region partly off the screen",
       3,
       0,
       9,
       9,
       -1,
       true,
       {"0000000000", "1111111111", "2222222222", kBlank, "3333333333"}},
      {"fixed region above the screen",
       -4,
       0,
       1,
       9,
       2,
       true,
       {kBlank, kBlank, "2222222222", "3333333333", "4444444444"}},
      {"fixed region off the screen",
       6,
       0,
       9,
       9,
       1,
       true,
       {"0000000000", "1111111111", "2222222222", "3333333333", "4444444444"}},
  };
  for (const Case& c : cases) {
    // Each case starts from the same digits, so no expected result depends on the case before it.
    FillWithRowDigits();
    if (c.fixed) {
      ScrollFixed(c.top, c.left, c.bottom, c.right, c.rows);
    } else {
      Scroll(c.top, c.left, c.bottom, c.right, c.rows);
    }
    EXPECT_EQ(Rows(), c.expected) << c.name;
  }
  FillWithRowDigits();
  // Without arguments the whole screen is cleared.
  Scroll();
  EXPECT_EQ(Rows(), std::vector<std::string>(5, kBlank));
}

TEST_F(ConsoleTest, ScrollFillsWithBlanksInEntryOne) {
  SetColor("W+/B");
  FillWithRowDigits();
  Scroll(0, 0, 4, 9, 1);
  // Scrolling up by one vacates row 4. Its blanks carry the current entry one, W+/B, which is 7 +
  // 8 + 16 = 31, and not the initial 7.
  EXPECT_EQ(Screen().At(4, 0), (Cell{' ', 31}));
}

TEST_F(ConsoleTest, BoxesDrawTheirFramesClockwise) {
  // The eight characters run from the top left corner: corner, top, corner, right side, corner,
  // bottom, corner, left side. The cursor ends just inside the box, at top + 1 and left + 1.
  DispBox(0, 0, 3, 4, "12345678", "W/B");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"12223     ", "8   4     ", "8   4     ",
                                              "76665     ", kBlank}));
  EXPECT_EQ(Screen().At(0, 0).attr, 23);
  EXPECT_EQ(Row(), 1);
  EXPECT_EQ(Col(), 1);

  // A ninth character fills the inside, here with dots.
  DispBox(1, 5, 3, 9, "abcdefgh.", "");
  EXPECT_EQ(RowOf(1).substr(5), "abbbc");
  EXPECT_EQ(RowOf(2).substr(5), "h...d");
  EXPECT_EQ(RowOf(3).substr(5), "gfffe");
}

TEST_F(ConsoleTest, LineBoxesUseCodePage850Characters) {
  // A number in place of the frame string picks a line style: 1 draws single lines, 2 double ones.
  DispBox(0, 0, 2, 2, 1, "");
  EXPECT_EQ(RowOf(0).substr(0, 3), "\xDA\xC4\xBF");
  EXPECT_EQ(RowOf(1).substr(0, 3), "\xB3 \xB3");
  EXPECT_EQ(RowOf(2).substr(0, 3), "\xC0\xC4\xD9");
  DispBox(0, 0, 2, 2, 2, "");
  EXPECT_EQ(RowOf(0).substr(0, 3), "\xC9\xCD\xBB");
  EXPECT_EQ(RowOf(1).substr(0, 3), "\xBA \xBA");
  EXPECT_EQ(RowOf(2).substr(0, 3), "\xC8\xCD\xBC");
}

TEST_F(ConsoleTest, BoxesReachingOffTheScreenDrawWhatIsOnIt) {
  // The box spans rows 3 to 6 and columns 7 to 12. It is cut and not shrunk, so column 9 shows the
  // top line and no right corner or side.
  DispBox(3, 7, 6, 12, "12345678", "");
  EXPECT_EQ(RowOf(3), "       122");
  EXPECT_EQ(RowOf(4), "       8  ");
}

TEST_F(ConsoleTest, SaveAndRestoreKeepCharactersAndAttributes) {
  DispOutAt(1, 1, "ab", "B/W");
  DispOutAt(2, 1, "cd");
  const std::string saved = SaveScreen(1, 1, 2, 2);
  // Each cell is saved as two bytes, character then attribute, row by row; B/W is 113, or 0x71.
  // The literal is split because a hex escape takes in every hex digit after it, so "\x71b" would
  // not end before the b.
  EXPECT_EQ(saved, std::string("a\x71"
                               "b\x71"
                               "c\x07"
                               "d\x07"));
  Scroll();
  // The target has the same two by two size but another position: the saved text holds no
  // coordinates.
  RestScreen(2, 5, 3, 6, saved);
  EXPECT_EQ(RowOf(2), "     ab   ");
  EXPECT_EQ(RowOf(3), "     cd   ");
  EXPECT_EQ(Screen().At(2, 5).attr, 0x71);
  // A short text restores what it holds; the rest of the region stays.
  RestScreen(0, 0, 0, 9, "x\x07y");
  // The three bytes hold one whole cell; the y has no attribute byte after it and is not drawn.
  EXPECT_EQ(RowOf(0), "x         ");
}

// Program text is code page 850: every byte is a cell of its character, and reads back as
// the same byte.
TEST_F(ConsoleTest, ProgramTextIsCodePage850BothWays) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all.push_back(static_cast<char>(byte));
  // One row of 256 columns, so that each byte value has its own column and the column number
  // equals the byte.
  Install(1, 256);
  DispOutAt(0, 0, all);
  EXPECT_EQ(Screen().At(0, 0xA4).ch, U'ñ');
  EXPECT_EQ(Screen().At(0, 0xC4).ch, U'─');
  // Here a control byte is stored as a character in its cell, whereas QQOut acts on carriage
  // return, backspace, bell and line feed.
  EXPECT_EQ(Screen().At(0, 0x1B).ch, U'\x1b');
  EXPECT_EQ(RowOf(0), all);
  EXPECT_EQ(backend->RowText(0), all);
  EXPECT_EQ(backend->RowUtf8(0), CodePage850ToUtf8(all));
  const std::string saved = SaveScreen(0, 0, 0, 255);
  Scroll();
  RestScreen(0, 0, 0, 255, saved);
  EXPECT_EQ(RowOf(0), all);
}

TEST_F(ConsoleTest, Utf8TextTakesTheCellsATerminalGivesIt) {
  struct Case {
    const char* name;
    std::string_view utf8;
    std::u32string cells;  // each cell's character; a wide one's right half repeats it
    std::string shown;     // the row read back in UTF-8 from the first cell written
  };
  const Case cases[] = {
      {"code page 850 letters", "Peña", U"Peña", "Peña"},
      {"letters outside code page 850", "Ωλ€", U"Ωλ€", "Ωλ€"},
      {"double width in two cells each", "a中文b", U"a中中文文b", "a中文b"},
      {"an emoji", "\xF0\x9F\x98\x80!", U"\U0001F600\U0001F600!", "\xF0\x9F\x98\x80!"},
      {"a combining accent with its letter", "e\xCC\x81x", U"ex", "e\xCC\x81x"},
      {"zero width dropped, controls as question marks", "\xE2\x80\x8B\x01\t\xC2\x85", U"???",
       "???"},
      {"bytes that are not UTF-8", "a\xFF\xC3", U"a\uFFFD\uFFFD", "a\uFFFD\uFFFD"},
  };
  for (const Case& c : cases) {
    // Blanks the row first, so the cell checked after the text cannot hold something from an
    // earlier case.
    Scroll();
    DispOutAtUtf8(1, 2, c.utf8, "B/W");
    std::u32string cells;
    for (size_t i = 0; i < c.cells.size(); ++i)
      cells.push_back(Screen().At(1, 2 + static_cast<int>(i)).ch);
    EXPECT_EQ(cells, c.cells) << c.name;
    EXPECT_EQ(Screen().ScreenModel::Utf8Text(1, 2, static_cast<int>(c.cells.size())), c.shown)
        << c.name;
    EXPECT_EQ(Screen().At(1, 2).attr, 113) << c.name;
    // The cursor moves by cells, not bytes or characters: "a中文b" takes 1 + 2 + 2 + 1 = 6 cells, so
    // it goes from column 2 to 8.
    EXPECT_EQ(Col(), 2 + static_cast<int>(c.cells.size())) << c.name;
    // The cell just past the text is still blank in attribute 7, so neither the text nor its
    // colour ran over.
    EXPECT_EQ(Screen().At(1, 2 + static_cast<int>(c.cells.size())), (Cell{' ', 7})) << c.name;
  }
  // Reads what the last case of the loop left: the replacement character in column 3. A case added
  // after it could change this cell.
  EXPECT_EQ(Screen().At(1, 3).half, CellHalf::kWhole);
  DispOutAtUtf8(1, 2, "中e\xCC\x81");
  EXPECT_EQ(Screen().At(1, 2).half, CellHalf::kLeft);
  EXPECT_EQ(Screen().At(1, 3).half, CellHalf::kRight);
  // The accent takes no cell of its own; it is kept in the marks of the e in column 4.
  EXPECT_EQ(CellMarks(Screen().At(1, 4).marks), U"\u0301");
  // At the cursor, in entry 1, cut at the right edge.
  Scroll();
  SetPos(2, 7);
  DispOutUtf8("ΩΩΩΩ");
  // From column 7 only three of the four letters fit, in columns 7, 8 and 9.
  EXPECT_EQ(backend->RowUtf8(2), "       ΩΩΩ");
  EXPECT_EQ(Screen().At(2, 7), (Cell{U'Ω', 7}));
  // A wide character that would reach past the edge leaves a blank there.
  DispOutAtUtf8(3, 8, "a中");
  // The a stands in column 8, and 中 would need columns 9 and 10, of which only 9 exists.
  EXPECT_EQ(backend->RowUtf8(3), "        a ");
}

// Writing over half of a wide character, by any means, leaves the other half a blank, so
// the screen never holds half a character.
TEST_F(ConsoleTest, HalfAWideCharacterNeverStandsAlone) {
  // Reads the backend's copy, so these checks cover what was presented as well as the model.
  const auto row = [&](int r) { return backend->RowUtf8(r); };
  DispOutAtUtf8(0, 0, "中文字");
  DispOutAt(0, 1, "x");  // over the right half of 中
  EXPECT_EQ(row(0), " x文字    ");
  DispOutAt(0, 4, "y");  // over the left half of 字
  EXPECT_EQ(row(0), " x文y     ");
  DispOutAtUtf8(0, 1, "漢");  // a wide one over the halves of two others
  EXPECT_EQ(row(0), " 漢 y     ");
  // 漢 took columns 1 and 2, while 文 had stood in 2 and 3; column 3 held its right half and is now
  // a plain blank.
  EXPECT_EQ(Screen().At(0, 3), (Cell{U' ', 7}));
  // A region whose edge cuts a wide character: scrolling and restoring keep no half.
  DispOutAtUtf8(1, 0, "a中b中c");
  // The first 中 stands in columns 1 and 2, so the region's left edge at 2 splits it. Its left half
  // stays behind and its right half would move down; both become blanks, while b, the second 中 and
  // c move whole to row 2.
  Scroll(1, 2, 2, 9, -1);
  EXPECT_EQ(row(1), "a         ");
  EXPECT_EQ(row(2), "   b中c   ");
  const std::vector<Cell> saved = SaveCells(2, 4, 2, 6);  // 中 and the c
  RestCells(0, 0, 0, 2, saved);
  EXPECT_EQ(row(0), "中c y     ");
  // The region is one cell wide and the first cell given is the right half of 中, so column 2
  // becomes blank and the c after it is not used.
  RestCells(0, 2, 0, 2, std::vector<Cell>(saved.begin() + 1, saved.end()));  // a right half alone
  EXPECT_EQ(row(0), "中  y     ");
  // Line output of program text in UTF-8 wraps a wide character that does not fit the line
  // whole.
  UseProgramTextEncoding(TextEncoding::kUtf8);
  Scroll();
  SetPos(0, 8);
  // The a fills column 8 and only column 9 is left, so 中 starts the next row. The accent joins the
  // e and does not move the text on.
  QQOut("a中b\r\ne\xCC\x81");
  // Set back before the checks, because the tests that follow pass code page 850 bytes as program
  // text.
  UseProgramTextEncoding(TextEncoding::kCodePage850);
  EXPECT_EQ(row(0), "        a ");
  EXPECT_EQ(row(1), "中b       ");
  EXPECT_EQ(row(2), "e\xCC\x81         ");
}

// Where cells go back to program text a character the code page lacks becomes "?"; saved
// as cells, it comes back as itself.
TEST_F(ConsoleTest, CharactersOutsideTheCodePageReadBackAsQuestionMarksOrAsThemselves) {
  DispOutAtUtf8(0, 0, "añΩ");
  EXPECT_EQ(RowOf(0), "a\xA4?       ");
  EXPECT_EQ(backend->RowUtf8(0), "añΩ       ");
  // Three cells give six bytes. ñ is 0xA4 in the code page, while Ω has no byte there and is lost
  // in this form.
  EXPECT_EQ(SaveScreen(0, 0, 0, 2), "a\x07\xA4\x07?\x07");
  const std::vector<Cell> cells = SaveCells(0, 0, 0, 2);
  Scroll();
  RestCells(1, 1, 1, 3, cells);
  EXPECT_EQ(backend->RowUtf8(1), " añΩ      ");
}

TEST_F(ConsoleTest, QOutMovesWrapsAndScrollsAtTheBottom) {
  // A carriage return goes to column 0 without erasing, so X replaces only the a.
  QQOut("abc\rX");
  EXPECT_EQ(RowOf(0), "Xbc       ");
  // The cursor is in column 1. The first backspace reaches column 0 and the second stays there;
  // neither erases anything.
  QQOut("\b\bY");
  EXPECT_EQ(RowOf(0), "Ybc       ");
  // QOut starts a new line before its text, whereas QQOut goes on at the cursor.
  QOut("line1");
  EXPECT_EQ(RowOf(1), "line1     ");
  EXPECT_EQ(Row(), 1);
  EXPECT_EQ(Col(), 5);
  // Writing goes on at column 5: "67890" fills the row to column 9 and "123" wraps to row 2.
  QQOut("\a\a67\a890123");  // the bell draws nothing
  EXPECT_EQ(RowOf(1), "line167890");
  EXPECT_EQ(RowOf(2), "123       ");
  QOut("a");
  QOut("b");
  QOut("c");  // the cursor was on the last row: the whole screen moves up
  EXPECT_EQ(Rows(), (std::vector<std::string>{"line167890", "123       ", "a         ",
                                              "b         ", "c         "}));
  EXPECT_EQ(Row(), 4);
  // A line feed on the last row scrolls too: c moves up to row 3 and a blank row comes in below.
  QQOut("\n");
  EXPECT_EQ(RowOf(4), kBlank);
  EXPECT_EQ(RowOf(3), "c         ");
}

TEST_F(ConsoleTest, UpdateDepthNestsNeverGoesBelowZeroAndShowsOnlyAtZero) {
  // Installing the console has already presented once, so the checks count from here.
  const int before = backend->presents();
  DispBegin();
  DispBegin();
  DispOutAt(0, 0, "hidden");
  EXPECT_EQ(DispCount(), 2);
  DispEnd();
  EXPECT_EQ(DispCount(), 1);
  EXPECT_EQ(backend->presents(), before);
  // Within the update the text reaches the model only; the backend still shows the blank row.
  EXPECT_EQ(backend->RowText(0), kBlank);
  DispEnd();
  EXPECT_EQ(DispCount(), 0);
  EXPECT_EQ(backend->presents(), before + 1);
  EXPECT_EQ(backend->RowText(0), "hidden    ");
  // An end without a begin leaves the depth at zero. If it went to -1, the next DispBegin would
  // give 0 and its update would not be held back.
  DispEnd();
  EXPECT_EQ(DispCount(), 0);
  DispBegin();
  EXPECT_EQ(DispCount(), 1);
  DispEnd();
  DispOutAt(1, 0, "shown");
  EXPECT_EQ(backend->RowText(1), "shown     ");
}

TEST_F(ConsoleTest, OnlyAChangedCellCursorOrShapeIsPresented) {
  DispOutAt(1, 2, "abc", "W+/B");
  // The text leaves the cursor at column 5. The cases expect it at (3, 4), so it is put there
  // first.
  SetPos(3, 4);
  struct Case {
    const char* name;
    void (*action)();
    bool presents;
  } cases[] = {
      {"the cursor where it is", [] { SetPos(3, 4); }, false},
      {"the same shape", [] { SetCursor(1); }, false},
      {"the same text in an update",
       [] {
         DispBegin();
         DispOutAt(1, 2, "abc", "W+/B");
         SetPos(3, 4);
         DispEnd();
       },
       false},
      {"an idle repaint, the cursor hidden meanwhile",
       [] {
         // Only the state at the outermost DispEnd counts: the shape goes to 0 and back to 1, and
         // the cursor returns to where it was, so nothing is presented.
         DispBegin();
         SetCursor(0);
         DispOutAt(1, 2, "abc", "W+/B");
         SetCursor(1);
         SetPos(3, 4);
         DispEnd();
       },
       false},
      {"a scroll of blank rows", [] { Scroll(4, 0, 4, 9, 1); }, false},
      {"the same cells restored", [] { RestScreen(1, 2, 1, 4, SaveScreen(1, 2, 1, 4)); }, false},
      {"a new box",
       [] {
         DispBegin();
         DispBox(0, 0, 2, 2, 1, "");
         // DispBox leaves the cursor at (1, 1). Without this call, the next case would start from
         // another cursor position and would not be idle.
         SetPos(3, 4);
         DispEnd();
       },
       true},
      {"the box again",
       [] {
         DispBegin();
         DispBox(0, 0, 2, 2, 1, "");
         SetPos(3, 4);
         DispEnd();
       },
       false},
      {"one attribute", [] { RestScreen(1, 2, 1, 2, "a\x17"); }, true},
      {"the cursor alone", [] { SetPos(3, 5); }, true},
      {"the shape alone", [] { SetCursor(0); }, true},
      {"a scroll that moves text", [] { Scroll(0, 0, 2, 9, 1); }, true},
  };
  // The cases run in order on one screen, and later ones build on earlier ones: "the box again" is
  // idle only because the box is already there.
  for (const Case& c : cases) {
    const int before = backend->presents();
    c.action();
    // A changing case must present exactly once, an idle one not at all.
    EXPECT_EQ(backend->presents() - before, c.presents ? 1 : 0) << c.name;
    // The shown copy must equal the model even when nothing was presented, so a skipped present
    // has hidden no change.
    EXPECT_EQ(backend->shown().cells, Screen().cells) << c.name;
    EXPECT_EQ(backend->shown().cursor_col, Col()) << c.name;
    EXPECT_EQ(backend->shown().cursor_shape, SetCursor()) << c.name;
  }
}

TEST_F(ConsoleTest, SetCursorReturnsTheOldShapeAndKeepsTheSetting) {
  EXPECT_EQ(SetCursor(0), 1);
  EXPECT_EQ(SetCursor(5), 0);  // above 4: ignored
  // The 0 returned shows that the 5 before it was not stored; the next call shows the same for -1.
  EXPECT_EQ(SetCursor(-1), 0);
  EXPECT_EQ(SetCursor(3), 0);
  EXPECT_EQ(SetCursor(), 3);
  EXPECT_EQ(GetSetting("CURSOR").Int(), 3);
  EXPECT_EQ(backend->shown().cursor_shape, 3);
  SetCursor(1);
}

TEST_F(ConsoleTest, SetPosOffTheScreenIsKept) {
  // Unlike the region given to Scroll, the cursor is not clamped to the screen.
  SetPos(-1, 30);
  EXPECT_EQ(Row(), -1);
  EXPECT_EQ(Col(), 30);
}

TEST_F(ConsoleTest, InkeyTakesQueuedCodesByMask) {
  // With an empty queue the headless backend has no event to give, and the result is 0 at once.
  EXPECT_EQ(Inkey(), 0);
  backend->PushClick(3, 4);
  backend->PushKey('a');
  EXPECT_EQ(Inkey(), 'a');  // keys only: the click is passed over
  // The click was not returned, but reading past it still updated the mouse position.
  EXPECT_EQ(MRow(), 3);
  EXPECT_EQ(MCol(), 4);
  backend->PushKey('b');
  backend->PushClick(2, 7);
  // The b queued first is not in the mask and is dropped: the calls below return only the click
  // and the key pushed after it.
  EXPECT_EQ(Inkey(0.1, kMaskLeftDown), keys::kLeftButtonDown);
  EXPECT_EQ(MRow(), 2);
  EXPECT_EQ(MCol(), 7);
  backend->PushClick(1, 1);
  backend->PushKey(keys::kShiftTab);
  EXPECT_EQ(Inkey(0, kMaskAll), keys::kLeftButtonDown);
  EXPECT_EQ(Inkey(0, kMaskAll), keys::kShiftTab);
  EXPECT_EQ(Inkey(0, kMaskAll), 0);  // nothing more can come
  EXPECT_EQ(backend->Pending(), 0u);
}

TEST_F(ConsoleTest, AnotherInstallReplacesTheConsoleAndReleaseIsSafeTwice) {
  // This goes past the fixture's Install, so 'backend' still points at the first console's backend
  // and is not used below.
  InstallConsole(std::make_unique<HeadlessBackend>(25, 80));
  EXPECT_EQ(MaxRow(), 24);
  EXPECT_EQ(MaxCol(), 79);
  ReleaseConsole();
  EXPECT_FALSE(ConsoleInstalled());
  EXPECT_EQ(CurrentBackend(), nullptr);
  ReleaseConsole();
  // With no console the calls still return: no key, nothing drawn, and a MaxRow() of -1. TearDown
  // then releases once more.
  EXPECT_EQ(Inkey(), 0);
  DispOutAt(0, 0, "nothing installed");
  EXPECT_EQ(MaxRow(), -1);
}

// Reads keys until the cancel path unwinds; exits 1 when it did, with its report written
// and the cursor on the last row, where the report goes on below the screen.
void ReadCancelKey(HeadlessBackend* backend, int code) {
  Routine outer("OUTER");
  try {
    // Each Routine puts a name on the trace while it lives. The second Inkey throws with both
    // alive, so the report can name INNER and its caller OUTER.
    Routine inner("INNER");
    backend->PushKey('x');
    backend->PushKey(code);
    Inkey();
    Inkey();
  } catch (const ProgramEnd&) {
    // The exit code tells the outcomes apart: 1 for a full cancel, 2 for an unwind with the wrong
    // state or cursor, and 3 below when nothing was thrown.
    std::exit(Cancelled() && Row() == MaxRow() && Col() == 0 ? 1 : 2);
  }
  std::exit(3);
}

TEST_F(ConsoleTest, CancelKeysTakeTheCancelPathWithTheTrace) {
  // In this style the child process runs the test binary again up to the EXPECT_EXIT, so it builds
  // its own console.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_FALSE(Cancelled());
  for (int code : {keys::kAltC, keys::kCancelRequest}) {
    // The pattern takes any digits for the line numbers, so edits that shift the source do not
    // break the test.
    EXPECT_EXIT(ReadCancelKey(backend, code), ::testing::ExitedWithCode(1),
                "\nCancelled at: INNER \\([0-9]+\\)\nCalled from OUTER\\([0-9]+\\)\n");
  }
}

// A wait that Esc may stop: the keys typed meanwhile are read and kept for later, up to the
// Esc; a cancel key stops it too, and the key read that meets it takes the cancel path.
void StopByCancelKey(HeadlessBackend* backend, int code) {
  Routine outer("OUTER");
  try {
    backend->PushKey(code);
    backend->PushKey('y');
    // Stopping the wait must not throw yet. INNER starts only after this, so a report naming it
    // shows that the Inkey below raised the cancel.
    if (!StopKeyPressed()) std::exit(4);
    Routine inner("INNER");
    Inkey();
  } catch (const ProgramEnd&) {
    std::exit(Cancelled() ? 1 : 2);
  }
  std::exit(3);
}

TEST_F(ConsoleTest, EscStopsAWaitAndTheOtherKeysComeAfterIt) {
  EXPECT_FALSE(StopKeyPressed());
  backend->PushKey('a');
  EXPECT_FALSE(StopKeyPressed());
  // The a has left the backend's queue but is not lost: it is held back for a later Inkey.
  EXPECT_EQ(backend->Pending(), 0u);
  backend->PushKey('b');
  backend->PushKey(keys::kEsc);
  backend->PushKey('c');
  // Reads the b and then the Esc, and goes no further. The Inkey calls below return a, b and c in
  // typing order, and the Esc itself is not among them.
  EXPECT_TRUE(StopKeyPressed());
  EXPECT_EQ(Inkey(), 'a');
  EXPECT_EQ(Inkey(), 'b');
  EXPECT_EQ(Inkey(), 'c');
  EXPECT_EQ(Inkey(), 0);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int code : {keys::kAltC, keys::kCancelRequest}) {
    EXPECT_EXIT(StopByCancelKey(backend, code), ::testing::ExitedWithCode(1),
                "\nCancelled at: INNER \\([0-9]+\\)\nCalled from OUTER\\([0-9]+\\)\n");
  }
}

TEST(OutErr, WritesControlBytesAsQuestionMarksButKeepsLineFeeds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string long_text(3000, 'a');
  // Escape, bell, carriage return and 0x7F each become one question mark, while the line feed and
  // the printable bytes between them pass through. The long run must arrive whole, with the
  // control byte after it still replaced.
  EXPECT_EXIT(
      {
        OutErr("x\x1b]52;c;ZXZpbA==\x07y\r\x7f\n" + long_text + "\x1b");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "^x\\?]52;c;ZXZpbA==\\?y\\?\\?\na{3000}\\?$");
}

}  // namespace
}  // namespace clientes

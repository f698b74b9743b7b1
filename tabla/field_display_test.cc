/*
 * Checks the widths, cell texts, marks, type names and whole values that the field display
 * functions give. Most tests call CellValue with a value, a type and a width and compare the exact
 * text, padding included. The two table-driven tests also check what must hold in each row: that a
 * number's needed width is right and its cell is no mark, and that a text never takes more cells
 * than its column. Many cases sit on a limit, where rounding, cutting or a change of notation sets
 * in.
 */
#include "tabla/field_display.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "console/screen_text.h"
#include "core/process_state.h"
#include "core/program_text.h"
#include "core/value_text.h"

namespace clientes::tabla {
namespace {

// The expected texts are UTF-8 and are compared by characters and cells, so the encoding is set
// before each test and the process state is reset after it.
class FieldDisplay : public ::testing::Test {
 protected:
  void SetUp() override { UseProgramTextEncoding(TextEncoding::kUtf8); }
  void TearDown() override { ResetProcessState(); }
};

// Fixed-size types ignore the declared size: the Boolean is declared 2 long and still gets 1 cell.
// The one-letter headings keep the name from deciding the width, except where a longer heading is
// the point. Four binary bytes need 8 cells, two hex digits each.
TEST_F(FieldDisplay, WidthsComeFromTheTypeAndTheDeclaredSize) {
  EXPECT_EQ(ColumnWidth(ado::kVarWChar, 50, "A"), 40);  // text is capped
  EXPECT_EQ(ColumnWidth(ado::kVarWChar, 8, "A"), 8);
  EXPECT_EQ(ColumnWidth(ado::kVarWChar, 8, "Descripción"), 11);  // the heading, in characters
  EXPECT_EQ(ColumnWidth(ado::kUnsignedTinyInt, 1, "C"), 3);
  EXPECT_EQ(ColumnWidth(ado::kSmallInt, 2, "D"), 6);
  EXPECT_EQ(ColumnWidth(ado::kInteger, 4, "E"), 11);
  EXPECT_EQ(ColumnWidth(ado::kDate, 8, "G"), 19);
  EXPECT_EQ(ColumnWidth(ado::kBoolean, 2, "I"), 1);
  EXPECT_EQ(ColumnWidth(ado::kLongVarWChar, 0, "M"), 40);
  EXPECT_EQ(ColumnWidth(ado::kVarBinary, 4, "B"), 8);
}

// The cases lie on both sides of each change: 9960 is 9.96 thousands and loses its decimal, 999499
// is still shown in thousands, and 999600 already as a million.
TEST_F(FieldDisplay, EstimatesShowTwoFiguresAndTheirUnit) {
  const std::pair<int64_t, const char*> cases[] = {
      {0, "~0"},          {999, "~999"},      {1000, "~1.0K"},      {1234, "~1.2K"},
      {9960, "~10K"},     {12345, "~12K"},    {999499, "~999K"},    {999600, "~1.0M"},
      {1234567, "~1.2M"}, {10000000, "~10M"}, {250000000, "~250M"}, {3210000000, "~3.2G"}};
  for (const auto& [rows, text] : cases) EXPECT_EQ(EstimateText(rows), text) << rows;
}

TEST_F(FieldDisplay, CellsShowEachKindOfValue) {
  // Lets cells of different kinds be compared as text; a cell that is neither a number nor a
  // string gives "?", which no expectation matches.
  const auto text = [](const Value& v, int type, int width) {
    const Value cell = CellValue(v, type, width);
    return cell.IsNumber() ? Str(cell) : cell.IsString() ? cell.Str() : std::string("?");
  };
  EXPECT_EQ(text(Value::Integer(222), ado::kSmallInt, 6), "   222");
  // Nine digits in six cells: an integer has no shorter form to fall back on.
  EXPECT_EQ(text(Value::Integer(123456789), ado::kSmallInt, 6), "******");
  EXPECT_EQ(text(Value::Float(444.555, 2), ado::kDouble, 16), "         444.555");
  EXPECT_EQ(text(Value::Float(3.5, 2), ado::kCurrency, 16), "            3.50");
  // The shortest form of a whole floating value has no decimal point.
  EXPECT_EQ(text(Value::Float(-2.0, 2), ado::kDouble, 5), "   -2");
  // A millisecond count of 1 stands for no time of day, so the date appears alone. The next case
  // carries the same extra millisecond on top of 12:34:56.
  EXPECT_EQ(text(Value::MakeDate(DayNumber(1974, 9, 21), 1), ado::kDate, 19), "1974-09-21");
  EXPECT_EQ(text(Value::MakeDate(DayNumber(1974, 9, 21), 45296001), ado::kDate, 19),
            "1974-09-21 12:34:56");
  // The length is passed because the data starts with a NUL, which would otherwise end the
  // literal. The nonzero tag is what makes the string binary.
  EXPECT_EQ(text(Value::String(std::string("\x00\xff\x10", 3), 17), ado::kVarBinary, 4), "x'0…");
  EXPECT_EQ(text(Value::String("Мир"), ado::kVarWChar, 40), "Мир");
  EXPECT_TRUE(IsMark(CellValue(Value(), ado::kInteger, 11)));
}

// A number is never cut: its column widens to the width its shortest form needs, fixed where
// that fits and scientific where it does not.
TEST_F(FieldDisplay, NumbersShowWholeInTheShortestFormThatReadsBack) {
  // The needed width does not depend on the width given, so the same number can appear twice, once
  // too narrow and once just wide enough. An empty expected text skips the comparison and leaves
  // the needed width and the mark to be checked.
  struct Case {
    Value value;
    int type, width;
    const char* shown;  // right-aligned in the width
    int needed;
  };
  // 9007199254740993 is 2^53 + 1, which a double cannot hold, so its last digit shows that
  // integers are not passed through floating point. The sum 0.1 + 0.2 needs 19 cells and gives
  // asterisks in 16. The decimal text counts 24 digits, a point and one more digit: 26.
  const Case cases[] = {
      {Value::Integer(9007199254740993), ado::kInteger, 11, "***********", 16},
      {Value::Integer(9007199254740993), ado::kInteger, 16, "9007199254740993", 16},
      {Value::Integer(INT64_MIN), ado::kBigInt, 20, "-9223372036854775808", 20},
      {Value::Float(5e-324, 2), ado::kDouble, 16, "5e-324", 6},
      {Value::Float(1e-300, 2), ado::kDouble, 16, "1e-300", 6},
      {Value::Float(1e-20, 2), ado::kDouble, 16, "1e-20", 5},
      {Value::Float(1e300, 2), ado::kDouble, 16, "1e+300", 6},
      {Value::Float(0.1, 2), ado::kDouble, 16, "0.1", 3},
      {Value::Float(0.1 + 0.2, 2), ado::kDouble, 16, "****************", 19},
      {Value::Float(0.1 + 0.2, 2), ado::kDouble, 19, "0.30000000000000004", 19},
      {Value::Float(1234567.0, 2), ado::kDouble, 16, "1234567", 7},
      {Value::Float(static_cast<double>(0.1F), 2), ado::kSingle, 14, "0.1", 3},
      {Value::Float(1234.5, 2), ado::kCurrency, 16, "1234.50", 7},
      {Value::String("123456789012345678901234.5"), ado::kNumeric, 22, "", 26},
  };
  for (const Case& c : cases) {
    const Value cell = CellValue(c.value, c.type, c.width);
    if (*c.shown) {
      EXPECT_EQ(cell.Str(), PadL(c.shown, c.width)) << c.shown;
    }
    EXPECT_EQ(NeededWidth(c.value, c.type), c.needed) << c.shown;
    EXPECT_FALSE(IsMark(cell));
  }
  EXPECT_EQ(CellValue(Value::String("12.5"), ado::kNumeric, 8).Str(), "    12.5");
  EXPECT_EQ(NeededWidth(Value::String("long text"), ado::kVarWChar), 0);  // texts are cut
  EXPECT_EQ(WholeValueText(Value::Float(5e-324, 2)), "5e-324");
  // 22 characters fit the 40 allowed for a whole value, so fixed notation wins; 5e-324 would need
  // 326 and stays scientific.
  EXPECT_EQ(WholeValueText(Value::Float(1e-20, 2)), "0.00000000000000000001");
  EXPECT_EQ(WholeValueText(Value::Integer(INT64_MAX)), "9223372036854775807");
  // Without the type the value would show as the widened double, 0.10000000149011612.
  EXPECT_EQ(WholeValueText(Value::Float(static_cast<double>(0.1F), 2), ado::kSingle), "0.1");
}

// Every character as the terminal shows it, counted in screen cells; a control as its
// picture, never ending the text; a text cut to its column marked at its end.
TEST_F(FieldDisplay, TextsShowEveryCharacterAndACutIsMarked) {
  // An empty expected text means that the row checks nothing but the limit on cells.
  struct Case {
    std::string value;
    int width;
    const char* shown;
  };
  // The wide characters take two cells each, so the seven of them fill 14. In 8 cells, 7 remain
  // beside the mark and hold three characters. The combining accent takes no cell of its own, so
  // "e" with it fits a width of 1.
  const Case cases[] = {
      {"toolongvalue", 5, "tool…"},
      {"short", 5, "short"},
      {std::string("A\0BC", 4), 10, "A␀BC"},
      {"a\tb\nc\x1b\x7f", 10, "a␉b␊c␛␡"},
      {"漢字テスト中文", 14, "漢字テスト中文"},
      {"漢字テスト中文", 10, "漢字テス…"},
      {"漢字テスト中文", 8, "漢字テ…"},
      {"a😀b", 4, "a😀b"},
      {"ＡＢＣ", 6, "ＡＢＣ"},
      {"e\xCC\x81", 1, "e\xCC\x81"},
      {"a\u200Bb", 2, "a\u200Bb"},  // shown as "ab": the console drops what takes no cell
      {std::string(40, 'z'), 40, ""},
      {std::string(kCellCharacters, 'z'), 40, ""},
  };
  for (const Case& c : cases) {
    const Value cell = CellValue(Value::String(c.value), ado::kVarWChar, c.width);
    if (*c.shown) {
      EXPECT_EQ(cell.Str(), c.shown) << c.value;
    }
    // Holds for cut and uncut texts alike; a cut may leave a cell unused, but must not pass the
    // width.
    EXPECT_LE(TextCells(cell.Str()), static_cast<size_t>(c.width)) << c.value;
  }
  // A text as long as the most a cell is given may go on: it is marked as cut.
  EXPECT_EQ(CellValue(Value::String(std::string(40, 'z')), ado::kVarWChar, 40).Str(),
            std::string(40, 'z'));
  EXPECT_EQ(CellValue(Value::String(std::string(kCellCharacters, 'z')), ado::kVarWChar, 40).Str(),
            std::string(39, 'z') + "…");
  EXPECT_EQ(FittedText("a;b\n", 10), "a;b␊");
  // Six cells remain beside the mark; "emoji" takes five, and the two-cell crab would need a
  // seventh.
  EXPECT_EQ(FittedText("emoji🦀 name", 7), "emoji…");
  // The carriage return before the line feed stays, while the lone one later becomes a picture, as
  // do the NUL and the tab.
  EXPECT_EQ(WithVisibleControls(std::string("a\0b\r\nc\rd\te", 10)), "a␀b\r\nc␍d␉e");
  EXPECT_EQ(ColumnWidth(ado::kVarWChar, 2, "漢字テスト"), 10);  // the heading, in cells
}

// A null is a dim mark in the column's alignment; an empty text is blank; binary data is
// x'...' in hex, never like the text of its digits.
TEST_F(FieldDisplay, NullsAreMarksAndBinaryDataIsMarkedAsSuch) {
  // The three nulls differ just in the type of their column, which puts the mark at the right, at
  // the left and in the centre.
  const Value null_number = CellValue(Value(), ado::kInteger, 5);
  EXPECT_EQ(null_number.Str(), "    ⌀");
  EXPECT_TRUE(IsMark(null_number));
  EXPECT_EQ(CellValue(Value(), ado::kVarWChar, 5).Str(), "⌀");
  EXPECT_EQ(CellValue(Value(), ado::kBoolean, 3).Str(), " ⌀ ");
  const Value empty = CellValue(Value::String(""), ado::kVarWChar, 5);
  EXPECT_EQ(empty.Str(), "");
  EXPECT_FALSE(IsMark(empty));
  EXPECT_FALSE(IsMark(CellValue(Value::String("⌀"), ado::kVarWChar, 5)));  // a text of that sign
  // The column type is kVariant here, so the value's own tag must tell the byte 04 from the text
  // "04". Empty binary data still shows its quotes, unlike an empty text.
  EXPECT_EQ(CellValue(Value::String("\x04", 17), ado::kVariant, 20).Str(), "x'04'");
  EXPECT_EQ(CellValue(Value::String("", 17), ado::kVariant, 20).Str(), "x''");
  EXPECT_EQ(CellValue(Value::String("04"), ado::kVariant, 20).Str(), "04");
  EXPECT_EQ(CellValue(Value::Integer(4), ado::kVariant, 20).Str(), PadL("4", 20));
  EXPECT_EQ(CellValue(Value::Logical(true), ado::kBoolean, 3).Str(), " T ");
}

// The value box spells out what a cell abbreviates: "Yes" for T and "(null)" for the mark. The
// byte AB in the last check has its high bit set, which covers reading bytes as unsigned.
TEST_F(FieldDisplay, TheWholeValueAndTheTypeNames) {
  EXPECT_EQ(WholeValueText(Value::Float(0.1, 2)), "0.1");
  EXPECT_EQ(WholeValueText(Value::Integer(-5)), "-5");
  EXPECT_EQ(WholeValueText(Value::Logical(true)), "Yes");
  EXPECT_EQ(WholeValueText(Value()), "(null)");
  EXPECT_EQ(TypeName(ado::kVarWChar, 50), "Text (50)");
  EXPECT_EQ(TypeName(ado::kInteger, 4), "Long Integer");
  EXPECT_EQ(HexDigits("\x01\xab"), "01AB");
}

}  // namespace
}  // namespace clientes::tabla

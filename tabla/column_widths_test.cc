/*
 * Checks the width rules from single values up to whole columns. The first test fixes what
 * NeededWidth reports for values of many types; the second passes values through WantedWidth and
 * PlainWidth, as for a column not yet widened; the third covers FullWidth and the TypeWidth limits
 * it takes. All run with UTF-8 as the program's text encoding, because the samples are UTF-8 and
 * widths count screen cells, not bytes.
 */
#include "tabla/column_widths.h"

#include <gtest/gtest.h>

#include <string>

#include "core/process_state.h"
#include "core/program_text.h"
#include "core/value_text.h"
#include "tabla/field_display.h"

namespace clientes::tabla {
namespace {

// The encoding outlives a single test, so it is set before each one and the process state is reset
// afterwards.
class ColumnWidths : public ::testing::Test {
 protected:
  void SetUp() override { UseProgramTextEncoding(TextEncoding::kUtf8); }
  void TearDown() override { ResetProcessState(); }
};

TEST_F(ColumnWidths, AValueTakesTheCellsItsCellShowsWhole) {
  struct Case {
    Value value;
    int type;
    int cells;
  };
  // Cells are neither bytes nor characters: the five kanji and kana take two cells each, 10 in
  // all, while e with a combining accent takes one. Three bytes of binary data take six hex digits
  // plus the x and two quotes, 9. A date's second argument of 1 shows the day alone, 10 cells, and
  // 45296001 adds the time, 19.
  const Case cases[] = {
      {Value::Integer(7), ado::kInteger, 1},
      {Value::Integer(-1234), ado::kInteger, 5},
      {Value::Float(3.5, 2), ado::kCurrency, 4},  // 3.50
      {Value::Float(0.125, 3), ado::kDouble, 5},
      {Value::Float(-2.0, 2), ado::kDouble, 2},
      {Value::MakeDate(DayNumber(2024, 2, 29), 1), ado::kDate, 10},
      {Value::MakeDate(DayNumber(2024, 2, 29), 45296001), ado::kDate, 19},
      {Value::Logical(true), ado::kBoolean, 1},
      {Value::String("Peña"), ado::kVarWChar, 4},
      {Value::String("Мир"), ado::kVarWChar, 3},
      {Value::String("漢字テスト"), ado::kVarWChar, 10},  // in screen cells
      {Value::String("e\xCC\x81t\xC3\xA9"), ado::kVarWChar, 3},
      {Value::String(std::string("a\0b\n", 4)), ado::kVarWChar, 4},  // controls as pictures
      {Value::String(std::string("\x00\xff\x10", 3), 17), ado::kVarBinary, 9},  // x'00FF10'
      {Value(), ado::kVarWChar, 1},                                             // the mark
      {Value::String(std::string(2 * kWidestCell, 'z')), ado::kLongVarWChar, kWidestCell},
  };
  for (const Case& c : cases) EXPECT_EQ(NeededWidth(c.value, c.type), c.cells) << CStr(c.value);
}

TEST_F(ColumnWidths, AColumnIsAsWideAsItsHeadingAndValuesWithinWhatItsTypeAllows) {
  struct Case {
    const char* name;
    int heading;
    Value value;
    int type, allowed, width;
  };
  // Thirty-five letters with 12 allowed are cut to 12, which still beats the heading's 4. The sum
  // 0.1 + 0.2 needs 19 cells for 0.30000000000000004; being a number, it may pass its allowed 16,
  // up to kMaxNumberWidth.
  const Case cases[] = {
      {"the values", 6, Value::String(std::string(16, 'v')), ado::kVarWChar, 30, 16},
      {"the heading", 6, Value::Integer(12), ado::kInteger, 11, 6},
      {"the type's limit", 4, Value::String(std::string(35, 'v')), ado::kVarWChar, 12, 12},
      {"never wider than 40", 5, Value::String(std::string(300, 'v')), ado::kLongVarWChar, 40, 40},
      {"a long heading up to 40", 55, Value::String("abc"), ado::kVarWChar, 40, 40},
      {"wide characters in cells", 4, Value::String("漢字テスト"), ado::kVarWChar, 40, 10},
      {"a number past its type", 1, Value::Float(0.1 + 0.2, 2), ado::kDouble, 16, 19},
      {"a decimal's text past its type", 1, Value::String("123456789012345678901234.5"),
       ado::kNumeric, 22, 26},
      {"a number up to kMaxNumberWidth", 1, Value::String(std::string(60, '9')), ado::kNumeric, 22,
       kMaxNumberWidth},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlainWidth(c.heading, WantedWidth(c.value, c.type, c.allowed)), c.width) << c.name;
  }
  EXPECT_EQ(PlainWidth(0, 0), 1) << "no values, no heading";
  // The demo table's fields at their first records: their headings and values.
  EXPECT_EQ(PlainWidth(6, WantedWidth(Value::Integer(12), ado::kInteger,
                                      ColumnWidth(ado::kInteger, 4, "Numero"))),
            6);
  EXPECT_EQ(PlainWidth(6, WantedWidth(Value::String(std::string(16, 'n')), ado::kVarWChar,
                                      ColumnWidth(ado::kVarWChar, 30, "Nombre"))),
            16);
  EXPECT_EQ(PlainWidth(4, WantedWidth(Value::MakeDate(DayNumber(1974, 9, 21), 1), ado::kDate,
                                      ColumnWidth(ado::kDate, 8, "Alta"))),
            10);
  EXPECT_EQ(PlainWidth(6, WantedWidth(Value::Logical(true), ado::kBoolean,
                                      ColumnWidth(ado::kBoolean, 2, "Activo"))),
            6);
  EXPECT_EQ(PlainWidth(5, WantedWidth(Value::String(std::string(25, 'n')), ado::kLongVarWChar,
                                      ColumnWidth(ado::kLongVarWChar, 0, "Notas"))),
            25);
}

TEST_F(ColumnWidths, TheFullWidthTakesTheWidestValueOnScreenUpToTheTypeAndTheScreen) {
  struct Case {
    const char* name;
    int heading, widest, type_width, room, width;
  };
  // The type sets the limit first, but a longer heading raises it: 9 against 8 allows 9. The room
  // then cuts what is left, as 120 to 80, and nothing at all still gives 1.
  const Case cases[] = {
      {"a memo beyond 40", 5, 120, kWidestCell, 200, 120},
      {"cut to the screen", 5, 120, kWidestCell, 80, 80},
      {"cut to the declared size", 5, 120, 50, 80, 50},
      {"the heading beyond the type", 9, 3, 8, 80, 9},
      {"nothing", 0, 0, 10, 80, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FullWidth(c.heading, c.widest, c.type_width, c.room), c.width) << c.name;
  }
  EXPECT_EQ(TypeWidth(ado::kVarWChar, 255), 255);
  EXPECT_EQ(TypeWidth(ado::kLongVarWChar, 0), kWidestCell);
  EXPECT_EQ(TypeWidth(ado::kVarBinary, 4), 8);
  // Eleven cells hold the longest 32-bit integer, -2147483648.
  EXPECT_EQ(TypeWidth(ado::kInteger, 4), 11);
}

}  // namespace
}  // namespace clientes::tabla

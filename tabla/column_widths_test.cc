#include "tabla/column_widths.h"

#include <gtest/gtest.h>

#include "core/program_text.h"
#include "core/value_text.h"
#include "tabla/field_display.h"

namespace clientes::tabla {
namespace {

class ColumnWidths : public ::testing::Test {
 protected:
  void SetUp() override { UseProgramTextEncoding(TextEncoding::kUtf8); }
  void TearDown() override { UseProgramTextEncoding(TextEncoding::kCodePage850); }
};

TEST_F(ColumnWidths, AValueTakesTheCellsItsCellShowsWhole) {
  struct Case {
    Value value;
    int type;
    int cells;
  };
  const Case cases[] = {
      {Value::Integer(7), ado::kInteger, 1},
      {Value::Integer(-1234), ado::kInteger, 5},
      {Value::Float(3.5), ado::kCurrency, 4},  // 3.50
      {Value::Float(0.125), ado::kDouble, 5},
      {Value::Float(-2.0), ado::kDouble, 2},
      {Value::MakeDate(DayNumber(2024, 2, 29), 1), ado::kDate, 10},
      {Value::MakeDate(DayNumber(2024, 2, 29), 45296001), ado::kDate, 19},
      {Value::Logical(true), ado::kBoolean, 1},
      {Value::String("Peña"), ado::kVarWChar, 4},
      {Value::String("Мир"), ado::kVarWChar, 3},
      {Value::String(std::string("\x00\xff\x10", 3), 17), ado::kVarBinary, 6},
      {Value(), ado::kVarWChar, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ShownLength(c.value, c.type), c.cells) << CStr(c.value);
}

TEST_F(ColumnWidths, AColumnIsAsWideAsItsHeadingAndValuesWithinWhatItsTypeAllows) {
  struct Case {
    const char* name;
    int heading, widest, allowed, width;
  };
  const Case cases[] = {
      {"the values", 6, 16, 30, 16},
      {"the heading", 6, 2, 11, 6},
      {"the type's limit", 4, 35, 12, 12},
      {"never wider than 40", 5, 300, 40, 40},
      {"a long heading up to 40", 55, 3, 40, 40},
      {"no values, no heading", 0, 0, 10, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FirstWidth(c.heading, c.widest, c.allowed), c.width) << c.name;
  }
  // The demo table's fields at their first records: their headings and values.
  EXPECT_EQ(FirstWidth(6, 2, ColumnWidth(ado::kInteger, 4, "Numero")), 6);
  EXPECT_EQ(FirstWidth(6, 16, ColumnWidth(ado::kVarWChar, 30, "Nombre")), 16);
  EXPECT_EQ(FirstWidth(4, 10, ColumnWidth(ado::kDate, 8, "Alta")), 10);
  EXPECT_EQ(FirstWidth(6, 1, ColumnWidth(ado::kBoolean, 2, "Activo")), 6);
  EXPECT_EQ(FirstWidth(5, 25, ColumnWidth(ado::kLongVarWChar, 0, "Notas")), 25);
}

TEST_F(ColumnWidths, TheFullWidthTakesTheWidestValueOnScreenUpToTheTypeAndTheScreen) {
  struct Case {
    const char* name;
    int heading, widest, type_width, room, width;
  };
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
  EXPECT_EQ(TypeWidth(ado::kInteger, 4), 11);
}

}  // namespace
}  // namespace clientes::tabla

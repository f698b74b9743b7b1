#include "tabla/field_display.h"

#include <gtest/gtest.h>

#include "core/program_text.h"
#include "core/value_text.h"

namespace clientes::tabla {
namespace {

class FieldDisplay : public ::testing::Test {
 protected:
  void SetUp() override { UseProgramTextEncoding(TextEncoding::kUtf8); }
  void TearDown() override { UseProgramTextEncoding(TextEncoding::kCodePage850); }
};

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

TEST_F(FieldDisplay, EstimatesShowTwoFiguresAndTheirUnit) {
  const std::pair<int64_t, const char*> cases[] = {
      {0, "~0"},          {999, "~999"},      {1000, "~1.0K"},      {1234, "~1.2K"},
      {9960, "~10K"},     {12345, "~12K"},    {999499, "~999K"},    {999600, "~1.0M"},
      {1234567, "~1.2M"}, {10000000, "~10M"}, {250000000, "~250M"}, {3210000000, "~3.2G"}};
  for (const auto& [rows, text] : cases) EXPECT_EQ(EstimateText(rows), text) << rows;
}

TEST_F(FieldDisplay, CellsShowEachKindOfValue) {
  const auto text = [](const Value& v, int type, int width) {
    const Value cell = CellValue(v, type, width);
    return cell.IsNumber() ? Str(cell) : cell.IsString() ? cell.Str() : std::string("?");
  };
  EXPECT_EQ(text(Value::Integer(222), ado::kSmallInt, 6), "   222");
  EXPECT_EQ(text(Value::Integer(123456789), ado::kSmallInt, 6), "******");
  EXPECT_EQ(text(Value::Float(444.555), ado::kDouble, 16), "         444.555");
  EXPECT_EQ(text(Value::Float(3.5), ado::kCurrency, 16), "            3.50");
  EXPECT_EQ(text(Value::Float(-2.0), ado::kDouble, 5), "   -2");
  EXPECT_EQ(text(Value::MakeDate(DayNumber(1974, 9, 21), 1), ado::kDate, 19), "1974-09-21");
  EXPECT_EQ(text(Value::MakeDate(DayNumber(1974, 9, 21), 45296001), ado::kDate, 19),
            "1974-09-21 12:34:56");
  EXPECT_EQ(text(Value::String(std::string("\x00\xff\x10", 3), 17), ado::kVarBinary, 4), "00FF");
  EXPECT_EQ(text(Value::String("Мир"), ado::kVarWChar, 40), "Мир");
  EXPECT_TRUE(CellValue(Value(), ado::kInteger, 11).IsNil());
}

TEST_F(FieldDisplay, TheWholeValueAndTheTypeNames) {
  EXPECT_EQ(WholeValueText(Value::Float(0.1)), "0.1");
  EXPECT_EQ(WholeValueText(Value::Integer(-5)), "-5");
  EXPECT_EQ(WholeValueText(Value::Logical(true)), "Yes");
  EXPECT_EQ(WholeValueText(Value()), "(null)");
  EXPECT_EQ(TypeName(ado::kVarWChar, 50), "Text (50)");
  EXPECT_EQ(TypeName(ado::kInteger, 4), "Long Integer");
  EXPECT_EQ(HexDigits("\x01\xab"), "01AB");
}

}  // namespace
}  // namespace clientes::tabla

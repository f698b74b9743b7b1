#include "core/settings.h"

#include <gtest/gtest.h>

#include <string>

#include "core/process_state.h"
#include "core/value_text.h"

namespace clientes {
namespace {

class ProgramSettings : public ::testing::Test {
 protected:
  void TearDown() override { ResetProcessState(); }
};

// Each reader has read its setting once (a number made, a date shown) before the setting
// changes; what is made or shown next follows the new value, while a number made before
// keeps the decimals it was made with.
TEST_F(ProgramSettings, ASettingSetAfterItWasReadTakesEffect) {
  const Value before = Value::Float(1.5, DecimalsSetting());
  const Value date = Value::MakeDate(DayNumber(2008, 10, 13));
  ASSERT_EQ(Str(before), "         1.50");
  ASSERT_EQ(Transform(Value::Integer(7), Value()), "         7");
  ASSERT_EQ(DToC(date), "10/13/08");

  SetSetting("DECIMALS", Value::Integer(4));
  EXPECT_EQ(DecimalsSetting(), 4);
  EXPECT_EQ(Str(Value::Float(1.5, DecimalsSetting())), "         1.5000");
  EXPECT_EQ(Str(before), "         1.50");

  SetSetting("FIXED", Value::Logical(true));
  EXPECT_EQ(Transform(Value::Integer(7), Value()), "         7.0000");

  SetSetting("DATE FORMAT", Value::String("dd.mm.yyyy"));
  EXPECT_EQ(DToC(date), "13.10.2008");
}

TEST_F(ProgramSettings, ResetProcessStatePutsTheStartValuesBack) {
  SetSetting("DECIMALS", Value::Integer(5));
  SetSetting("DATE FORMAT", Value::String("yyyy-mm-dd"));
  SetSetting("ERRORLOG", Value::MakeArray({Value::String("other.log"), Value::Logical(true)}));
  ResetProcessState();
  EXPECT_EQ(DecimalsSetting(), 2);
  EXPECT_EQ(DateFormatSetting(), "mm/dd/yy");
  EXPECT_EQ(ErrorLogName(), "error.log");
  EXPECT_FALSE(ErrorLogAppend());
}

}  // namespace
}  // namespace clientes

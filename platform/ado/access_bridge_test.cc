// Every table of every real Access file read through the automation bridge, as the program
// reads its customer table: each value compared in kind, content and null with the CSV.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "automation/tole_auto.h"
#include "core/object.h"
#include "core/value_text.h"
#include "platform/com/text_conversion.h"
#include "testing/access/access_expected_for_test.h"
#include "testing/bridge/bridge_for_test.h"
#include "testing/bridge/dispatch_for_test.h"
#include "testing/files/files_for_test.h"

namespace clientes::testing {
namespace {

bool Near(double got, const std::string& want_text) {
  const double want = std::strtod(want_text.c_str(), nullptr);
  return std::fabs(got - want) <= 1e-9 * std::max(1.0, std::fabs(want));
}

// Whether the program value is what the field of the CSV says, for the column's VARIANT
// type: text in code page 850 ("?" for what it cannot hold), numbers, dates, logicals, nil.
bool Matches(const std::string& vt, const CsvField& expected, const Value& got) {
  if (expected.IsNull()) return got.IsNil();
  if (vt == "BSTR") {
    return got.IsString() && got.Str() == com::Utf16ToAnsi(com::Utf8ToUtf16(expected.text));
  }
  if (vt == "UI1" || vt == "I2" || vt == "I4") {
    return got.IsNumber() && got.Num().is_integer && got.Int() == std::stoll(expected.text);
  }
  if (vt == "R4" || vt == "R8" || vt == "CY" || vt == "DECIMAL") {
    return got.IsNumber() && Near(got.Dbl(), expected.text);
  }
  if (vt == "BOOL") return got.IsLogical() && got.Bool() == (expected.text == "1");
  if (vt == "DATE") {
    int y, mo, d, h, mi, s;
    if (!got.IsDate() ||
        std::sscanf(expected.text.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) != 6) {
      return false;
    }
    // The bridge adds one millisecond to the time of day.
    const int64_t millis = ((h * 60 + mi) * 60 + s) * 1000;
    return got.DateVal().day == DayNumber(y, mo, d) && std::abs(got.DateVal().millis - millis) <= 1;
  }
  return false;
}

std::string Shown(const Value& v) { return std::string(1, v.Type()) + ":" + CStr(v); }

class AccessThroughTheBridge : public BridgeTest {};

TEST_F(AccessThroughTheBridge, EveryTableReadsAsExpected) {
  const std::filesystem::path folder = AccessFixtures();
  const std::vector<ExpectedTable> tables = ExpectedTables(folder);
  EXPECT_GT(tables.size(), 20u);
  for (const ExpectedTable& t : tables) {
    SCOPED_TRACE(t.file.filename().string() + " " + t.table);
    Value connection = NewOleAuto({Value::String("adodb.connection")});
    Send(connection, "OPEN", {Value::String(ConnectionStringFor(t.file.string()))});
    Value records = NewOleAuto({Value::String("adodb.recordset")});
    Send(records, "ACTIVECONNECTION", {connection});
    Send(records, "_SOURCE", {Value::String("Select * from [" + t.table + "]")});
    Send(records, "OPEN");
    ASSERT_TRUE(Raised().empty()) << Raised().front().description;
    size_t row = 0;
    for (; !Send(records, "EOF").Bool(); ++row) {
      ASSERT_LT(row, t.rows.size());
      for (size_t k = 0; k < t.columns.size(); ++k) {
        Value field = Send(records, "FIELDS", {Value::Integer(static_cast<int64_t>(k))});
        const Value value = Send(field, "VALUE");
        EXPECT_TRUE(Matches(t.types[k], t.rows[row][k], value))
            << "record " << row + 1 << " field " << t.columns[k] << ": expected " << t.types[k]
            << " " << (t.rows[row][k].IsNull() ? "NULL" : t.rows[row][k].text) << ", got "
            << Shown(value);
      }
      Send(records, "MOVENEXT");
    }
    EXPECT_EQ(row, t.rows.size());
    EXPECT_TRUE(Raised().empty()) << Raised().front().description;
  }
}

}  // namespace
}  // namespace clientes::testing

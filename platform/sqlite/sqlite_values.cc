/*
 * Turns SQLite's loosely typed values into the program's field values, and raw values back into
 * parameters. A column's kind comes from its declared type; each value is then read by the type
 * SQLite stored it with and fitted to that kind. A value that does not fit is kept in a plainer
 * form, not refused, so callers must expect a value of another type than the column's kind. The
 * raw pair at the end passes over kinds, so that what is read can be bound again unchanged.
 */
#include "platform/sqlite/sqlite_values.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

namespace clientes {
namespace {

// Julian day number of 30 December 1899, 00:00, the automation date's day 0.
constexpr double kJulianDayOfDateZero = 2415018.5;

struct KindWords {
  std::string_view word;
  FieldKind kind;
  bool whole;  // the declared type must be exactly the word, not merely contain it
};

// Checked in order: the first match decides, as SQLite's own affinity rules do.
constexpr KindWords kKindWords[] = {
    {"BOOL", FieldKind::kBoolean, false},    {"BIT", FieldKind::kBoolean, true},
    {"YESNO", FieldKind::kBoolean, true},    {"LOGICAL", FieldKind::kBoolean, true},
    {"TINYINT", FieldKind::kByte, false},    {"BYTE", FieldKind::kByte, true},
    {"SMALLINT", FieldKind::kInt16, false},  {"BIGINT", FieldKind::kInt64, false},
    {"BIG INT", FieldKind::kInt64, false},   {"INT8", FieldKind::kInt64, false},
    {"INT", FieldKind::kInt32, false},       {"CURRENCY", FieldKind::kCurrency, false},
    {"MONEY", FieldKind::kCurrency, false},  {"DECIMAL", FieldKind::kDecimal, false},
    {"NUMERIC", FieldKind::kDecimal, false}, {"DATE", FieldKind::kDate, false},
    {"TIMESTAMP", FieldKind::kDate, false},  {"REAL", FieldKind::kDouble, false},
    {"DOUB", FieldKind::kDouble, false},     {"FLOA", FieldKind::kDouble, false},
    {"CHAR", FieldKind::kText, false},       {"CLOB", FieldKind::kMemo, false},
    {"TEXT", FieldKind::kMemo, false},       {"MEMO", FieldKind::kMemo, false},
    {"BLOB", FieldKind::kLongBinary, false}, {"BINARY", FieldKind::kBinary, false},
};

// The declared type upper-cased, with the "(n)" part split off as the length.
struct DeclaredType {
  // Without the blanks at its end, so that "BIT (1)" still equals the whole word "BIT".
  std::string base;
  int64_t length = 0;
};

// "DECIMAL(10,2)" gives the base "DECIMAL" and the length 10, as the digits end at the comma. A
// column without a declared type, such as an expression, gives an empty base and length 0.
DeclaredType SplitDeclaredType(const char* declared) {
  DeclaredType result;
  if (declared == nullptr) return result;
  std::string_view text(declared);
  const size_t paren = text.find('(');
  for (char c : text.substr(0, paren)) {
    result.base += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  while (!result.base.empty() && result.base.back() == ' ') result.base.pop_back();
  if (paren != std::string_view::npos) {
    for (size_t i = paren + 1; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
         ++i) {
      // The cap at each digit keeps the next multiplication by ten far from overflowing, however
      // many digits are declared.
      result.length = std::min<int64_t>(result.length * 10 + (text[i] - '0'), 1'000'000'000);
    }
  }
  return result;
}

// Words are looked for anywhere in the type unless marked whole: "UNSIGNED BIG INT" is kInt64
// because "BIG INT" stands before "INT" in the table, and "POINT" is kInt32 because it contains
// "INT". A new word must therefore stand before any shorter word it contains.
FieldKind KindOfDeclaredType(const std::string& base) {
  if (base.empty()) return FieldKind::kVariant;
  for (const KindWords& entry : kKindWords) {
    if (entry.whole ? base == entry.word : base.find(entry.word) != std::string::npos) {
      return entry.kind;
    }
  }
  return FieldKind::kVariant;
}

FieldValue IntegerValue(int64_t v) {
  if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
    return static_cast<int32_t>(v);
  }
  return v;
}

// The text is asked for before its size, since the call may convert the value and the size must be
// that of the UTF-8 form. The view is SQLite's own memory, good only until the statement steps or
// the column is converted again, so callers copy from it.
std::string_view TextOf(sqlite3_stmt* statement, int i) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
  return text ? std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(statement, i)))
              : std::string_view();
}

// Blanks are dropped wherever they stand and case is ignored. Text that is neither a yes nor a no
// gives no value, which leaves FromText to keep it as text.
std::optional<bool> BooleanOfText(std::string_view text) {
  std::string word;
  for (char c : text) {
    if (c != ' ') word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (word == "t" || word == "true" || word == "y" || word == "yes" || word == "1" ||
      word == "-1") {
    return true;
  }
  if (word == "f" || word == "false" || word == "n" || word == "no" || word == "0") return false;
  return std::nullopt;
}

// A number outside the range of its kind leaves the switch and is returned as a plain integer: 300
// in a kByte column becomes the int32_t 300, not a byte cut to 44.
FieldValue FromInteger(int64_t v, FieldKind kind) {
  switch (kind) {
    case FieldKind::kBoolean:
      return v != 0;
    case FieldKind::kInt64:
      return v;
    case FieldKind::kByte:
      if (v >= 0 && v <= 255) return static_cast<uint8_t>(v);
      break;
    case FieldKind::kInt16:
      if (v >= std::numeric_limits<int16_t>::min() && v <= std::numeric_limits<int16_t>::max()) {
        return static_cast<int16_t>(v);
      }
      break;
    case FieldKind::kCurrency:
      // Currency is held in ten-thousandths, so the range is checked before multiplying, which
      // could overflow: 12 is held as 120000.
      if (v >= std::numeric_limits<int64_t>::min() / 10000 &&
          v <= std::numeric_limits<int64_t>::max() / 10000) {
        return Currency{v * 10000};
      }
      break;
    case FieldKind::kDecimal:
      if (auto decimal = ParseDecimal(std::to_string(v))) return *decimal;
      break;
    case FieldKind::kDate:
      // An integer date is a Julian day number, which begins at noon: 2415019 less 2415018.5 is
      // 0.5, noon of 30 December 1899.
      if (auto date = AutomationDateOfDayCount(static_cast<double>(v) - kJulianDayOfDateZero)) {
        return *date;
      }
      break;
    case FieldKind::kSingle:
    case FieldKind::kDouble:
      return static_cast<double>(v);
    default:
      break;
  }
  return IntegerValue(v);
}

// A double's 15 significant digits written out without an exponent ("1e-07" as
// "0.0000001"), as decimal text is read; "" for an infinity.
std::string PlainDecimalText(double v) {
  if (!std::isfinite(v)) return "";
  char text[40];
  // One digit before the point and 14 after it make the 15. This rounds away the noise of binary
  // fractions: 0.30000000000000004 prints as 3.00000000000000e-01 and ends as "0.3".
  std::snprintf(text, sizeof text, "%.14e", v);
  const std::string_view printed(text);
  const size_t e = printed.find('e');
  const bool negative = printed.front() == '-';
  std::string digits;
  for (char c : printed.substr(negative ? 1 : 0, e - (negative ? 1 : 0))) {
    if (c != '.') digits += c;
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // The exponent tells where the point goes among the digits. 1234.5 has the digits "12345" and
  // exponent 3, so the point follows the fourth digit; 1500 has "15" and exponent 3, so two zeros
  // are added; 1e-07 has "1" and exponent -7, so six zeros go between the point and the digit.
  const int exponent = std::atoi(text + e + 1);
  std::string out = negative ? "-" : "";
  if (exponent < 0) {
    out += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  } else if (static_cast<size_t>(exponent) + 1 >= digits.size()) {
    out += digits + std::string(static_cast<size_t>(exponent) + 1 - digits.size(), '0');
  } else {
    out += digits.substr(0, static_cast<size_t>(exponent) + 1) + "." +
           digits.substr(static_cast<size_t>(exponent) + 1);
  }
  return out;
}

FieldValue FromReal(double v, FieldKind kind) {
  switch (kind) {
    case FieldKind::kBoolean:
      return v != 0.0;
    case FieldKind::kCurrency: {
      const double scaled = std::round(v * 10000.0);
      // The bound lies just under the largest int64_t, so the cast below is always defined.
      // Rounding comes first: 12.34567 becomes 123457 ten-thousandths.
      if (std::isfinite(scaled) && std::fabs(scaled) < 9.2e18) {
        return Currency{static_cast<int64_t>(scaled)};
      }
      break;
    }
    case FieldKind::kDecimal:
      if (auto decimal = ParseDecimal(PlainDecimalText(v))) return *decimal;
      break;
    case FieldKind::kDate:
      // A real date is a Julian day number too, its fraction being the time of day. One that gives
      // no date stays a double.
      if (auto date = AutomationDateOfDayCount(v - kJulianDayOfDateZero)) return *date;
      break;
    default:
      break;
  }
  return v;
}

// Text that cannot be read as its kind is returned as it stands, so a date column holding
// "unknown" shows that word.
FieldValue FromText(std::string_view text, FieldKind kind) {
  switch (kind) {
    case FieldKind::kBoolean:
      if (auto flag = BooleanOfText(text)) return *flag;
      break;
    case FieldKind::kCurrency:
      if (auto money = ParseCurrency(text)) return *money;
      break;
    case FieldKind::kDecimal:
      if (auto decimal = ParseDecimal(text)) return *decimal;
      break;
    case FieldKind::kDate:
      if (auto date = ParseIsoDateTime(text)) return *date;
      break;
    default:
      break;
  }
  return std::string(text);
}

}  // namespace

// Works on a prepared statement before any step, since it asks only for names and declared types.
ColumnInfo DescribeSqliteColumn(sqlite3_stmt* statement, int i) {
  ColumnInfo column;
  const char* name = sqlite3_column_name(statement, i);
  column.name = name ? name : "";
  const DeclaredType declared = SplitDeclaredType(sqlite3_column_decltype(statement, i));
  column.kind = KindOfDeclaredType(declared.base);
  // TEXT(40) is a sized text like VARCHAR(40); TEXT alone is the long kind.
  if (column.kind == FieldKind::kMemo && declared.length > 0) column.kind = FieldKind::kText;
  const bool sized = column.kind == FieldKind::kText || column.kind == FieldKind::kMemo ||
                     column.kind == FieldKind::kBinary;
  // Only text and binary kinds take the declared number as their size; in "DECIMAL(10,2)" the 10
  // is a precision, so the kind's default size is used.
  column.defined_size =
      sized && declared.length > 0 ? declared.length : DefaultDefinedSize(column.kind);
  return column;
}

FieldValue ReadSqliteText(std::string_view text, FieldKind kind) { return FromText(text, kind); }

// The stored type is asked for first, because SQLite leaves it undefined once a value has been
// converted. A blob stays bytes whatever the column's kind.
FieldValue ReadSqliteValue(sqlite3_stmt* statement, int i, FieldKind kind) {
  switch (sqlite3_column_type(statement, i)) {
    case SQLITE_NULL:
      return std::monostate{};
    case SQLITE_INTEGER: {
      const int64_t v = sqlite3_column_int64(statement, i);
      if (kind == FieldKind::kText || kind == FieldKind::kMemo) return std::to_string(v);
      return FromInteger(v, kind);
    }
    case SQLITE_FLOAT: {
      const double v = sqlite3_column_double(statement, i);
      // SQLite writes the number out itself here, so a text column shows a real as SQLite would.
      if (kind == FieldKind::kText || kind == FieldKind::kMemo)
        return std::string(TextOf(statement, i));
      return FromReal(v, kind);
    }
    case SQLITE_TEXT:
      return FromText(TextOf(statement, i), kind);
    default: {
      const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(statement, i));
      const auto size = static_cast<size_t>(sqlite3_column_bytes(statement, i));
      // SQLite gives no pointer for an empty blob. It becomes empty Bytes, which keeps it apart
      // from a null.
      return data ? Bytes(data, data + size) : Bytes();
    }
  }
}

// `bytes` gets the size SQLite holds, even when the value is cut or left out, and 0 for numbers
// and nulls. A reader that adds these up to end a batch thus counts long values in full.
FieldValue HeldSqliteValue(sqlite3_stmt* statement, int i, FieldKind kind, size_t held_length,
                           bool* partial, size_t* bytes) {
  const int type = sqlite3_column_type(statement, i);
  *partial = false;
  *bytes = 0;
  if (type != SQLITE_TEXT && type != SQLITE_BLOB) return ReadSqliteValue(statement, i, kind);
  *bytes = static_cast<size_t>(sqlite3_column_bytes(statement, i));
  // With no held length, a long value is not copied at all. It comes back looking like a null, and
  // only `partial` tells the two apart.
  if (held_length == 0 && *bytes > kLongValueBytes) {
    *partial = true;
    return std::monostate{};
  }
  FieldValue value = ReadSqliteValue(statement, i, kind);
  if (held_length > 0 && *bytes > held_length) {
    // Sizes are compared after conversion, because the stored size alone does not show that
    // something was cut: "12.5000" read as a decimal is longer than a held length of 3, yet has no
    // text to lose.
    const auto size = [](const FieldValue& v) -> size_t {
      if (const auto* text = std::get_if<std::string>(&v)) return text->size();
      if (const auto* data = std::get_if<Bytes>(&v)) return data->size();
      return 0;
    };
    const size_t before = size(value);
    Shorten(value, held_length);
    *partial = size(value) < before;
  }
  return value;
}

// Integers come back as int64_t whatever their size, and text is not read as a date or an amount,
// so that BindRawSqliteValue can give SQLite the same value again.
FieldValue RawSqliteValue(sqlite3_stmt* statement, int i) {
  switch (sqlite3_column_type(statement, i)) {
    case SQLITE_NULL:
      return std::monostate{};
    case SQLITE_INTEGER:
      return static_cast<int64_t>(sqlite3_column_int64(statement, i));
    case SQLITE_FLOAT:
      return sqlite3_column_double(statement, i);
    case SQLITE_TEXT:
      return std::string(TextOf(statement, i));
    default: {
      const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(statement, i));
      const auto size = static_cast<size_t>(sqlite3_column_bytes(statement, i));
      return data ? Bytes(data, data + size) : Bytes();
    }
  }
}

// Takes the types RawSqliteValue returns. Any other, such as the int32_t or Currency that
// ReadSqliteValue may give, is bound as NULL. Text and bytes are copied by SQLite, so `value` may
// go before the statement runs. The answer is SQLite's code, for the caller to check.
int BindRawSqliteValue(sqlite3_stmt* statement, int index, const FieldValue& value) {
  if (const auto* integer = std::get_if<int64_t>(&value)) {
    return sqlite3_bind_int64(statement, index, *integer);
  }
  if (const auto* real = std::get_if<double>(&value)) {
    return sqlite3_bind_double(statement, index, *real);
  }
  if (const auto* text = std::get_if<std::string>(&value)) {
    return sqlite3_bind_text64(statement, index, text->data(), text->size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
  }
  if (const auto* data = std::get_if<Bytes>(&value)) {
    // An empty value is bound as an empty blob: without data, bind_blob binds NULL.
    if (data->empty()) return sqlite3_bind_zeroblob(statement, index, 0);
    return sqlite3_bind_blob64(statement, index, data->data(), data->size(), SQLITE_TRANSIENT);
  }
  return sqlite3_bind_null(statement, index);
}

}  // namespace clientes

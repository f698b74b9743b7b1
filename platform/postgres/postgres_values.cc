#include "platform/postgres/postgres_values.h"

#include <charconv>
#include <limits>
#include <optional>

namespace clientes {
namespace {

// The type numbers PostgreSQL fixes for its built-in types.
enum : TypeOid {
  kBool = 16,
  kBytea = 17,
  kChar = 18,
  kName = 19,
  kInt8 = 20,
  kInt2 = 21,
  kInt4 = 23,
  kText = 25,
  kOid = 26,
  kFloat4 = 700,
  kFloat8 = 701,
  kBpchar = 1042,
  kVarchar = 1043,
  kDate = 1082,
  kTimestamp = 1114,
  kTimestamptz = 1184,
  kNumeric = 1700,
  kUuid = 2950,
};

// The header a varlena type modifier carries before a length.
constexpr int32_t kVarHeader = 4;
// The characters a name (of a table, a column, ...) may have.
constexpr int64_t kNameLength = 63;

template <class Integer>
std::optional<Integer> ParseInteger(std::string_view text) {
  Integer value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A float's text as the server writes it: digits, or NaN, Infinity and -Infinity. Read at
// its own width, so the shortest text that the server wrote for it gives the value back.
template <class Float>
std::optional<Float> ParseFloat(std::string_view text) {
  if (text == "NaN") return std::numeric_limits<Float>::quiet_NaN();
  if (text == "Infinity") return std::numeric_limits<Float>::infinity();
  if (text == "-Infinity") return -std::numeric_limits<Float>::infinity();
  Float value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A date or timestamp as a DateTime when that keeps all of it: an ISO date (and time to
// the second) the automation date holds. timestamptz's offset ("+01", "-03:30") goes: the
// text is already in the session's time zone.
std::optional<DateTime> WholeDateTime(std::string_view text, bool with_zone) {
  if (with_zone) {
    const size_t sign = text.find_last_of("+-");
    // The offset follows the time of day; the dashes of the date come before it.
    if (sign != std::string_view::npos && sign > 10) text = text.substr(0, sign);
  }
  if (text.find('.') != std::string_view::npos) return std::nullopt;
  return ParseIsoDateTime(text);
}

}  // namespace

ColumnInfo DescribePostgresColumn(const std::string& name, const PostgresType& type) {
  ColumnInfo info{.name = name, .kind = FieldKind::kMemo, .defined_size = 0};
  switch (type.oid) {
    case kBool:
      info.kind = FieldKind::kBoolean;
      break;
    case kInt2:
      info.kind = FieldKind::kInt16;
      break;
    case kInt4:
      info.kind = FieldKind::kInt32;
      break;
    case kInt8:
    case kOid:
      info.kind = FieldKind::kInt64;
      break;
    case kFloat4:
      info.kind = FieldKind::kSingle;
      break;
    case kFloat8:
      info.kind = FieldKind::kDouble;
      break;
    case kNumeric:
      info.kind = FieldKind::kDecimal;
      break;
    case kDate:
    case kTimestamp:
    case kTimestamptz:
      info.kind = FieldKind::kDate;
      break;
    case kBpchar:
    case kVarchar:
      info.kind = type.modifier > kVarHeader ? FieldKind::kText : FieldKind::kMemo;
      if (type.modifier > kVarHeader) info.defined_size = type.modifier - kVarHeader;
      break;
    case kChar:
      info.kind = FieldKind::kText;
      info.defined_size = 1;
      break;
    case kName:
      info.kind = FieldKind::kText;
      info.defined_size = kNameLength;
      break;
    case kBytea:
      info.kind = FieldKind::kLongBinary;
      break;
    case kUuid:
      info.kind = FieldKind::kGuid;
      break;
    default:
      break;
  }
  if (info.defined_size == 0) info.defined_size = DefaultDefinedSize(info.kind);
  return info;
}

Cutting CuttingOf(const PostgresType& type) {
  switch (type.oid) {
    case kBool:
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid:
    case kFloat4:
    case kFloat8:
    case kNumeric:
    case kDate:
    case kTimestamp:
    case kTimestamptz:
    case kUuid:
    case kChar:
    case kName:
    // char(n) is read whole: its text without the padding would not be its value.
    case kBpchar:
      return Cutting::kWhole;
    case kBytea:
      return Cutting::kBytes;
    default:
      return Cutting::kText;
  }
}

FieldValue ReadByteaHex(std::string_view text) {
  if (!text.starts_with("\\x") || text.size() % 2 != 0) return std::string(text);
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  Bytes bytes;
  bytes.reserve(text.size() / 2 - 1);
  for (size_t at = 2; at < text.size(); at += 2) {
    const int high = digit(text[at]), low = digit(text[at + 1]);
    if (high < 0 || low < 0) return std::string(text);
    bytes.push_back(static_cast<uint8_t>(high * 16 + low));
  }
  return bytes;
}

FieldValue ReadPostgresValue(std::string_view text, const PostgresType& type) {
  switch (type.oid) {
    case kBool:
      if (text == "t") return true;
      if (text == "f") return false;
      break;
    case kInt2:
      if (auto value = ParseInteger<int16_t>(text)) return *value;
      break;
    case kInt4:
      if (auto value = ParseInteger<int32_t>(text)) return *value;
      break;
    case kInt8:
    case kOid:
      if (auto value = ParseInteger<int64_t>(text)) return *value;
      break;
    case kFloat4:
      if (auto value = ParseFloat<float>(text)) return *value;
      break;
    case kFloat8:
      if (auto value = ParseFloat<double>(text)) return *value;
      break;
    case kDate:
    case kTimestamp:
    case kTimestamptz:
      if (auto value = WholeDateTime(text, type.oid == kTimestamptz)) return *value;
      break;
    case kBytea:
      return ReadByteaHex(text);
    default:
      break;
  }
  return std::string(text);
}

std::string QuotedName(std::string_view name) {
  std::string quoted = "\"";
  for (char c : name) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

std::string HoldsTextPattern(std::string_view text) {
  std::string pattern = "%";
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') pattern += '\\';
    pattern += c;
  }
  return pattern + "%";
}

}  // namespace clientes

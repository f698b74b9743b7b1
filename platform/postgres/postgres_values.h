// How PostgreSQL's columns and values become the data-access layer's kinds and values.
//
// Values arrive as the server's text for them (the session's DateStyle is ISO, floats are
// written shortest-exact, bytea in hex). By the column's type (a domain by its base type):
//   bool                          kBoolean, true or false
//   int2, int4, int8, oid         kInt16, kInt32, kInt64 (oid as kInt64): exact
//   float4, float8                kSingle, kDouble (NaN and the infinities included)
//   numeric                       kDecimal, the value the server's exact text
//   date, timestamp, timestamptz  kDate: a date (and time, timestamptz in the session's time
//                                 zone); the server's text where that would lose something
//                                 (a fraction of a second, a date the automation date cannot
//                                 hold, infinity)
//   char(n), varchar(n), name     kText of n (a name 63) characters; text kMemo
//   bytea                         kLongBinary, the bytes
//   uuid                          kGuid, the server's text
//   anything else                 kMemo, the server's text (time, interval, json, jsonb,
//                                 arrays, enums, money, ranges, ...)
// NULL is the null value. Nothing here fails.
#ifndef CLIENTES_PLATFORM_POSTGRES_POSTGRES_VALUES_H_
#define CLIENTES_PLATFORM_POSTGRES_POSTGRES_VALUES_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/data/field_value.h"

namespace clientes {

using TypeOid = uint32_t;

// What a column's type (already resolved from a domain to its base) is read as.
struct PostgresType {
  TypeOid oid = 0;
  int32_t modifier = -1;  // the type modifier (length, precision), -1 for none
};

// The column's description by its name and type.
ColumnInfo DescribePostgresColumn(const std::string& name, const PostgresType& type);

// How much of a column's values a read may cut on the server.
enum class Cutting : uint8_t {
  kWhole,  // short by their type: read whole
  kText,   // cut by substring() of their text, counted in characters
  kBytes,  // bytea, cut by substring() in bytes
};
Cutting CuttingOf(const PostgresType& type);

// The value of the server's text for a field of `type`.
FieldValue ReadPostgresValue(std::string_view text, const PostgresType& type);

// The bytes of bytea's hex output ("\x0a1b"); the text itself when it is not that form.
FieldValue ReadByteaHex(std::string_view text);

// A name as SQL quotes it: "name", inner quotes doubled.
std::string QuotedName(std::string_view name);

// The ILIKE pattern of a field that holds `text` anywhere: its "%", "_" and "\" taken as
// they stand.
std::string HoldsTextPattern(std::string_view text);

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_POSTGRES_POSTGRES_VALUES_H_

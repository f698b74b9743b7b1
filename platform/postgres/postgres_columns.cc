/*
 * Turns a statement's description into column types with domains resolved, builds the select list
 * that cuts long values on the server, and reads the result rows back into values. DescribeColumns
 * and ColumnNamesIn supply what a PostgresColumns is constructed from. SelectList and ReadValues
 * must agree on layout and held length: a cut column takes two result columns, the value and its
 * full size in bytes, and any other takes one. FieldSql and FieldOf pair up in the same way for a
 * single field.
 */
#include "platform/postgres/postgres_columns.h"

#include <charconv>
#include <map>
#include <set>
#include <utility>

#include "platform/postgres/libpq.h"

namespace clientes {
namespace {

// Types below this number are the server's own, none of them a domain the tests of a user's
// schema need to look through (the system's own domains sit in information_schema).
constexpr TypeOid kFirstUserType = 10000;
// Domains over domains are looked through this many levels deep.
constexpr int kDomainLevels = 8;

size_t CutLength(size_t held_length) { return held_length > 0 ? held_length : kLongValueLength; }

// Text that does not start with a number gives 0.
int64_t IntegerOf(std::string_view text) {
  int64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// Counts bytes, not characters, to be comparable with octet_length(). Values other than text and
// bytes count as 0.
size_t HeldSize(const FieldValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return text->size();
  if (const auto* bytes = std::get_if<Bytes>(&value)) return bytes->size();
  return 0;
}

}  // namespace

PostgresColumns::PostgresColumns(std::vector<ColumnInfo> infos, std::vector<PostgresType> types,
                                 std::vector<std::string> names)
    : infos_(std::move(infos)), types_(std::move(types)), names_(std::move(names)) {}

std::string PostgresColumns::SelectList(size_t held_length) const {
  if (!named()) return "*";
  const std::string length = std::to_string(CutLength(held_length));
  std::string list;
  for (size_t i = 0; i < infos_.size(); ++i) {
    if (i > 0) list += ", ";
    const std::string& n = names_[i];
    switch (cutting(i)) {
      case Cutting::kWhole:
        list += n;
        break;
      case Cutting::kText:
        // substring() counts characters here but octet_length() counts bytes, so the second column
        // is compared with the bytes received, not with the length asked for.
        list += "substring((" + n + ")::text from 1 for " + length + "), octet_length((" + n +
                ")::text)";
        break;
      case Cutting::kBytes:
        list += "substring(" + n + " from 1 for " + length + "), octet_length(" + n + ")";
        break;
    }
  }
  return list;
}

// Appends to the row's values. `first` lets the caller select columns of its own ahead of these.
void PostgresColumns::ReadValues(const PgResult& result, int row, int first, size_t held_length,
                                 Row* into) const {
  into->values.reserve(infos_.size());
  int at = first;
  for (size_t i = 0; i < infos_.size(); ++i) {
    const bool cut = named() && cutting(i) != Cutting::kWhole;
    if (result.null(row, at)) {
      into->values.emplace_back(std::monostate{});
    } else {
      FieldValue value = ReadPostgresValue(result.text(row, at), types_[i]);
      // With a held length of 10, a 12-letter ASCII text arrives as 10 bytes beside a size of 12
      // and is marked partial. The mark also tells a dropped value from a real null, as both are
      // held empty.
      if (cut && IntegerOf(result.text(row, at + 1)) > static_cast<int64_t>(HeldSize(value))) {
        // Only the start of it came; with the whole wanted, none of it is held.
        if (held_length == 0) value = std::monostate{};
        into->partial.resize(infos_.size(), false);
        into->partial[i] = true;
      }
      into->values.push_back(std::move(value));
    }
    // The size column is skipped for a null value too; otherwise every later column would be read
    // one place off.
    at += cut ? 2 : 1;
  }
}

// For results with one column per value and no sizes beside them: values arrive whole and are
// shortened here, ending with the same partial marks as in ReadValues.
void PostgresColumns::ReadWholeValues(const PgResult& result, int row, size_t held_length,
                                      Row* into) const {
  into->values.reserve(infos_.size());
  for (size_t i = 0; i < infos_.size(); ++i) {
    const int at = static_cast<int>(i);
    if (result.null(row, at)) {
      into->values.emplace_back(std::monostate{});
      continue;
    }
    FieldValue value = ReadPostgresValue(result.text(row, at), types_[i]);
    if (named() && cutting(i) != Cutting::kWhole) {
      const size_t whole = HeldSize(value);
      Shorten(value, CutLength(held_length));
      if (HeldSize(value) < whole) {
        if (held_length == 0) value = std::monostate{};
        into->partial.resize(infos_.size(), false);
        into->partial[i] = true;
      }
    }
    into->values.push_back(std::move(value));
  }
}

std::string PostgresColumns::FieldSql(size_t column, size_t longest) const {
  const std::string& n = names_[column];
  if (longest == 0 || cutting(column) == Cutting::kWhole) return n;
  const std::string length = std::to_string(longest);
  if (cutting(column) == Cutting::kBytes) return "substring(" + n + " from 1 for " + length + ")";
  return "substring((" + n + ")::text from 1 for " + length + ")";
}

FieldValue PostgresColumns::FieldOf(const PgResult& result, int row, size_t column) const {
  if (result.null(row, 0)) return std::monostate{};
  return ReadPostgresValue(result.text(row, 0), types_[column]);
}

// Works in order: describe the statement, fetch the domains' bases level by level, replace each
// domain by its base, and only then build the infos, so that they see the final types.
DescribedColumns DescribeColumns(PostgresSession& session, const std::string& sql,
                                 std::string_view doing) {
  const PgResult description = session.Describe(sql, doing);
  DescribedColumns described;
  std::set<TypeOid> unknown;  // types that may be domains
  for (int i = 0; i < description.columns(); ++i) {
    described.names.emplace_back(Libpq().PQfname(description.get(), i));
    described.types.push_back(
        {Libpq().PQftype(description.get(), i), Libpq().PQfmod(description.get(), i)});
    if (described.types.back().oid >= kFirstUserType) unknown.insert(described.types.back().oid);
  }
  // A domain is read as the type it is made of (which may be a domain again).
  std::map<TypeOid, PostgresType> base_of;
  for (int level = 0; level < kDomainLevels && !unknown.empty(); ++level) {
    std::string oids;
    for (TypeOid oid : unknown) oids += (oids.empty() ? "" : ",") + std::to_string(oid);
    // Ids that are not domains, such as a user's enum, return no row and keep their own type.
    const PgResult bases = session.Run(
        "SELECT oid, typbasetype, typtypmod FROM pg_type WHERE typtype = 'd' AND oid = ANY($1)",
        {"{" + oids + "}"}, doing);
    // Refilled below with the bases that may be domains themselves; the next round asks for those.
    unknown.clear();
    for (int r = 0; r < bases.rows(); ++r) {
      const PostgresType base{static_cast<TypeOid>(IntegerOf(bases.text(r, 1))),
                              static_cast<int32_t>(IntegerOf(bases.text(r, 2)))};
      base_of[static_cast<TypeOid>(IntegerOf(bases.text(r, 0)))] = base;
      if (base.oid >= kFirstUserType && !base_of.contains(base.oid)) unknown.insert(base.oid);
    }
  }
  for (PostgresType& type : described.types) {
    for (int level = 0; level < kDomainLevels; ++level) {
      const auto base = base_of.find(type.oid);
      if (base == base_of.end()) break;
      // The outermost modifier that is set wins: a type with modifier -1 over base 1043 with
      // modifier 24 becomes 1043 with 24, while one that already has a modifier keeps it.
      type = {base->second.oid, type.modifier >= 0 ? type.modifier : base->second.modifier};
    }
  }
  for (size_t i = 0; i < described.names.size(); ++i) {
    described.infos.push_back(DescribePostgresColumn(described.names[i], described.types[i]));
  }
  return described;
}

// Names are compared exactly as the server gave them. For a, b, a the third column returns an
// empty list, which makes SelectList fall back to "*". The qualifier goes in as given, so it must
// already be valid SQL.
std::vector<std::string> ColumnNamesIn(const DescribedColumns& described,
                                       const std::string& qualifier) {
  std::vector<std::string> names;
  for (size_t i = 0; i < described.names.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      if (described.names[i] == described.names[j]) return {};
    }
    names.push_back(qualifier + "." + QuotedName(described.names[i]));
  }
  return names;
}

}  // namespace clientes

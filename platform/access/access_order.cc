/*
 * Puts two field values in order and tests a record's values against a filter's conditions. A
 * comparison settles nulls and values of different kinds first, then hands two of one kind to the
 * overload that knows it. The filter uses the same comparison for equality and prepared text
 * searches for the rest, and keeps a record only when every condition holds.
 */
#include "platform/access/access_order.h"

#include <compare>
#include <utility>

namespace clientes {
namespace {

template <class T>
int Ordered(const T& a, const T& b) {
  if (a < b) return -1;
  if (b < a) return 1;
  return 0;
}

// A decimal's value, near enough to order decimals that differ.
long double DecimalValue(const Decimal& d) {
  // The two halves make one 128-bit number, high times 2 to the 64th plus low, then divided by ten
  // once per place: low 12345 with scale 2 gives 123.45.
  long double value =
      static_cast<long double>(d.high) * 18446744073709551616.0L + static_cast<long double>(d.low);
  for (int i = 0; i < d.scale; ++i) value /= 10;
  return d.negative ? -value : value;
}

struct SameKind {
  int operator()(std::monostate, std::monostate) const { return 0; }
  int operator()(const Currency& a, const Currency& b) const {
    return Ordered(a.ten_thousandths, b.ten_thousandths);
  }
  int operator()(const Decimal& a, const Decimal& b) const {
    return Ordered(DecimalValue(a), DecimalValue(b));
  }
  int operator()(const DateTime& a, const DateTime& b) const { return Ordered(a.days, b.days); }
  int operator()(const std::string& a, const std::string& b) const {
    const int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  int operator()(const Bytes& a, const Bytes& b) const { return Ordered(a, b); }
  template <class T>
  requires std::is_arithmetic_v<T>
  int operator()(T a, T b) const { return Ordered(a, b); }
  template <class A, class B>
  int operator()(const A&, const B&) const {
    // std::visit must be able to call every pair of kinds, so this overload is needed to compile.
    return 0;
  }  // not met: the kinds are the same
};

}  // namespace

int CompareFieldValues(const FieldValue& a, const FieldValue& b) {
  if (a.index() != b.index()) {
    if (std::holds_alternative<std::monostate>(a)) return -1;
    if (std::holds_alternative<std::monostate>(b)) return 1;
    return a.index() < b.index() ? -1 : 1;
  }
  return std::visit(SameKind{}, a, b);
}

RecordFilter::RecordFilter(std::vector<RowCondition> conditions, std::vector<FieldKind> kinds)
    : conditions_(std::move(conditions)), kinds_(std::move(kinds)) {
  // One search per condition, kEquals ones included, so both lists share an index.
  for (const RowCondition& condition : conditions_) searches_.emplace_back(condition.text);
}

bool RecordFilter::Keeps(const std::vector<FieldValue>& values) const {
  for (size_t i = 0; i < conditions_.size(); ++i) {
    const RowCondition& condition = conditions_[i];
    if (condition.column >= values.size() || condition.column >= kinds_.size()) return false;
    const FieldValue& value = values[condition.column];
    if (condition.kind == RowCondition::Kind::kEquals) {
      // Two nulls count as equal here.
      if (CompareFieldValues(value, condition.value) != 0) return false;
      continue;
    }
    const std::optional<std::string> text = OwnText(value, kinds_[condition.column]);
    if (!text || !searches_[i].FoundIn(*text)) return false;
  }
  return true;
}

}  // namespace clientes

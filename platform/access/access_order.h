// How the Access reader orders and filters records (access_server.h): values compared as the
// engine interface orders them (database.h: SortKey), and the conditions of a filter.
//
// For the reader process only. Plain functions and values; nothing here fails.
#ifndef CLIENTES_PLATFORM_ACCESS_ACCESS_ORDER_H_
#define CLIENTES_PLATFORM_ACCESS_ACCESS_ORDER_H_

#include <vector>

#include "platform/data/database.h"
#include "platform/data/find_text.h"

namespace clientes {

// Below 0, 0 or above 0 as `a` comes before, with or after `b` going up: a null first,
// numbers by value, texts by their characters' code points (their UTF-8 bytes), binary data
// by its bytes, false before true, dates by their time; values of different kinds (which a
// column of one declared type does not hold) by kind.
int CompareFieldValues(const FieldValue& a, const FieldValue& b);

// The conditions of a filter (kHolds and kEquals), each ready to be tested on a record's
// values, whose columns are of `kinds`.
class RecordFilter {
 public:
  RecordFilter() = default;
  RecordFilter(std::vector<RowCondition> conditions, std::vector<FieldKind> kinds);
  bool Keeps(const std::vector<FieldValue>& values) const;
  bool Empty() const { return conditions_.empty(); }

 private:
  std::vector<RowCondition> conditions_;
  std::vector<FieldKind> kinds_;      // by column
  std::vector<TextSearch> searches_;  // by condition (a kHolds one's text)
};

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_ACCESS_ACCESS_ORDER_H_

/*
 * Walks a table's usage map one page at a time and keeps what it met, so later calls answer from
 * the ascending list. Each lookup extends the list only as far as its answer needs, then searches
 * it by halves.
 */
#include "platform/access/access_pages.h"

#include <algorithm>

namespace clientes {

bool TablePages::Extend() {
  if (complete_) return false;
  if (table_->usage_map == nullptr || table_->map_sz < 1) throw DamagedTable{};
  const uint32_t from = pages_.empty() ? 0 : pages_.back();
  const gint32 next =
      mdb_map_find_next(mdb_, table_->usage_map, static_cast<unsigned>(table_->map_sz), from);
  // A map of a kind libmdb does not know, or one that leads back: it cannot be followed.
  if (next < 0 || (next > 0 && static_cast<uint32_t>(next) <= from)) throw DamagedTable{};
  if (next == 0) {
    complete_ = true;
    return false;
  }
  pages_.push_back(static_cast<uint32_t>(next));
  return true;
}

std::optional<uint32_t> TablePages::After(uint32_t page) {
  // With pages 5, 9 and 12, After(9) must read on to 12 to know what follows.
  while ((pages_.empty() || pages_.back() <= page) && Extend()) {
  }
  const auto next = std::upper_bound(pages_.begin(), pages_.end(), page);
  if (next == pages_.end()) return std::nullopt;
  return *next;
}

std::optional<uint32_t> TablePages::Before(uint32_t page) {
  // Before(9) can stop at 9, since the page ahead of it is already listed.
  while ((pages_.empty() || pages_.back() < page) && Extend()) {
  }
  const auto at = std::lower_bound(pages_.begin(), pages_.end(), page);
  if (at == pages_.begin()) return std::nullopt;
  return *(at - 1);
}

std::optional<uint32_t> TablePages::Last() {
  All();
  if (pages_.empty()) return std::nullopt;
  return pages_.back();
}

const std::vector<uint32_t>& TablePages::All() {
  while (Extend()) {
  }
  return pages_;
}

}  // namespace clientes

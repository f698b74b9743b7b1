/*
 * Limits column widths, in cells, by minimum and maximum alone; a result of WantedWidth is what
 * PlainWidth takes as its widest.
 */
#include "tabla/column_widths.h"

#include <algorithm>

#include "tabla/field_display.h"

namespace clientes::tabla {

int WantedWidth(const Value& value, int type, int allowed) {
  const int most = ShowsNumber(value, type) ? std::max(allowed, kMaxNumberWidth) : allowed;
  return std::min(NeededWidth(value, type), most);
}

int PlainWidth(int heading, int widest) {
  return std::max({std::min(heading, kMaxTextWidth), widest, 1});
}

int FullWidth(int heading, int widest, int type_width, int room) {
  // At least 1 even with no room, as std::clamp needs its upper bound not below the lower.
  const int most = std::max(std::min(std::max(type_width, heading), room), 1);
  return std::clamp(std::max({heading, widest, 1}), 1, most);
}

}  // namespace clientes::tabla

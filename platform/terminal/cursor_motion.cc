/*
 * Plans a move by pricing it in bytes. Cheapest starts from the full cursor address, finds the
 * cheapest way along each axis, and drops the address only when the two together are shorter. Cost
 * reports that price, while Append makes the same plan again and writes it out. Both take their
 * sequences from caches filled on demand, where an empty string means the terminal has no such
 * move.
 */
#include "platform/terminal/cursor_motion.h"

#include <cstdlib>
#include <limits>

namespace clientes {

namespace {

// Marks an axis that cannot be crossed. It must never be added to: the sum would wrap round to a
// small cost and win.
constexpr size_t kImpossible = std::numeric_limits<size_t>::max();
const std::string kNoSequence;

// A cached sequence, made by 'make' the first time it is asked for.
template <typename Make>
const std::string& Cached(std::vector<std::string>& cache, int n, Make make) {
  // The reference returned points into the cache, and a later call with a larger 'n' may move the
  // strings, so use it before asking for another of the same kind.
  if (n < 0) return kNoSequence;
  const auto index = static_cast<size_t>(n);
  if (index >= cache.size()) cache.resize(index + 1);
  if (cache[index].empty()) cache[index] = make();
  return cache[index];
}

}  // namespace

const std::string& CursorMotion::Step(Kind kind) const {
  switch (kind) {
    case kRight:
      return caps_.right_one;
    case kLeft:
      return caps_.left_one;
    case kDown:
      return caps_.down_one;
    case kUp:
      return caps_.up_one;
    default:
      return kNoSequence;
  }
}

// 'n' is a distance for the four directions, but a row or column counted from 0 for kToRow and
// kToColumn.
const std::string& CursorMotion::Filled(Kind kind, int n) {
  return Cached(filled_[kind], n, [&] {
    switch (kind) {
      case kRight:
        return caps_.Right(n);
      case kLeft:
        return caps_.Left(n);
      case kDown:
        return caps_.Down(n);
      case kUp:
        return caps_.Up(n);
      case kToColumn:
        return caps_.Column(n);
      default:
        return caps_.Row(n);
    }
  });
}

const std::string& CursorMotion::Address(int row, int col) {
  if (row < 0) return kNoSequence;
  if (static_cast<size_t>(row) >= address_.size()) address_.resize(static_cast<size_t>(row) + 1);
  return Cached(address_[static_cast<size_t>(row)], col, [&] { return caps_.Cup(row, col); });
}

void CursorMotion::Consider(size_t cost, Way way, size_t& best_cost, Way& best_way) const {
  // On a tie the way considered first stays, so the order of the calls decides between equal
  // costs.
  if (cost < best_cost) {
    best_cost = cost;
    best_way = way;
  }
}

// 'count' must be at least 1: with 0 the single steps would cost nothing and win.
bool CursorMotion::Relative(Kind kind, int count, size_t& cost, Way& way) {
  cost = kImpossible;
  if (const std::string& step = Step(kind); !step.empty()) {
    Consider(step.size() * static_cast<size_t>(count), Way::kSteps, cost, way);
  }
  if (const std::string& counted = Filled(kind, count); !counted.empty()) {
    Consider(counted.size(), Way::kCount, cost, way);
  }
  return cost != kImpossible;
}

CursorMotion::Plan CursorMotion::Cheapest(int from_row, int from_col, int row, int col) {
  Plan plan;
  // A new plan has 'address' set, so each early return below means cursor addressing.
  plan.cost = Address(row, col).size();
  if (from_row < 0) return plan;

  size_t vertical = 0;
  if (from_row != row) {
    vertical = kImpossible;
    size_t cost = 0;
    Way way = Way::kNone;
    if (Relative(row > from_row ? kDown : kUp, std::abs(row - from_row), cost, way)) {
      Consider(cost, way, vertical, plan.vertical);
    }
    if (const std::string& to_row = Filled(kToRow, row); !to_row.empty()) {
      Consider(to_row.size(), Way::kAbsolute, vertical, plan.vertical);
    }
    if (vertical == kImpossible) return plan;
  }

  size_t horizontal = 0;
  if (from_col != col || from_col < 0) {
    horizontal = kImpossible;
    size_t cost = 0;
    Way way = Way::kNone;
    if (from_col >= 0 &&
        Relative(col > from_col ? kRight : kLeft, std::abs(col - from_col), cost, way)) {
      Consider(cost, way, horizontal, plan.horizontal);
    }
    if (const std::string& to_column = Filled(kToColumn, col); !to_column.empty()) {
      Consider(to_column.size(), Way::kAbsolute, horizontal, plan.horizontal);
    }
    // A carriage return needs no known column. On a vt100, column 5 costs 1 byte for it and 4 for
    // "\x1b[5C", against 6 for the address "\x1b[4;6H".
    if (!caps_.to_line_start.empty()) {
      if (col == 0) {
        Consider(caps_.to_line_start.size(), Way::kReturn, horizontal, plan.horizontal);
      } else if (Relative(kRight, col, cost, way)) {
        Consider(caps_.to_line_start.size() + cost, Way::kReturn, horizontal, plan.horizontal);
      }
    }
    if (horizontal == kImpossible) return plan;
  }

  // From 3,10 to 20,70 on xterm each axis takes 5 bytes, and the address "\x1b[21;71H" takes 8, so
  // it stays. A tie also keeps the address.
  if (vertical + horizontal < plan.cost) {
    plan.cost = vertical + horizontal;
    plan.address = false;
  }
  return plan;
}

size_t CursorMotion::Cost(int from_row, int from_col, int row, int col) {
  if (from_row == row && from_col == col && row >= 0 && col >= 0) return 0;
  return Cheapest(from_row, from_col, row, col).cost;
}

// 'way' must be the one Relative chose for this same kind and count; anything but kSteps is
// written as the counted move.
void CursorMotion::AppendRelative(Kind kind, int count, Way way, std::string& out) {
  if (way == Way::kSteps) {
    for (int i = 0; i < count; ++i) out += Step(kind);
  } else {
    out += Filled(kind, count);
  }
}

void CursorMotion::Append(int from_row, int from_col, int row, int col, std::string& out) {
  if (from_row == row && from_col == col && row >= 0 && col >= 0) return;
  const Plan plan = Cheapest(from_row, from_col, row, col);
  if (plan.address) {
    out += Address(row, col);
    return;
  }
  if (plan.vertical == Way::kAbsolute) {
    out += Filled(kToRow, row);
  } else if (plan.vertical != Way::kNone) {
    AppendRelative(row > from_row ? kDown : kUp, std::abs(row - from_row), plan.vertical, out);
  }
  switch (plan.horizontal) {
    case Way::kNone:
      break;
    case Way::kAbsolute:
      out += Filled(kToColumn, col);
      break;
    case Way::kReturn:
      out += caps_.to_line_start;
      if (col > 0) {
        // The plan records only kReturn, not how to go right from column 0, so that choice is made
        // again; the same input gives the same answer Cheapest priced.
        size_t cost = 0;
        Way way = Way::kNone;
        Relative(kRight, col, cost, way);
        AppendRelative(kRight, col, way, out);
      }
      break;
    default:
      AppendRelative(col > from_col ? kRight : kLeft, std::abs(col - from_col), plan.horizontal,
                     out);
  }
}

}  // namespace clientes

// The fewest bytes that move a terminal's cursor to a cell. Besides absolute addressing
// (cup) it weighs what the terminal offers for shorter trips: carriage return, single steps
// (cuf1, cub1, cud1, cuu1, the last two often a line feed and a reverse index), moves by a
// count (cuf, cub, cud, cuu) and moves along one axis (hpa, vpa), and picks the cheapest.
//
// Rows and columns count from 0. A coordinate of -1 is not known (after a scroll, or after
// text reached the last column): only moves that do not start from it are used. Targets must
// lie inside the terminal and inside its scroll region, so a line feed never scrolls; the
// output must reach the terminal raw (no newline translation), as the session sets it.
#ifndef CLIENTES_PLATFORM_TERMINAL_CURSOR_MOTION_H_
#define CLIENTES_PLATFORM_TERMINAL_CURSOR_MOTION_H_

#include <array>
#include <string>
#include <vector>

#include "platform/terminal/terminal_caps.h"

namespace clientes {

class CursorMotion {
 public:
  // 'caps' must outlive this object; it needs HasCup().
  explicit CursorMotion(const TerminalCaps& caps) : caps_(caps) {}

  // Bytes of the cheapest move from (from_row, from_col) to (row, col); 0 when already there.
  size_t Cost(int from_row, int from_col, int row, int col);
  // Appends that move to 'out'.
  void Append(int from_row, int from_col, int row, int col, std::string& out);

 private:
  enum Kind { kRight, kLeft, kDown, kUp, kToColumn, kToRow, kKinds };
  enum class Way { kNone, kSteps, kCount, kAbsolute, kReturn };  // how one axis is crossed
  struct Plan {
    size_t cost = 0;
    bool address = true;  // cup; otherwise the vertical then the horizontal part
    Way vertical = Way::kNone, horizontal = Way::kNone;
  };
  Plan Cheapest(int from_row, int from_col, int row, int col);
  // The cheaper of 'count' single steps and one counted move; false when neither exists.
  bool Relative(Kind kind, int count, size_t& cost, Way& way);
  void Consider(size_t cost, Way way, size_t& best_cost, Way& best_way) const;
  void AppendRelative(Kind kind, int count, Way way, std::string& out);
  const std::string& Filled(Kind kind, int n);
  const std::string& Address(int row, int col);
  const std::string& Step(Kind kind) const;

  const TerminalCaps& caps_;
  // Filled sequences by kind and parameter, made on first use.
  std::array<std::vector<std::string>, kKinds> filled_;
  std::vector<std::vector<std::string>> address_;
};

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_TERMINAL_CURSOR_MOTION_H_

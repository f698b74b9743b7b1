// The cell painting rule: how one value is written into a browse cell at the console
// cursor, by the kind the column recorded when it was configured.
//
// W is the column width and L its data width (L <= W, fixed at configuration). The value
// part of a cell is painted in the cell colour; the rest of the column in the standard
// colour (the column's normal pair):
//   "C", "M"  text cut or filled to L, then W - L blanks (with an explicit width: to W);
//   "N"       W - L blanks, then the text right-aligned in L (explicit width: in W);
//   "D"       text cut or filled to L, then W - L blanks;
//   "L"       "T" or "F" centred (the odd blank goes left);
//   other     W blanks in the cell colour.
// Texts and dates are cut, but a number is never cut: one wider than L is shown whole,
// right-aligned over as much of W as it needs, when its sign, digits and decimals fit W
// (only its leading blanks are dropped), and as W asterisks when they do not.
// Nil paints as an empty text would, without raising: blank, and in an "L" column one blank
// where the "T" or "F" would be. A column recorded as "U" (nil at configuration) paints a
// later value by that value's own kind with W as data width (1 for a logical).
//
// Raises (through the current handler) what the value text raises: Transform for a value
// without display text in a "C", "M", "N" or "D" column, and BASE 1066 "conditional" for a
// value other than a logical or nil in an "L" column, which then paints "F".
#ifndef CLIENTES_BROWSE_CELL_PAINT_H_
#define CLIENTES_BROWSE_CELL_PAINT_H_

#include <optional>
#include <string_view>

#include "core/value.h"

namespace clientes {

struct CellFormat {
  char kind = 0;         // the recorded kind letter
  const Value* picture;  // a string: "" or a picture such as "@D"
  int width = 0;         // W
  int data_width = 0;    // L
  bool explicit_width = false;
};

// Paints v from the cursor. Returns the screen column where the value text begins for a
// number without an explicit width and for a logical; nothing otherwise.
std::optional<int> PaintCell(const Value& v, const CellFormat& format, std::string_view cell_colour,
                             std::string_view std_colour);

// A run of n blanks (none for n <= 0), valid until the next call with a larger n.
std::string_view Blanks(int n);

}  // namespace clientes

#endif  // CLIENTES_BROWSE_CELL_PAINT_H_

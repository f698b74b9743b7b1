// How wide tabla makes a field's column: from the field's type and declared size, and from
// the values of the records on screen. A column is at first as wide as its heading and its
// widest value among the first records shown, never wider than its type allows without
// asking (ColumnWidth: at most kMaxTextWidth); `_` widens it to its full width, as wide as
// the widest value on screen then, up to what its type allows and the screen's width.
// Pure arithmetic on lengths in cells.
#ifndef CLIENTES_TABLA_COLUMN_WIDTHS_H_
#define CLIENTES_TABLA_COLUMN_WIDTHS_H_

#include "core/value.h"

namespace clientes::tabla {

// The cells a field's value takes when shown whole as its cell shows it (field_display.h):
// a text's characters, a number's digits with the decimals it needs, a date's text, one for
// a logical, two a byte of binary data, none for a null. `type` is the field's ADO type.
int ShownLength(const Value& value, int type);

// A column's width at first: as wide as its heading (`heading` cells) and its widest value
// seen, at least 1, and at most `allowed` (ColumnWidth of its field).
int FirstWidth(int heading, int widest, int allowed);

// A column's full width: as wide as its heading and its widest value on screen, at least 1,
// at most `type_width` (TypeWidth of its field; the heading may take more) and `room`.
int FullWidth(int heading, int widest, int type_width, int room);

}  // namespace clientes::tabla

#endif  // CLIENTES_TABLA_COLUMN_WIDTHS_H_

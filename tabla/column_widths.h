// How wide tabla makes a field's column, in screen cells, by one rule: a column is as wide
// as its heading and the widest value it has shown, each as its cell shows it whole
// (NeededWidth, field_display.h), but no wider than its field allows without asking
// (ColumnWidth: its type's width and declared size, at most kMaxTextWidth). A number is the
// one value a column widens past that for, up to kMaxNumberWidth: cut, it could only show
// as asterisks, where a text shows its start and "…". `_` widens a column to its full
// width, as wide as the widest value on screen then, up to what its type can hold
// (TypeWidth) and the screen's width. Pure arithmetic on widths.
#ifndef CLIENTES_TABLA_COLUMN_WIDTHS_H_
#define CLIENTES_TABLA_COLUMN_WIDTHS_H_

#include "core/value.h"

namespace clientes::tabla {

// The width a column of a field of `type` takes without asking to show `value`: its
// NeededWidth, at most `allowed` (ColumnWidth of the field), or at most kMaxNumberWidth for
// a number.
int WantedWidth(const Value& value, int type, int allowed);

// A column's width without asking: as wide as its heading (`heading` cells, up to
// kMaxTextWidth) and the widest WantedWidth of its values shown, at least 1.
int PlainWidth(int heading, int widest);

// A column's full width: as wide as its heading and its widest value on screen (NeededWidth),
// at least 1, at most `type_width` (TypeWidth of its field; the heading may take more) and
// `room`.
int FullWidth(int heading, int widest, int type_width, int room);

}  // namespace clientes::tabla

#endif  // CLIENTES_TABLA_COLUMN_WIDTHS_H_

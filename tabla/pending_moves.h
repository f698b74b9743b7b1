// Movement keys that wait together are worth their sum: a screen up or down (PgUp, PgDn in
// key_table.h) read while other keys of a record up or down or a screen up or down are
// waiting behind it becomes one move with them, the records they pass over added up and read
// once, ending on the screen row the browse would have reached by each key in turn. (A record
// up or down alone moves within the records held, so those go in turn.)
//
// Each key moves as the browse moves for it (away from the ends of the table): a record down
// one record, a row lower or, on the last row, the rows scrolling; a record up the same
// upwards; a screen down a screen of records further, the row kept; a screen up a screen
// before, the row kept.
#ifndef CLIENTES_TABLA_PENDING_MOVES_H_
#define CLIENTES_TABLA_PENDING_MOVES_H_

#include <cstdint>

#include "tabla/key_table.h"

namespace clientes::tabla {

struct PendingMove {
  int64_t records = 0;  // negative: towards the first
  int row = 1;          // the screen row of the record it ends on, 1 to rows
  int keys = 0;         // the keys added up
};

// Whether `command` begins a sum (a screen up or down), and whether it is one of the
// movements that add up.
bool StartsASum(Command command);
bool AddsUp(Command command);

// `move` followed by `command`, on a browse of `rows` data rows. REQUIRES AddsUp(command).
PendingMove AddUp(PendingMove move, Command command, int rows);

}  // namespace clientes::tabla

#endif  // CLIENTES_TABLA_PENDING_MOVES_H_

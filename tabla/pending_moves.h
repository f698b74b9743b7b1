// Movement keys that wait together are worth their sum: a PgUp or PgDn read while others of
// Up, Down, PgUp and PgDn are waiting behind it becomes one move with them, the records they
// pass over added up and read once, ending on the screen row the browse would have reached
// by each key in turn. (Up and Down alone move within the records held, so they go in turn.)
//
// Each key moves as the browse moves for it (away from the ends of the table): Down one
// record, a row lower or, on the last row, the rows scrolling; Up the same upwards; PgDn a
// screen of records further, the row kept; PgUp a screen before, the row kept.
#ifndef CLIENTES_TABLA_PENDING_MOVES_H_
#define CLIENTES_TABLA_PENDING_MOVES_H_

#include <cstdint>

namespace clientes::tabla {

struct PendingMove {
  int64_t records = 0;  // negative: towards the first
  int row = 1;          // the screen row of the record it ends on, 1 to rows
  int keys = 0;         // the keys added up
};

// Whether `key` begins a sum (PgUp, PgDn), and whether it is one of the movements that add
// up.
bool StartsASum(int key);
bool AddsUp(int key);

// `move` followed by `key`, on a browse of `rows` data rows. REQUIRES AddsUp(key).
PendingMove AddUp(PendingMove move, int key, int rows);

}  // namespace clientes::tabla

#endif  // CLIENTES_TABLA_PENDING_MOVES_H_

/*
 * Folds movement keys one at a time into a running total of records and the screen row reached,
 * touching neither table nor screen.
 */
#include "tabla/pending_moves.h"

namespace clientes::tabla {

bool StartsASum(Command command) {
  return command == Command::kPageUp || command == Command::kPageDown;
}

bool AddsUp(Command command) {
  return command == Command::kUp || command == Command::kDown || StartsASum(command);
}

PendingMove AddUp(PendingMove move, Command command, int rows) {
  ++move.keys;
  switch (command) {
    case Command::kDown:
      ++move.records;
      // The record counts even on the last row, where the rows scroll and the row number stays.
      if (move.row < rows) ++move.row;
      break;
    case Command::kUp:
      --move.records;
      if (move.row > 1) --move.row;
      break;
    case Command::kPageDown:
      move.records += rows;
      break;
    case Command::kPageUp:
      move.records -= rows;
      break;
    default:
      break;
  }
  return move;
}

}  // namespace clientes::tabla

#include "tabla/pending_moves.h"

#include "console/console.h"

namespace clientes::tabla {

bool StartsASum(int key) { return key == keys::kPgUp || key == keys::kPgDn; }

bool AddsUp(int key) {
  return key == keys::kUp || key == keys::kDown || key == keys::kPgUp || key == keys::kPgDn;
}

PendingMove AddUp(PendingMove move, int key, int rows) {
  ++move.keys;
  switch (key) {
    case keys::kDown:
      ++move.records;
      if (move.row < rows) ++move.row;
      break;
    case keys::kUp:
      --move.records;
      if (move.row > 1) --move.row;
      break;
    case keys::kPgDn:
      move.records += rows;
      break;
    case keys::kPgUp:
      move.records -= rows;
      break;
    default:
      break;
  }
  return move;
}

}  // namespace clientes::tabla

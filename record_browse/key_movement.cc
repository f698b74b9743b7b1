/*
 * Turns a key code into a browse message name by table lookup, and sends such a message after a
 * refresh.
 */
#include "record_browse/key_movement.h"

#include "console/console.h"
#include "core/object.h"

namespace clientes {
namespace {

struct KeyMovement {
  int key;
  const char* movement;
};

constexpr KeyMovement kKeyMovements[] = {
    {keys::kUp, "UP"},          {keys::kDown, "DOWN"},        {keys::kPgUp, "PAGEUP"},
    {keys::kLeft, "LEFT"},      {keys::kRight, "RIGHT"},      {keys::kPgDn, "PAGEDOWN"},
    {keys::kCtrlHome, "GOTOP"}, {keys::kCtrlEnd, "GOBOTTOM"},
};

}  // namespace

const char* MovementOfKey(int64_t key) noexcept {
  for (const KeyMovement& entry : kKeyMovements) {
    // The int entry widens to 64 bits, so an oversized key matches nothing.
    if (entry.key == key) return entry.movement;
  }
  return nullptr;
}

void Navigate(const Value& browse, const char* movement) {
  // Goes first, while the row being left is still current.
  Send(browse, "REFRESHCURRENT");
  Send(browse, movement);
}

}  // namespace clientes

// The keys that move a browse, as clientes and tabla read them, and the navigation they ask
// for. The movements are the browse's own messages, sent by name.
#ifndef CLIENTES_RECORD_BROWSE_KEY_MOVEMENT_H_
#define CLIENTES_RECORD_BROWSE_KEY_MOVEMENT_H_

#include <cstdint>

#include "core/value.h"

namespace clientes {

// The movement a key asks for: Up UP, Down DOWN, PgUp PAGEUP, Left LEFT, Right RIGHT, PgDn
// (also Ctrl+C) PAGEDOWN, Ctrl+Home GOTOP, Ctrl+End GOBOTTOM; nullptr for any other key.
const char* MovementOfKey(int64_t key) noexcept;

// Sends RefreshCurrent and then `movement` to `browse`: the row being left is re-read and
// repainted at the next stabilisation, and the movement only recorded for it.
void Navigate(const Value& browse, const char* movement);

}  // namespace clientes

#endif  // CLIENTES_RECORD_BROWSE_KEY_MOVEMENT_H_

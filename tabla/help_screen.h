// The help of a screen of tabla: every key of the screen (key_table.h) with what it does, in
// a box over the screen, until Esc. Also the same lines as text, for --help.
#ifndef CLIENTES_TABLA_HELP_SCREEN_H_
#define CLIENTES_TABLA_HELP_SCREEN_H_

#include <string>
#include <vector>

#include "tabla/key_table.h"

namespace clientes::tabla {

// The keys of `screen` as lines of at most `width` characters: the keys, then what they do
// beside them, wrapped under itself.
std::vector<std::string> HelpLines(Screen screen, int width);

// Shows the keys of `screen` until Esc (or Enter); the screen is as it was afterwards.
void ShowHelp(Screen screen);

}  // namespace clientes::tabla

#endif  // CLIENTES_TABLA_HELP_SCREEN_H_

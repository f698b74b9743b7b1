// The keys of tabla's screens as its help lists them: each entry the keys, then what they
// do, in the words of the help screen and of tabla --help.
#ifndef CLIENTES_TABLA_KEY_HELP_H_
#define CLIENTES_TABLA_KEY_HELP_H_

#include <span>

namespace clientes::tabla {

struct KeyHelp {
  const char* keys;
  const char* does;
};

// The keys of a table that sort, filter, count by value and save it.
std::span<const KeyHelp> TableShapeKeys();

// The keys of the frequency sheet of a field.
std::span<const KeyHelp> FrequencySheetKeys();

}  // namespace clientes::tabla

#endif  // CLIENTES_TABLA_KEY_HELP_H_

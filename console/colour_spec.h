// Colour specifications: texts of comma-separated colour pairs ("W/N,N/W,N/N,N/N,N/W") and
// the console colour table they are read into. Pure functions over text and tables; the
// console keeps the one current table.
#ifndef CLIENTES_CONSOLE_COLOUR_SPEC_H_
#define CLIENTES_CONSOLE_COLOUR_SPEC_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"

namespace clientes {

// One entry of the console colour table: an attribute byte (bits 0-2 foreground, 3 bright
// foreground, 4-6 background, 7 bright background) and two underline marks that are never
// shown.
struct ColourEntry {
  uint8_t attr = 0;
  bool underline_fg = false;
  bool underline_bg = false;
  friend bool operator==(const ColourEntry&, const ColourEntry&) = default;
};

using ColourTable = std::vector<ColourEntry>;

// The start table: 7, 112, 0, 0, 112.
ColourTable StartColourTable();

// Reads a specification into 'table' (an empty text resets it to the start table; pair k
// replaces entry k; two or three pairs copy entry 2 into entry 5).
void ReadColourSpec(std::string_view spec, ColourTable& table);

// The text of a table: entries joined by ",", a further pair only while the text so far is
// shorter than 56 characters.
std::string ColourTableText(const ColourTable& table);

// The attribute of the first pair of a specification read over the start table: what text
// written "in" that specification looks like.
uint8_t FirstPairAttribute(std::string_view spec);

// The text of pair n (counted from 0) of a specification; "" when there is none. A
// specification that is not a string or an n that is not a number gives "".
std::string ColourPairPick(const Value& spec, const Value& n);
std::string ColourPairPick(std::string_view spec, int n);

// The pieces of a specification cut at every comma (the last loses trailing blanks). A nil
// or blank specification means 'current' (the console's SetColor() text).
std::vector<std::string> Color2Array(const Value& spec, std::string_view current);

// A list of colour pair numbers checked against a specification: the list itself when every
// entry is a number above 0 and not above the number of pairs (an empty list is valid),
// otherwise a new list {1, 2, 1, 1}. A nil spec means 'current'; a nil list {1, 2, 1, 1}.
Value DefColorOK(const Value& spec, const Value& list, std::string_view current);

}  // namespace clientes

#endif  // CLIENTES_CONSOLE_COLOUR_SPEC_H_

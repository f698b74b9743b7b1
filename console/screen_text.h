// How many screen cells program text takes, and the text cut or filled to a number of
// cells, as the console draws it: in code page 850 a cell a byte; in UTF-8 the cells of its
// screen clusters (unicode/screen_clusters.h: two for a character of double width, none for
// a combining mark or a dropped character, whole clusters only). Whatever lays text out on
// the screen counts with these.
//
// Nothing here throws but std::bad_alloc from the functions that return a string.
#ifndef CLIENTES_CONSOLE_SCREEN_TEXT_H_
#define CLIENTES_CONSOLE_SCREEN_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace clientes {

// The cells `text` takes.
size_t TextCells(std::string_view text) noexcept;

// The bytes of the longest start of `text` that takes at most `cells` cells.
size_t PrefixBytesInCells(std::string_view text, size_t cells) noexcept;

// Where the longest end of `text` that takes at most `cells` cells starts.
size_t SuffixStartInCells(std::string_view text, size_t cells) noexcept;

// Where the last character of `text` starts (in UTF-8 its last cluster, with its marks); 0
// for an empty text.
size_t LastCharacterStart(std::string_view text) noexcept;

// The text followed (PadRCells) or preceded (PadLCells) by blanks to take n cells; a longer
// text is cut to the most of its start that takes n cells (a blank stands for the half of a
// character of double width that does not fit). n below 0 counts as 0.
std::string PadRCells(std::string_view text, int n);
std::string PadLCells(std::string_view text, int n);

}  // namespace clientes

#endif  // CLIENTES_CONSOLE_SCREEN_TEXT_H_

// The character a UTF-8 terminal is sent for a cell's character. Most are sent as they are;
// these never are:
// - control characters (the cells of program text's bytes 0-31 and 127): the symbols the PC
//   code pages draw for those bytes (byte 0 blank), so no cell is ever a control character
//   on the terminal;
// - the soft hyphen (byte 0xF0): a hyphen, since terminals may give it no width;
// - one that does not take exactly one cell when it stands alone (double width, combining,
//   zero width, not drawn; unicode/screen_clusters.h): "?".
// A character of double width in the two cells of a wide character is sent as itself (the
// frame writer decides when it can be).
#ifndef CLIENTES_PLATFORM_TERMINAL_SHOWN_CHARACTER_H_
#define CLIENTES_PLATFORM_TERMINAL_SHOWN_CHARACTER_H_

namespace clientes {

char32_t ShownCharacter(char32_t ch) noexcept;

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_TERMINAL_SHOWN_CHARACTER_H_

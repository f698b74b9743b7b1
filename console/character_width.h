// How many cells of a character screen a Unicode character takes, as a UTF-8 terminal
// draws it: 1 for most, 2 for one of double width (CJK ideographs, most emoji), 0 for a
// combining or zero-width one, -1 for one that is not drawn at all (control characters,
// surrogates, unassigned code points).
//
// The answer is the C library's for a UTF-8 locale, whatever locale the program runs in; the
// characters of code page 850 and ASCII take one cell even where no UTF-8 locale is
// installed (every other character then counts as -1). Safe from any thread.
#ifndef CLIENTES_CONSOLE_CHARACTER_WIDTH_H_
#define CLIENTES_CONSOLE_CHARACTER_WIDTH_H_

namespace clientes {

int CharacterWidth(char32_t ch) noexcept;

}  // namespace clientes

#endif  // CLIENTES_CONSOLE_CHARACTER_WIDTH_H_

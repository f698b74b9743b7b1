// The lines tabla draws around a browse: a line of text across the screen, a line the user
// types into, and a box that shows a long value whole.
//
// Text is program text (UTF-8 in tabla). Each reads keys with Inkey and waits for them; none
// raises an error of its own (the cancel path of Inkey passes through).
#ifndef CLIENTES_TABLA_SCREEN_LINES_H_
#define CLIENTES_TABLA_SCREEN_LINES_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace clientes::tabla {

// Colours: the lines around the browse, and the value box.
inline constexpr const char* kLineColour = "N/W";
inline constexpr const char* kBoxColour = "W+/B";

// `text` across screen row `row`, cut or filled with blanks to the screen's width.
void ShowLine(int row, std::string_view text, std::string_view colour = kLineColour);

// Reads a line typed on screen row `row` after `prompt`: characters are added, Backspace
// takes the last one off, Enter gives the text, Esc gives none.
std::optional<std::string> ReadLine(int row, const std::string& prompt);

// `text` cut into lines of at most `width` characters: at its line breaks, and where a line
// is longer, at the last blank that leaves it short enough (else at `width`).
std::vector<std::string> WrapText(std::string_view text, int width);

// A box over the middle of the screen, titled `title`, showing `lines`; Up, Down, PgUp,
// PgDn, Home and End scroll them when they do not all fit, Esc or Enter closes it. The
// screen is as it was afterwards.
void ShowTextBox(const std::string& title, const std::vector<std::string>& lines,
                 std::string_view colour = kBoxColour);

// The inside width ShowTextBox gives its lines on this screen.
int TextBoxWidth();

}  // namespace clientes::tabla

#endif  // CLIENTES_TABLA_SCREEN_LINES_H_

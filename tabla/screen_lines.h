// The lines tabla draws around a browse: a line of text across the screen, a line the user
// types into, and a box that shows a long value whole.
//
// Text is program text (UTF-8 in tabla). Each reads keys with Inkey and waits for them; none
// raises an error of its own (the cancel path of Inkey passes through).
#ifndef CLIENTES_TABLA_SCREEN_LINES_H_
#define CLIENTES_TABLA_SCREEN_LINES_H_

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace clientes::tabla {

// Colours: the lines around the browse, the value box, and a mark in it (dim).
inline constexpr const char* kLineColour = "N/W";
inline constexpr const char* kBoxColour = "W+/B";
inline constexpr const char* kBoxMarkColour = "N+/B";

// `text` across screen row `row`, cut or filled with blanks to the screen's width.
void ShowLine(int row, std::string_view text, std::string_view colour = kLineColour);

// Reads a line typed on screen row `row` after `prompt`, edited as line_editor.h says (Up
// and Down through `history` when given; Enter adds the line to it): Enter gives the text,
// Esc gives none. When the screen takes a new size meanwhile, `redraw` (when given) draws
// what lies behind the line again, and a line on the last row goes on on the new last row.
std::optional<std::string> ReadLine(int row, const std::string& prompt,
                                    std::vector<std::string>* history = nullptr,
                                    const std::function<void()>& redraw = {});

// `text` cut into lines of at most `width` characters: at its line breaks, and where a line
// is longer, at the last blank that leaves it short enough (else at `width`).
std::vector<std::string> WrapText(std::string_view text, int width);

// A box over the middle of the screen, titled `title`, showing `lines`, the whole box in `colour`;
// Up, Down, PgUp, PgDn, Home, End and the wheel scroll them when they do not all fit, Esc or Enter
// closes it. The screen is as it was afterwards.
void ShowTextBox(const std::string& title, const std::vector<std::string>& lines,
                 std::string_view colour = kBoxColour);
// The same with the lines made for the box's inside width: again when the screen takes a new
// size, and the box with it.
void ShowTextBox(const std::string& title,
                 const std::function<std::vector<std::string>(int width)>& lines_for_width,
                 std::string_view colour = kBoxColour);

// The inside width ShowTextBox gives its lines on this screen.
int TextBoxWidth();

}  // namespace clientes::tabla

#endif  // CLIENTES_TABLA_SCREEN_LINES_H_

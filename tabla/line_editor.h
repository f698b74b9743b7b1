// A line of text being typed, as a prompt edits it: characters go in at the cursor, Left and
// Right move it by a character, Home and End to either end, Backspace takes off the
// character before it and Delete the one under it, and Up and Down go through the earlier
// lines of a history (Down past the latest brings back the line being typed).
//
// Text is program text (core/program_text.h); a character is what the screen draws as one
// (in UTF-8 a cluster, with its marks: console/screen_text.h), and widths count screen
// cells. Pure text work: nothing is drawn and nothing fails.
#ifndef CLIENTES_TABLA_LINE_EDITOR_H_
#define CLIENTES_TABLA_LINE_EDITOR_H_

#include <cstddef>
#include <string>
#include <vector>

namespace clientes::tabla {

class LineEditor {
 public:
  // `history`, when given, holds the earlier lines, the oldest first; it must outlive the
  // editor. Keep adds to it.
  explicit LineEditor(std::vector<std::string>* history = nullptr)
      : history_(history), recalled_(history != nullptr ? history->size() : 0) {}

  // Applies a key code (console/console.h); false for a key that does not edit a line.
  bool Apply(int key);

  const std::string& text() const noexcept { return text_; }
  // The characters before the cursor.
  size_t cursor() const noexcept;

  // What a field of `room` cells shows of the line, and the cell of the cursor in it: the
  // whole line while it fits with the cursor, else the part around the cursor, which moves
  // only as far as it must to keep the cursor in sight.
  struct Shown {
    std::string text;
    int cursor = 0;
  };
  Shown Show(int room);

  // Adds the line to the history (not an empty one, nor one equal to the latest).
  void Keep();

 private:
  void Set(std::string text);
  void Insert(const std::string& characters);
  void Erase(size_t from, size_t to);  // bytes

  // Where the character before the cursor starts, and where the one at it ends.
  size_t Before() const noexcept;
  size_t After() const noexcept;

  std::string text_;
  size_t cursor_ = 0;  // bytes before the cursor, at a character's start
  size_t first_ = 0;   // where the first character shown starts
  std::vector<std::string>* history_;
  size_t recalled_;    // the line of the history shown; its size while on the line typed
  std::string typed_;  // the line being typed, while an earlier one is shown
};

}  // namespace clientes::tabla

#endif  // CLIENTES_TABLA_LINE_EDITOR_H_

/*
 * Draws and reads text straight on the console, measuring it in screen cells because a character
 * may take several bytes or more than one cell. WrapText cuts a long value into lines that
 * ShowTextBox can show, and TextBoxWidth gives the width to cut them for. The line reader and the
 * box both loop: draw between DispBegin and DispEnd, wait for a key, change their local state and
 * draw again.
 */
#include "tabla/screen_lines.h"

#include <algorithm>

#include "console/console.h"
#include "console/screen_text.h"

namespace clientes::tabla {

void ShowLine(int row, std::string_view text, std::string_view colour) {
  DispOutAt(row, 0, PadRCells(text, MaxCol() + 1), colour);
}

std::optional<std::string> ReadLine(int row, const std::string& prompt) {
  std::string text;
  const int old_cursor = SetCursor(1);
  for (;;) {
    // The end of a long text, so that what is typed stays in sight.
    const int room = std::max(MaxCol() - static_cast<int>(TextCells(prompt)), 1);
    // On an 80-column screen a 10-cell prompt leaves a room of 69, of which at most 68 cells show
    // text, so the cursor stands at column 78 at the furthest and stays on the row.
    const std::string_view shown =
        std::string_view(text).substr(SuffixStartInCells(text, static_cast<size_t>(room - 1)));
    DispBegin();
    ShowLine(row, prompt + std::string(shown));
    SetPos(row, static_cast<int>(TextCells(prompt) + TextCells(shown)));
    DispEnd();
    const int key = Inkey(0, kMaskKeys);
    if (key == 0 || key == keys::kEsc) {
      SetCursor(old_cursor);
      return std::nullopt;
    }
    if (key == keys::kEnter) {
      SetCursor(old_cursor);
      return text;
    }
    if (key == keys::kBackspace) {
      // Cuts where the last character starts, so one of several bytes goes as a whole.
      text.resize(LastCharacterStart(text));
      continue;
    }
    text += KeyCharacterText(key);
  }
}

// Empty text gives one empty line, and a line break at the very end gives an empty last line.
std::vector<std::string> WrapText(std::string_view text, int width) {
  std::vector<std::string> lines;
  const size_t limit = static_cast<size_t>(std::max(width, 1));
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('\n', start);
    std::string line(text.substr(start, end == std::string_view::npos ? text.npos : end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    while (TextCells(line) > limit) {
      size_t cut = PrefixBytesInCells(line, limit);
      // A cut of 0 would erase nothing below, and the loop would never end.
      if (cut == 0) cut = PrefixBytesInCells(line, 2);  // one character a line, however wide
      const size_t blank = line.rfind(' ', cut);
      // The blank stays with the piece before it: at width 8, "alpha beta gamma" gives "alpha ",
      // "beta " and "gamma". A blank in the first place is no use as a cut, as the piece would be
      // that blank alone.
      const size_t keep = blank == std::string::npos || blank == 0 ? cut : blank + 1;
      lines.push_back(line.substr(0, keep));
      line.erase(0, keep);
    }
    lines.push_back(std::move(line));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

int TextBoxWidth() { return std::max(MaxCol() - 5, 10); }

void ShowTextBox(const std::string& title, const std::vector<std::string>& lines) {
  const int width = TextBoxWidth();
  // On a 25 by 80 screen, 30 lines get a height of 19: the box covers rows 2 to 22 and columns 1
  // to 78, and the last first line is 11. No lines at all still give a box with one blank row.
  const int height = std::clamp(static_cast<int>(lines.size()), 1, std::max(MaxRow() - 5, 1));
  const int top = (MaxRow() + 1 - (height + 2)) / 2;
  const int left = (MaxCol() + 1 - (width + 4)) / 2;
  const int bottom = top + height + 1, right = left + width + 3;
  const std::vector<Cell> saved = SaveCells(top, left, bottom, right);
  const int old_cursor = SetCursor(0);
  const int last_first = std::max(static_cast<int>(lines.size()) - height, 0);
  int first = 0;
  for (;;) {
    DispBegin();
    DispBox(top, left, bottom, right, 2, kBoxColour);
    DispOutAt(top, left + 2,
              " " + PadRCells(title, std::min(static_cast<int>(TextCells(title)), width - 2)) + " ",
              kBoxColour);
    for (int i = 0; i < height; ++i) {
      const size_t at = static_cast<size_t>(first + i);
      DispOutAt(top + 1 + i, left + 2, PadRCells(at < lines.size() ? lines[at] : "", width),
                kBoxColour);
    }
    std::string footer = " Esc close ";
    if (last_first > 0) {
      footer = " lines " + std::to_string(first + 1) + "-" +
               std::to_string(std::min(first + height, static_cast<int>(lines.size()))) + " of " +
               std::to_string(lines.size()) + ", Esc close ";
    }
    DispOutAt(bottom, right - 1 - static_cast<int>(TextCells(footer)), footer, kBoxColour);
    DispEnd();
    const int key = Inkey(0, kMaskKeys);
    if (key == 0 || key == keys::kEsc || key == keys::kEnter) break;
    // Every movement is held between 0 and last_first, so lines that all fit do not scroll.
    if (key == keys::kDown) first = std::min(first + 1, last_first);
    if (key == keys::kUp) first = std::max(first - 1, 0);
    if (key == keys::kPgDn) first = std::min(first + height, last_first);
    if (key == keys::kPgUp) first = std::max(first - height, 0);
    if (key == keys::kHome || key == keys::kCtrlHome) first = 0;
    if (key == keys::kEnd || key == keys::kCtrlEnd) first = last_first;
  }
  RestCells(top, left, bottom, right, saved);
  SetCursor(old_cursor);
}

}  // namespace clientes::tabla

#include "tabla/screen_lines.h"

#include <algorithm>

#include "console/console.h"
#include "console/screen_text.h"
#include "tabla/field_display.h"
#include "tabla/line_editor.h"

namespace clientes::tabla {
namespace {

constexpr int kWheelLines = 3;

// Where a box stands on the screen, its frame included.
struct Box {
  int top, left, bottom, right;
  friend bool operator==(const Box&, const Box&) = default;
};

}  // namespace

void ShowLine(int row, std::string_view text, std::string_view colour) {
  DispOutAt(row, 0, PadRCells(text, MaxCol() + 1), colour);
}

std::optional<std::string> ReadLine(int row, const std::string& prompt,
                                    std::vector<std::string>* history,
                                    const std::function<void()>& redraw) {
  LineEditor line(history);
  const int old_cursor = SetCursor(1);
  for (;;) {
    const int start = static_cast<int>(TextCells(prompt));
    const LineEditor::Shown shown = line.Show(std::max(MaxCol() + 1 - start, 1));
    DispBegin();
    ShowLine(row, prompt + shown.text);
    SetPos(row, start + shown.cursor);
    DispEnd();
    const int last_row = MaxRow();
    const int key = Inkey(0, kMaskKeys);
    if (key == keys::kResize) {
      if (row == last_row) row = MaxRow();
      if (redraw) redraw();
      SetCursor(1);
      continue;
    }
    if (key == 0 || key == keys::kEsc) {
      SetCursor(old_cursor);
      return std::nullopt;
    }
    if (key == keys::kEnter) {
      SetCursor(old_cursor);
      line.Keep();
      return line.text();
    }
    line.Apply(key);
  }
}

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
      if (cut == 0) cut = PrefixBytesInCells(line, 2);  // one character a line, however wide
      const size_t blank = line.rfind(' ', cut);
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

void ShowTextBox(const std::string& title, const std::vector<std::string>& lines,
                 std::string_view colour) {
  ShowTextBox(
      title, [&lines](int) { return lines; }, colour);
}

void ShowTextBox(const std::string& title,
                 const std::function<std::vector<std::string>(int width)>& lines_for_width,
                 std::string_view colour) {
  std::optional<Box> shown;  // where the box is, and the cells it covers
  std::vector<Cell> covered;
  std::vector<std::string> lines;
  int width = 0, height = 0, first = 0;
  const int old_cursor = SetCursor(0);
  for (;;) {
    if (width != TextBoxWidth()) {
      width = TextBoxWidth();
      lines = lines_for_width(width);
    }
    height = std::clamp(static_cast<int>(lines.size()), 1, std::max(MaxRow() - 5, 1));
    const int top = (MaxRow() + 1 - (height + 2)) / 2;
    const int left = (MaxCol() + 1 - (width + 4)) / 2;
    const Box box{top, left, top + height + 1, left + width + 3};
    if (shown != box) {
      if (shown) RestCells(shown->top, shown->left, shown->bottom, shown->right, covered);
      covered = SaveCells(box.top, box.left, box.bottom, box.right);
      shown = box;
    }
    const int last_first = std::max(static_cast<int>(lines.size()) - height, 0);
    first = std::min(first, last_first);
    DispBegin();
    DispBox(box.top, box.left, box.bottom, box.right, 2, colour);
    DispOutAt(box.top, box.left + 2, " " + FittedText(title, width - 2) + " ", colour);
    for (int i = 0; i < height; ++i) {
      const size_t at = static_cast<size_t>(first + i);
      // From the margin inside the border on, so that nothing under the box shows through.
      DispOutAt(box.top + 1 + i, box.left + 1,
                " " + PadRCells(at < lines.size() ? lines[at] : "", width) + " ", colour);
    }
    std::string footer = " Esc close ";
    if (last_first > 0) {
      footer = " lines " + std::to_string(first + 1) + "-" +
               std::to_string(std::min(first + height, static_cast<int>(lines.size()))) + " of " +
               std::to_string(lines.size()) + ", Esc close ";
    }
    DispOutAt(box.bottom, box.right - 1 - static_cast<int>(TextCells(footer)), footer, colour);
    DispEnd();
    const int key = Inkey(0, kMaskKeys | kMaskWheel);
    if (key == 0 || key == keys::kEsc || key == keys::kEnter) break;
    if (key == keys::kDown) first = std::min(first + 1, last_first);
    if (key == keys::kUp) first = std::max(first - 1, 0);
    if (key == keys::kWheelDown) first = std::min(first + kWheelLines, last_first);
    if (key == keys::kWheelUp) first = std::max(first - kWheelLines, 0);
    if (key == keys::kPgDn) first = std::min(first + height, last_first);
    if (key == keys::kPgUp) first = std::max(first - height, 0);
    if (key == keys::kHome || key == keys::kCtrlHome) first = 0;
    if (key == keys::kEnd || key == keys::kCtrlEnd) first = last_first;
  }
  RestCells(shown->top, shown->left, shown->bottom, shown->right, covered);
  SetCursor(old_cursor);
}

}  // namespace clientes::tabla

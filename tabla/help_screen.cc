#include "tabla/help_screen.h"

#include <algorithm>

#include "console/screen_text.h"
#include "tabla/screen_lines.h"

namespace clientes::tabla {
namespace {

// The keys' column is this wide at most; longer keys take a line of their own.
constexpr int kKeysWidth = 22;
constexpr int kGap = 2;

}  // namespace

std::vector<std::string> HelpLines(Screen screen, int width) {
  const std::vector<HelpEntry> entries = HelpOf(screen);
  int keys_width = 0;
  for (const HelpEntry& entry : entries) {
    const int length = static_cast<int>(TextCells(entry.keys));
    if (length <= kKeysWidth) keys_width = std::max(keys_width, length);
  }
  // On a narrow screen what the keys do gets at least half the width.
  keys_width = std::min(keys_width, std::max(width / 2 - kGap, 1));
  const int what_width = std::max(width - keys_width - kGap, 1);
  const std::string indent(static_cast<size_t>(keys_width + kGap), ' ');
  std::vector<std::string> lines;
  for (const HelpEntry& entry : entries) {
    std::vector<std::string> what = WrapText(entry.what, what_width);
    for (std::string& line : what) {
      while (!line.empty() && line.back() == ' ') line.pop_back();  // where it was cut
    }
    if (static_cast<int>(TextCells(entry.keys)) > keys_width) {
      lines.push_back(entry.keys);
      for (const std::string& line : what) lines.push_back(indent + line);
      continue;
    }
    lines.push_back(PadRCells(entry.keys, keys_width + kGap) + what.front());
    for (size_t k = 1; k < what.size(); ++k) lines.push_back(indent + what[k]);
  }
  return lines;
}

void ShowHelp(Screen screen) {
  const char* title = screen == Screen::kList    ? "Keys of the list of tables"
                      : screen == Screen::kTable ? "Keys of a table"
                                                 : "Keys of the values counted";
  ShowTextBox(title, [screen](int width) { return HelpLines(screen, width); });
}

}  // namespace clientes::tabla

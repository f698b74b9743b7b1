#include "report/alert.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <string_view>

#include "console/console.h"
#include "console/screen_text.h"
#include "core/object.h"
#include "core/program_text.h"
#include "core/value_text.h"
#include "report/report_state.h"
#include "report/switches.h"

namespace clientes {

namespace {

// Single-line frame in code page 850, clockwise from the upper left corner, then the fill.
constexpr char kFrame[] = "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3 ";
// Rows of a box besides its message lines: the frame's two, the empty row and the choices.
constexpr int kFrameRows = 4;

// The whole part, cut towards zero: the layout's halves round up only above 0.
int WholePart(double x) { return static_cast<int>(std::trunc(x)); }

// Settles the flag on the first call of the run.
bool NoAlert() {
  std::optional<bool>& flag = TheReportState().no_alert;
  if (!flag) flag = SwitchOn("NOALERT");
  return *flag;
}

// Only blanks go: a tab the line was cut at stays with it.
std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string MessageText(const Value& message) {
  switch (message.kind()) {
    case Kind::kString:
    case Kind::kMemo:
      return message.Str();
    case Kind::kNumber: {
      const std::string text = Str(message);
      const size_t first = text.find_first_not_of(' ');
      return first == std::string::npos ? std::string() : text.substr(first);
    }
    case Kind::kDate:
      return DToC(message);
    case Kind::kLogical:
      return message.Bool() ? ".T." : ".F.";
    case Kind::kObject:
      return message.Obj()->ClassName() + " Object";
    case Kind::kCallback:
      return "{||...}";
    default:
      return "NIL";
  }
}

// Appends 'line' cut into pieces of at most kAlertWrapWidth cells, at the last blank
// or tab that leaves a piece short enough.
void AppendWrapped(std::string line, std::vector<std::string>& lines) {
  while (TextCells(line) > kAlertWrapWidth) {
    const size_t limit = PrefixBytesInCells(line, kAlertWrapWidth);
    const size_t blank = line.find_last_of(" \t", limit - 1);
    const size_t keep = blank == std::string::npos ? limit : blank + 1;
    lines.push_back(TrimRight(line.substr(0, keep)));
    line.erase(0, keep);
  }
  lines.push_back(std::move(line));
}

bool ValidColourName(std::string_view name) {
  std::string bare;
  for (char c : name) {
    if (c != ' ' && c != '*' && c != '+')
      bare.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  static constexpr std::string_view kNames[] = {"0", "1",  "2",  "3",  "4",  "5",  "6",  "7",
                                                "8", "9",  "10", "11", "12", "13", "14", "15",
                                                "B", "BG", "G",  "GR", "N",  "R",  "RB", "W"};
  return std::find(std::begin(kNames), std::end(kNames), bare) != std::end(kNames);
}

struct ColourPair {
  std::string fg, bg;
};

// A pair splits at its first "/" unless that is its first character; without one the whole
// text is the foreground and the background is 'default_bg'.
ColourPair SplitPair(std::string_view pair, std::string_view default_bg) {
  const size_t slash = pair.find('/');
  if (slash == std::string_view::npos || slash == 0)
    return {std::string(pair), std::string(default_bg)};
  return {std::string(pair.substr(0, slash)), std::string(pair.substr(slash + 1))};
}

std::string WithoutBrightness(std::string name) {
  std::erase_if(name, [](char c) { return c == '+' || c == '*'; });
  return name;
}

struct Layout {
  int top = 0, left = 0, bottom = 0, right = 0;
  int width = 0;  // inside width
  int choices_row = 0;
  std::vector<int> choice_cols;
};

Layout PlaceBox(const std::vector<std::string>& lines, const std::vector<std::string>& choices) {
  int message_width = 0;
  for (const std::string& line : lines)
    message_width = std::max(message_width, static_cast<int>(TextCells(line)));
  if (lines.size() == 1) message_width += 4;
  int choices_width = 0;
  for (const std::string& choice : choices) {
    choices_width += static_cast<int>(TextCells(choice)) + 4;
  }

  Layout box;
  const int line_count = static_cast<int>(lines.size());
  box.width = std::max(message_width, choices_width) + 2;
  box.top = WholePart((MaxRow() - (line_count + 4)) / 2.0 + 0.5);
  box.left = WholePart((MaxCol() - (box.width + 2)) / 2.0 + 0.5);
  box.bottom = box.top + line_count + 3;
  box.right = box.left + box.width + 1;
  box.choices_row = box.top + line_count + 2;
  int col = box.left + (box.width - choices_width) / 2 + 2;
  for (const std::string& choice : choices) {
    box.choice_cols.push_back(col);
    col += static_cast<int>(TextCells(choice)) + 4;
  }
  return box;
}

int HotLetterChoice(int code, const std::vector<std::string>& choices) {
  const int letter = std::toupper(((code % 256) + 256) % 256);
  for (size_t i = 0; i < choices.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(choices[i].front())) == letter)
      return static_cast<int>(i) + 1;
  }
  return 0;
}

int ClickedChoice(const Layout& box, const std::vector<std::string>& choices) {
  if (MRow() != box.choices_row) return 0;
  for (size_t i = 0; i < choices.size(); ++i) {
    const int start = box.choice_cols[i];
    if (MCol() >= start && MCol() <= start + static_cast<int>(TextCells(choices[i])) + 1)
      return static_cast<int>(i) + 1;
  }
  return 0;
}

// The frame and the message lines.
void DrawFrame(const Layout& box, const std::vector<std::string>& lines,
               const AlertColours& colours) {
  DispBox(box.top, box.left, box.bottom, box.right, CodePage850ToProgramText(kFrame),
          colours.normal);
  for (size_t i = 0; i < lines.size(); ++i) {
    const int length = static_cast<int>(TextCells(lines[i]));
    DispOutAt(box.top + 1 + static_cast<int>(i),
              box.left + 1 + WholePart((box.width - length) / 2.0 + 0.5), lines[i], colours.normal);
  }
}

// Draws the box and its choices and reads events until one is taken; answers its number or
// 0 for Esc. Each drawing is one batch, so the screen never shows a box half drawn.
int Choose(const Layout& box, const std::vector<std::string>& lines,
           const std::vector<std::string>& choices, const AlertColours& colours, double delay) {
  const int count = static_cast<int>(choices.size());
  int current = 1;
  bool frame_drawn = false;
  for (;;) {
    DispBegin();
    if (!frame_drawn) DrawFrame(box, lines, colours);
    frame_drawn = true;
    for (int i = 0; i < count; ++i) {
      DispOutAt(box.choices_row, box.choice_cols[static_cast<size_t>(i)],
                " " + choices[static_cast<size_t>(i)] + " ", colours.normal);
    }
    DispOutAt(box.choices_row, box.choice_cols[static_cast<size_t>(current - 1)],
              " " + choices[static_cast<size_t>(current - 1)] + " ", colours.highlight);
    DispEnd();

    const int code = Inkey(delay, kMaskAll);
    switch (code) {
      case keys::kEnter:
      case ' ':
      case 0:
        return current;
      case keys::kEsc:
        return 0;
      case keys::kLeftButtonDown:
        if (int clicked = ClickedChoice(box, choices)) return clicked;
        break;
      case keys::kLeft:
      case keys::kShiftTab:
        if (count > 1) {
          current = current == 1 ? count : current - 1;
          delay = 0;
        }
        break;
      case keys::kRight:
      case keys::kTab:
        if (count > 1) {
          current = current == count ? 1 : current + 1;
          delay = 0;
        }
        break;
      default:
        if (int hot = HotLetterChoice(code, choices)) return hot;
    }
  }
}

}  // namespace

std::vector<std::string> AlertLines(const Value& message) {
  std::vector<std::string> lines;
  if (message.IsArray()) {
    for (const Value& element : *message.Arr()) {
      if (element.IsString()) lines.push_back(element.Str());
    }
    return lines;
  }
  const std::string text = MessageText(message);
  size_t start = 0;
  for (;;) {
    const size_t semicolon = text.find(';', start);
    AppendWrapped(text.substr(start, semicolon - start), lines);
    if (semicolon == std::string::npos) break;
    start = semicolon + 1;
  }
  return lines;
}

std::vector<std::string> AlertChoices(const Value& choices) {
  std::vector<std::string> usable;
  if (choices.IsArray()) {
    for (const Value& choice : *choices.Arr()) {
      if (IsNonEmptyText(choice)) usable.push_back(choice.Str());
    }
  }
  if (usable.empty()) usable.emplace_back("Ok");
  return usable;
}

AlertColours AlertColoursOf(const Value& colour) {
  AlertColours colours{"W+/R", "W+/B"};
  if (!colour.IsString() || colour.Str().empty()) return colours;
  std::string text = colour.Str();
  std::erase(text, ' ');
  const size_t comma = text.find(',');
  const std::string_view normal_part = std::string_view(text).substr(0, comma);
  const std::string_view highlight_part =
      comma == std::string::npos ? std::string_view() : std::string_view(text).substr(comma + 1);

  ColourPair normal = SplitPair(normal_part, "R");
  if (!ValidColourName(normal.fg) || !ValidColourName(normal.bg)) normal = {"W+", "R"};
  colours.normal = normal.fg + "/" + normal.bg;

  if (highlight_part.empty()) {
    colours.highlight = normal.bg + "/" + WithoutBrightness(normal.fg);
  } else {
    const ColourPair highlight = SplitPair(highlight_part, "B");
    if (ValidColourName(highlight.fg) && ValidColourName(highlight.bg)) {
      colours.highlight = highlight.fg + "/" + WithoutBrightness(highlight.bg);
    }
  }
  return colours;
}

Value Alert() {
  NoAlert();
  return Value();
}

Value Alert(const Value& message, const Value& choices, const Value& colour, const Value& delay) {
  if (NoAlert()) return Value();
  std::vector<std::string> lines = AlertLines(message);
  // A box taller than the screen keeps its frame and its choices; the message lines that
  // do not fit are cut.
  lines.resize(std::min(lines.size(), static_cast<size_t>(std::max(MaxRow() + 1 - kFrameRows, 0))));
  const std::vector<std::string> usable = AlertChoices(choices);
  // Without colours a display shows both pairs alike (reverse and bold): the message is
  // plain and the selected choice in reverse video.
  const AlertColours colours =
      ConsoleShowsColours() ? AlertColoursOf(colour) : AlertColours{"W/N", "N/W"};
  const double seconds = delay.IsNumber() ? delay.Dbl() : 0.0;
  const Layout box = PlaceBox(lines, usable);

  // The box must be visible at once, whatever batches the caller has open.
  const int batches = DispCount();
  for (int i = 0; i < batches; ++i) DispEnd();
  const int cursor_row = Row();
  const int cursor_col = Col();
  const int cursor_shape = SetCursor(0);
  const std::vector<Cell> under = SaveCells(box.top, box.left, box.bottom, box.right);

  const int chosen = Choose(box, lines, usable, colours, seconds);

  RestCells(box.top, box.left, box.bottom, box.right, under);
  SetCursor(cursor_shape);
  SetPos(cursor_row, cursor_col);
  for (int i = 0; i < batches; ++i) DispBegin();
  return Value::Integer(chosen);
}

void __NoNoAlert() { TheReportState().no_alert = false; }

}  // namespace clientes

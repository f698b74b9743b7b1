#include "browse/cell_paint.h"

#include <algorithm>
#include <string>

#include "console/console.h"
#include "console/screen_text.h"
#include "core/raise.h"
#include "core/value_text.h"

namespace clientes {

namespace {

bool IsTextKind(char kind) { return kind == 'C' || kind == 'M' || kind == 'N' || kind == 'D'; }

// A logical cell's flag; anything else raises the "conditional" error and counts as false.
bool LogicalFlag(const Value& v) {
  if (v.IsLogical()) return v.Bool();
  RuntimeError error;
  error.gen_code = 1;
  error.sub_code = 1066;
  error.operation = "conditional";
  error.args = Array{v};
  RaiseSubstitutable(error);
  return false;
}

// Makes a number's text fit a column of width w whose value part is 'room' wide: a text
// longer than the room loses its leading blanks, and one whose sign, digits and decimals
// are still wider than the column becomes asterisks across it. Cutting it would show
// another number. Returns the width of the value part (room or more, at most w).
int NumberInColumn(std::string& text, int room, int w) {
  if (static_cast<int>(text.size()) <= room) return room;
  text.erase(0, std::min(text.find_first_not_of(' '), text.size()));
  if (static_cast<int>(text.size()) > w) text.assign(static_cast<size_t>(w), '*');
  return std::max(room, static_cast<int>(text.size()));
}

void Put(std::string_view text, std::string_view colour) {
  if (!text.empty()) DispOut(text, colour);
}

}  // namespace

std::string_view Blanks(int n) {
  static std::string blanks(256, ' ');
  if (n <= 0) return {};
  if (static_cast<size_t>(n) > blanks.size()) blanks.assign(static_cast<size_t>(n), ' ');
  return std::string_view(blanks).substr(0, static_cast<size_t>(n));
}

std::optional<int> PaintCell(const Value& v, const CellFormat& format, std::string_view cell_colour,
                             std::string_view std_colour) {
  const int w = format.width;
  if (w <= 0) return std::nullopt;  // a column of no width shows nothing
  char kind = format.kind;
  int l = format.data_width;
  if (kind == 'U') {
    if (v.IsNil()) {
      Put(Blanks(w), cell_colour);
      return std::nullopt;
    }
    kind = v.Type();
    l = kind == 'L' ? std::min(w, 1) : w;
  }
  l = std::clamp(l, 0, w);

  std::string text;
  if (IsTextKind(kind) && !v.IsNil()) text = Transform(v, *format.picture);

  switch (kind) {
    case 'C':
    case 'M':
      if (format.explicit_width) {
        Put(PadRCells(text, w), cell_colour);
      } else {
        Put(PadRCells(text, l), cell_colour);
        Put(Blanks(w - l), std_colour);
      }
      return std::nullopt;
    case 'N': {
      const int room = format.explicit_width ? w : l;
      const int shown = v.IsNumber() ? NumberInColumn(text, room, w) : room;
      if (format.explicit_width) {
        Put(PadLCells(text, w), cell_colour);
        return std::nullopt;
      }
      Put(Blanks(w - shown), std_colour);
      const int at = Col();
      Put(PadLCells(text, shown), cell_colour);
      return at;
    }
    case 'D':
      Put(PadRCells(text, l), cell_colour);
      Put(Blanks(w - l), std_colour);
      return std::nullopt;
    case 'L': {
      // Nil (a null field) is blank, as in the other kinds.
      const std::string_view mark = v.IsNil() ? " " : LogicalFlag(v) ? "T" : "F";
      Put(Blanks((w - l + 1) / 2), std_colour);
      const int at = Col();
      Put(mark, cell_colour);
      Put(Blanks((w - l) / 2), std_colour);
      return at;
    }
    default:
      Put(Blanks(w), cell_colour);
      return std::nullopt;
  }
}

}  // namespace clientes

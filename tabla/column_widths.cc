#include "tabla/column_widths.h"

#include <algorithm>

#include "core/program_text.h"
#include "core/value_text.h"
#include "tabla/field_display.h"

namespace clientes::tabla {
namespace {

// More than the text of any number takes.
constexpr int kNumberRoom = 64;

}  // namespace

int ShownLength(const Value& value, int type) {
  switch (value.kind()) {
    case Kind::kNumber: {
      // The cell's text in a column wide enough for any number, less its padding.
      const std::string text = Str(CellValue(value, type, kNumberRoom));
      return static_cast<int>(text.size() - std::min(text.find_first_not_of(' '), text.size()));
    }
    case Kind::kDate:
      return static_cast<int>(DateTimeText(value.DateVal()).size());
    case Kind::kLogical:
      return 1;
    case Kind::kString:
    case Kind::kMemo:
      if (value.ElementTag() != 0) return static_cast<int>(2 * value.Str().size());
      return static_cast<int>(CharacterCount(value.Str()));
    default:
      return 0;
  }
}

int FirstWidth(int heading, int widest, int allowed) {
  return std::clamp(std::max({std::min(heading, kMaxTextWidth), widest, 1}), 1,
                    std::max(allowed, 1));
}

int FullWidth(int heading, int widest, int type_width, int room) {
  const int most = std::max(std::min(std::max(type_width, heading), room), 1);
  return std::clamp(std::max({heading, widest, 1}), 1, most);
}

}  // namespace clientes::tabla

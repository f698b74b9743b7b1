/*
 * Turns colour texts into attribute bytes and back. Reading cuts a text at its commas and parses
 * each piece over the table entry at the same position, so what the text leaves out survives from
 * the table passed in. Writing goes through the entries in order up to a length limit. Picking a
 * pair, cutting into pieces and checking a list work on the text alone. The only shared state is a
 * constant start table, so calls may come in any order.
 */
#include "console/colour_spec.h"

#include <algorithm>
#include <cctype>

namespace clientes {

namespace {

// The two masks leave out bits 3 and 7, so clearing a colour with them keeps what '+' and '*' have
// set.
constexpr uint8_t kForegroundBits = 0x07;
constexpr uint8_t kBackgroundBits = 0x70;
constexpr size_t kMaxPairDigits = 6;
constexpr size_t kTableTextLimit = 56;

const ColourTable& StartTable() {
  static const ColourTable table = {{7}, {112}, {0}, {0}, {112}};
  return table;
}

// Reads one pair over 'entry'. An empty pair leaves the entry as it was.
void ReadPair(std::string_view pair, ColourEntry& entry) {
  if (pair.empty()) return;
  int colour = 0;
  int attr = 0;
  bool intense_switch = false, underline_switch = false, x_switch = false, slash = false;
  bool underline_fg = false, underline_bg = false;
  for (size_t i = 0; i < pair.size();) {
    const char ch = static_cast<char>(std::toupper(static_cast<unsigned char>(pair[i])));
    if (std::isdigit(static_cast<unsigned char>(ch))) {
      int number = 0;
      for (size_t n = 0; n < kMaxPairDigits && i < pair.size() &&
                         std::isdigit(static_cast<unsigned char>(pair[i]));
           ++n, ++i) {
        number = number * 10 + (pair[i] - '0');
      }
      // Only the low four bits count, so 31 reads as 15. A seventh digit starts a new number that
      // replaces this one: 1234567 ends as 7.
      colour = number % 16;
      continue;
    }
    ++i;
    switch (ch) {
      case 'N':
        colour = 0;
        break;
      case 'B':
        // B, G and R combine, while N and W replace the colour so far: GR is 6, BBB is still 1.
        colour |= 1;
        break;
      case 'G':
        colour |= 2;
        break;
      case 'R':
        colour |= 4;
        break;
      case 'W':
        colour = 7;
        break;
      case '+':
        attr |= 8;
        break;
      case '*':
        attr |= 128;
        break;
      case 'I':
        intense_switch = true;
        break;
      case 'U':
        underline_switch = true;
        break;
      case 'X':
        x_switch = true;
        break;
      case '/':
        // The switch used for the foreground is cleared, or the code after the loop would apply it
        // to the background as well.
        if (underline_switch) {
          underline_switch = false;
          underline_fg = true;
        } else if (x_switch) {
          colour = 0;
          x_switch = false;
        } else if (intense_switch) {
          colour = 7;
          intense_switch = false;
        }
        attr += colour;
        colour = 0;
        slash = true;
        break;
      default:
        break;  // characters that mean nothing are ignored
    }
  }
  if (x_switch) attr &= ~kForegroundBits;
  if (underline_switch) (slash ? underline_bg : underline_fg) = true;
  if (intense_switch) {
    if (slash) {
      colour = 7;
      attr &= ~kForegroundBits;
    } else {
      attr = (attr & ~(kBackgroundBits | kForegroundBits)) | 0x70;
      colour = 0;
    }
  }
  // For GR+/B, '+' gave 8 and the slash added 6, so the value is 14 + 16 * 1 = 30. Without a slash
  // the colour is the foreground.
  int value = (slash ? attr + 16 * colour : attr + colour) & 0xFF;
  // An underlined black on black would vanish; it is shown in blue.
  if (underline_fg && (value & (kForegroundBits | kBackgroundBits)) == 0) value |= 1;
  // The whole entry is replaced, so underline marks left by an earlier pair do not linger.
  entry = ColourEntry{static_cast<uint8_t>(value), underline_fg, underline_bg};
}

// One side of a pair: "U" when underlined, else its colour letters.
std::string SideText(int colour, bool underlined) {
  if (underlined) return "U";
  if (colour == 7) return "W";
  if (colour == 0) return "N";
  std::string s;
  if (colour & 1) s += 'B';
  if (colour & 2) s += 'G';
  if (colour & 4) s += 'R';
  return s;
}

std::string EntryText(const ColourEntry& e) {
  std::string s = SideText(e.attr & kForegroundBits, e.underline_fg);
  if (e.attr & 8) s += '+';
  s += '/';
  s += SideText((e.attr & kBackgroundBits) >> 4, e.underline_bg);
  if (e.attr & 128) s += '*';
  return s;
}

}  // namespace

ColourTable StartColourTable() { return StartTable(); }

void ReadColourSpec(std::string_view spec, ColourTable& table) {
  if (spec.empty()) {
    const ColourTable& start = StartTable();
    if (table.size() < start.size()) table.resize(start.size());
    std::copy(start.begin(), start.end(), table.begin());
    return;
  }
  size_t pairs = 0;
  for (size_t begin = 0;; ++pairs) {
    const size_t comma = spec.find(',', begin);
    const std::string_view pair = spec.substr(
        begin, comma == std::string_view::npos ? std::string_view::npos : comma - begin);
    // The table grows before ReadPair gets its reference, since a resize may move the entries. New
    // entries start with attribute 0.
    if (pairs >= table.size()) table.resize(pairs + 1);
    ReadPair(pair, table[pairs]);
    if (comma == std::string_view::npos) {
      ++pairs;
      break;
    }
    // After a final comma this equals the text's length, which substr accepts, and the empty last
    // pair still counts.
    begin = comma + 1;
  }
  if ((pairs == 2 || pairs == 3) && table.size() >= 5) table[4] = table[1];
}

std::string ColourTableText(const ColourTable& table) {
  std::string text;
  for (const ColourEntry& e : table) {
    if (!text.empty()) {
      if (text.size() >= kTableTextLimit) break;
      text += ',';
    }
    text += EntryText(e);
  }
  return text;
}

uint8_t FirstPairAttribute(std::string_view spec) {
  ColourTable table = StartTable();
  ReadColourSpec(spec, table);
  // Reading never shrinks the table, so entry 0 is there; an empty first pair leaves it at 7.
  return table[0].attr;
}

std::string ColourPairPick(std::string_view spec, int n) {
  if (n < 0) return "";
  size_t pos = 0;
  for (int skipped = 0; skipped < n; ++skipped) {
    const size_t comma = spec.find(',', pos);
    if (comma == std::string_view::npos) return "";
    pos = comma + 1;
  }
  while (pos < spec.size() && spec[pos] == ' ') ++pos;
  std::string_view pair = spec.substr(pos);
  pair = pair.substr(0, pair.find(','));
  while (!pair.empty() && pair.back() == ' ') pair.remove_suffix(1);
  return std::string(pair);
}

std::string ColourPairPick(const Value& spec, const Value& n) {
  if (!spec.IsString() || !n.IsNumber()) return "";
  const int64_t index = n.Int();
  // Pair n needs n commas before it, so an index above the text's length cannot exist. Refusing it
  // here also keeps a huge number from being cut down by the cast to int.
  if (index < 0 || index > static_cast<int64_t>(spec.Str().size())) return "";
  return ColourPairPick(spec.Str(), static_cast<int>(index));
}

std::vector<std::string> Color2Array(const Value& spec, std::string_view current) {
  const std::string_view text =
      spec.IsString() && !IsEmpty(spec) ? std::string_view(spec.Str()) : current;
  std::vector<std::string> pieces;
  size_t begin = 0;
  for (size_t comma; (comma = text.find(',', begin)) != std::string_view::npos; begin = comma + 1) {
    pieces.emplace_back(text.substr(begin, comma - begin));
  }
  std::string_view last = text.substr(begin);
  while (!last.empty() && last.back() == ' ') last.remove_suffix(1);
  // Added even when empty, so there is one more piece than there are commas and DefColorOK counts
  // at least one pair.
  pieces.emplace_back(last);
  return pieces;
}

Value DefColorOK(const Value& spec, const Value& list, std::string_view current) {
  const auto fresh = [] {
    return Value::MakeArray(
        Array{Value::Integer(1), Value::Integer(2), Value::Integer(1), Value::Integer(1)});
  };
  if (!list.IsArray()) return fresh();  // nil included
  const int64_t pairs = static_cast<int64_t>(Color2Array(spec, current).size());
  for (const Value& entry : *list.Arr()) {
    if (!entry.IsNumber() || entry.Dbl() <= 0 || entry.Dbl() > static_cast<double>(pairs)) {
      return fresh();
    }
  }
  return list;
}

}  // namespace clientes

#include "platform/terminal/key_parser.h"

#include <algorithm>
#include <charconv>

#include "core/code_page_850.h"
#include "core/utf8.h"

namespace clientes {

namespace {

constexpr char kEsc = '\x1b';

// What xterm, tmux, screen, rxvt and the Linux console send, in both cursor-key modes.
const std::vector<KeySequence>& BuiltinSequences() {
  static const std::vector<KeySequence> sequences = {
      {"\x1b[A", keys::kUp},          {"\x1bOA", keys::kUp},
      {"\x1b[B", keys::kDown},        {"\x1bOB", keys::kDown},
      {"\x1b[C", keys::kRight},       {"\x1bOC", keys::kRight},
      {"\x1b[D", keys::kLeft},        {"\x1bOD", keys::kLeft},
      {"\x1b[H", keys::kHome},        {"\x1bOH", keys::kHome},
      {"\x1b[1~", keys::kHome},       {"\x1b[7~", keys::kHome},
      {"\x1b[F", keys::kEnd},         {"\x1bOF", keys::kEnd},
      {"\x1b[4~", keys::kEnd},        {"\x1b[8~", keys::kEnd},
      {"\x1b[2~", keys::kIns},        {"\x1b[3~", keys::kDel},
      {"\x1b[5~", keys::kPgUp},       {"\x1b[6~", keys::kPgDn},
      {"\x1b[1;5H", keys::kCtrlHome}, {"\x1b[1;5~", keys::kCtrlHome},
      {"\x1b[7^", keys::kCtrlHome},   {"\x1b[1^", keys::kCtrlHome},
      {"\x1bO5H", keys::kCtrlHome},   {"\x1b[1;5F", keys::kCtrlEnd},
      {"\x1b[4;5~", keys::kCtrlEnd},  {"\x1b[8^", keys::kCtrlEnd},
      {"\x1b[4^", keys::kCtrlEnd},    {"\x1bO5F", keys::kCtrlEnd},
      {"\x1b[1;5D", keys::kCtrlLeft}, {"\x1bO5D", keys::kCtrlLeft},
      {"\x1bOd", keys::kCtrlLeft},    {"\x1b[1;5C", keys::kCtrlRight},
      {"\x1bO5C", keys::kCtrlRight},  {"\x1bOc", keys::kCtrlRight},
      {"\x1b[Z", keys::kShiftTab},    {"\x1bOM", keys::kEnter},
      {"\x1bOP", keys::kF1},          {"\x1bOQ", keys::kF2},
      {"\x1bOR", keys::kF3},          {"\x1bOS", keys::kF4},
      {"\x1b[11~", keys::kF1},        {"\x1b[12~", keys::kF2},
      {"\x1b[13~", keys::kF3},        {"\x1b[14~", keys::kF4},
      {"\x1b[15~", keys::kF5},        {"\x1b[17~", keys::kF6},
      {"\x1b[18~", keys::kF7},        {"\x1b[19~", keys::kF8},
      {"\x1b[20~", keys::kF9},        {"\x1b[21~", keys::kF10},
      {"\x1b[[A", keys::kF1},         {"\x1b[[B", keys::kF2},
      {"\x1b[[C", keys::kF3},         {"\x1b[[D", keys::kF4},
      {"\x1b[[E", keys::kF5},
  };
  return sequences;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

KeyParser::Result Key(size_t used, int code) { return {used, InputEvent{code, 0, 0}}; }
KeyParser::Result Nothing(size_t used) { return {used, std::nullopt}; }

// An SGR mouse report: ESC [ < button ; column ; row, then M (press) or m (release).
KeyParser::Result ParseSgrMouse(std::string_view input, bool final) {
  size_t end = 3;
  while (end < input.size() && ((input[end] >= '0' && input[end] <= '9') || input[end] == ';'))
    ++end;
  if (end == input.size()) return final ? Nothing(input.size()) : Nothing(0);
  const size_t used = end + 1;
  if (input[end] != 'M' && input[end] != 'm') return Nothing(used);
  int fields[3] = {0, 0, 0};
  const char* p = input.data() + 3;
  const char* stop = input.data() + end;
  for (int& field : fields) {
    p = std::from_chars(p, stop, field).ptr;
    if (p < stop && *p == ';') ++p;
  }
  const int button = fields[0];
  // Left button (0) pressed, whatever Shift, Meta or Ctrl were held; no motion or wheel.
  if (input[end] == 'M' && (button & ~(4 | 8 | 16)) == 0 && fields[1] > 0 && fields[2] > 0) {
    return {used, InputEvent{keys::kLeftButtonDown, fields[2] - 1, fields[1] - 1}};
  }
  return Nothing(used);
}

// An X10 mouse report: ESC [ M and three bytes of button, column and row, each plus 32.
KeyParser::Result ParseX10Mouse(std::string_view input, bool final) {
  if (input.size() < 6) return final ? Nothing(input.size()) : Nothing(0);
  const int button = static_cast<unsigned char>(input[3]) - 32;
  const int col = static_cast<unsigned char>(input[4]) - 33;
  const int row = static_cast<unsigned char>(input[5]) - 33;
  if ((button & ~(4 | 8 | 16)) == 0 && row >= 0 && col >= 0) {
    return {6, InputEvent{keys::kLeftButtonDown, row, col}};
  }
  return Nothing(6);
}

}  // namespace

const std::vector<KeyCapability>& KeyCapabilities() {
  static const std::vector<KeyCapability> capabilities = {
      {"kcuu1", keys::kUp},        {"kcud1", keys::kDown},    {"kcub1", keys::kLeft},
      {"kcuf1", keys::kRight},     {"kpp", keys::kPgUp},      {"knp", keys::kPgDn},
      {"khome", keys::kHome},      {"kend", keys::kEnd},      {"kdch1", keys::kDel},
      {"kich1", keys::kIns},       {"kcbt", keys::kShiftTab}, {"kent", keys::kEnter},
      {"kHOM5", keys::kCtrlHome},  {"kEND5", keys::kCtrlEnd}, {"kLFT5", keys::kCtrlLeft},
      {"kRIT5", keys::kCtrlRight}, {"kf1", keys::kF1},        {"kf2", keys::kF2},
      {"kf3", keys::kF3},          {"kf4", keys::kF4},        {"kf5", keys::kF5},
      {"kf6", keys::kF6},          {"kf7", keys::kF7},        {"kf8", keys::kF8},
      {"kf9", keys::kF9},          {"kf10", keys::kF10},
  };
  return capabilities;
}

KeyParser::KeyParser(bool utf8, const std::vector<KeySequence>& extra)
    : utf8_(utf8), sequences_(BuiltinSequences()) {
  for (const KeySequence& s : extra) {
    if (s.bytes.size() > 1 && s.bytes[0] == kEsc) sequences_.push_back(s);
  }
}

KeyParser::Result KeyParser::Parse(std::string_view input, bool final) const {
  const auto first = static_cast<unsigned char>(input.front());
  if (first == kEsc) return ParseEscape(input, final);
  if (first >= 0x80) return ParseText(input, final);
  switch (first) {
    case 0x7F:
      return Key(1, keys::kBackspace);  // the Backspace key of most terminals
    case 0x1C:
      return Key(1, keys::kCancelRequest);  // Ctrl+\ stands in for Ctrl+Break
    default:
      // Control characters keep their codes (Ctrl+C reads as 3, Enter as 13), unless the
      // letters are read apart.
      if (control_letters_apart_ && first >= 1 && first <= 26 && first != 8 && first != 9 &&
          first != 13) {
        return Key(1, keys::kControlLetter + 'A' + first - 1);
      }
      return Key(1, first);
  }
}

KeyParser::Result KeyParser::ParseEscape(std::string_view input, bool final) const {
  if (input.size() == 1) return final ? Key(1, keys::kEsc) : Nothing(0);
  if (input[1] == kEsc) {
    // Alt held with a key that sends a sequence of its own ("ESC ESC [ B" for Alt+Down,
    // where a terminal sends Alt as an Esc in front): the Alt form of that key, which means
    // nothing to the program. Two Escs with nothing after them are two Esc keys.
    const std::string_view key = input.substr(1);
    if (key.size() == 1) return final ? Key(1, keys::kEsc) : Nothing(0);
    if (key[1] != '[' && key[1] != 'O') return Key(1, keys::kEsc);
    const Result alt_key = ParseEscape(key, final);
    return alt_key.used == 0 ? Nothing(0) : Nothing(alt_key.used + 1);
  }
  if (StartsWith(input, "\x1b[<")) return ParseSgrMouse(input, final);
  if (StartsWith(input, "\x1b[M")) return ParseX10Mouse(input, final);

  const KeySequence* best = nullptr;
  bool longer_possible = false;
  for (const KeySequence& s : sequences_) {
    if (StartsWith(input, s.bytes)) {
      if (!best || s.bytes.size() > best->bytes.size()) best = &s;
    } else if (StartsWith(s.bytes, input)) {
      longer_possible = true;
    }
  }
  if (best) return Key(best->bytes.size(), best->code);
  if (longer_possible && !final) return Nothing(0);

  const char second = input[1];
  if (second == '[') {
    // A control sequence: parameters and intermediates, then one final byte.
    size_t i = 2;
    while (i < input.size() && input[i] >= 0x20 && input[i] <= 0x3F) ++i;
    if (i == input.size()) return final ? Nothing(input.size()) : Nothing(0);
    return Nothing(i + 1);
  }
  if (second == 'O') {
    if (input.size() < 3) return final ? Nothing(2) : Nothing(0);
    return Nothing(3);
  }
  if (second == 'c' || second == 'C') return Key(2, keys::kAltC);
  if (second > 0x20 && second < 0x7F) return Nothing(2);  // another Alt key
  return Key(1, keys::kEsc);                              // Esc, then whatever follows on its own
}

KeyParser::Result KeyParser::ParseText(std::string_view input, bool final) const {
  char32_t ch = static_cast<unsigned char>(input.front());
  size_t length = 1;
  if (utf8_) {
    const Utf8Char decoded = DecodeUtf8(input);
    if (decoded.incomplete && !final) return Nothing(0);
    if (!decoded.valid) return Nothing(1);
    ch = decoded.code_point;
    length = decoded.length;
  }
  if (ch < 0x20 || ch == 0x7F) return Key(length, static_cast<int>(ch));
  const std::optional<int> code = CharacterKeyCode(ch);
  if (!code) return Nothing(length);
  return Key(length, *code);
}

}  // namespace clientes

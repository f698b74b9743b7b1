/*
 * Feeds byte strings to KeyParser and compares the events that come out with those expected. Most
 * tests go through ParseAll, which drains the input as a waiting console would, and through Codes,
 * which keeps just the key codes; the tests on cut sequences call Parse directly, and the one on
 * mouse presses looks at cells too. The last test also reads the machine's terminfo database, so
 * part of it depends on what is installed.
 */
#include "platform/terminal/key_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/terminal_caps.h"

namespace clientes {
namespace {

// Every event the parser reads from 'input' when nothing more follows.
std::vector<InputEvent> ParseAll(const KeyParser& parser, std::string input) {
  std::vector<InputEvent> events;
  while (!input.empty()) {
    // Asks first as if more bytes may come; only when the parser wants more (used is 0) is the
    // same input read as final. TerminalBackend::NextEvent takes the same two steps, with a short
    // wait between them.
    KeyParser::Result r = parser.Parse(input, false);
    if (r.used == 0) r = parser.Parse(input, true);
    EXPECT_GT(r.used, 0u) << "stuck on " << input;
    // EXPECT_GT reports a failure but goes on, so without this break a parser that uses nothing
    // would loop forever.
    if (r.used == 0) break;
    if (r.event) events.push_back(*r.event);
    input.erase(0, r.used);
  }
  return events;
}

// Rows and columns are lost here, so mouse tests must look at the events themselves.
std::vector<int> Codes(const std::vector<InputEvent>& events) {
  std::vector<int> codes;
  for (const InputEvent& e : events) codes.push_back(e.code);
  return codes;
}

struct KeyCase {
  const char* name;
  // Built from a literal, so a zero byte would end it early. In the cases a literal is split where
  // a hex digit follows an escape: "\x1bc" would read as one escape with the digits 1bc, not as
  // Esc and c.
  std::string bytes;
  std::vector<int> codes;
};

TEST(KeyParser, TranslatesWhatTerminalsSend) {
  const KeyCase cases[] = {
      {"arrows, normal mode",
       "\x1b[A\x1b[B\x1b[D\x1b[C",
       {keys::kUp, keys::kDown, keys::kLeft, keys::kRight}},
      {"arrows, application mode",
       "\x1bOA\x1bOB\x1bOD\x1bOC",
       {keys::kUp, keys::kDown, keys::kLeft, keys::kRight}},
      {"page keys", "\x1b[5~\x1b[6~", {keys::kPgUp, keys::kPgDn}},
      {"home and end, xterm",
       "\x1b[H\x1b[F\x1bOH\x1bOF",
       {keys::kHome, keys::kEnd, keys::kHome, keys::kEnd}},
      {"home and end, tmux and screen", "\x1b[1~\x1b[4~", {keys::kHome, keys::kEnd}},
      {"home and end, rxvt", "\x1b[7~\x1b[8~", {keys::kHome, keys::kEnd}},
      {"ctrl+home and ctrl+end, xterm and tmux",
       "\x1b[1;5H\x1b[1;5F",
       {keys::kCtrlHome, keys::kCtrlEnd}},
      {"ctrl+home and ctrl+end, rxvt", "\x1b[7^\x1b[8^", {keys::kCtrlHome, keys::kCtrlEnd}},
      {"ins and del", "\x1b[2~\x1b[3~", {keys::kIns, keys::kDel}},
      {"tab and shift+tab", "\t\x1b[Z", {keys::kTab, keys::kShiftTab}},
      {"enter, backspace", "\r\x7f\x08", {keys::kEnter, keys::kBackspace, keys::kBackspace}},
      {"function keys",
       "\x1bOP\x1bOQ\x1b[15~\x1b[21~\x1b[[A",
       {keys::kF1, keys::kF2, keys::kF5, keys::kF10, keys::kF1}},
      {"ctrl+c", "\x03", {keys::kPgDn}},
      {"letters, digits and space", "aZ5 ", {'a', 'Z', '5', ' '}},
      {"alt+c, either case",
       "\x1b"
       "c\x1b"
       "C",
       {keys::kAltC, keys::kAltC}},
      {"ctrl+backslash is a cancel request", "\x1c", {keys::kCancelRequest}},
      {"lone esc", "\x1b", {keys::kEsc}},
      {"esc then a control key", "\x1b\r", {keys::kEsc, keys::kEnter}},
      {"other alt keys are dropped",
       "\x1bx"
       "a",
       {'a'}},
      {"alt sent as esc before a key's sequence is that key with alt, dropped",
       "\x1b\x1b[B\x1b\x1bOA\x1b\x1b[1;5H\x1b\x1b[6~"
       "a",
       {'a'}},
      {"two escs are two esc keys", "\x1b\x1b", {keys::kEsc, keys::kEsc}},
      {"esc, then alt with a letter",
       "\x1b\x1b"
       "c",
       {keys::kEsc, keys::kAltC}},
      {"unknown sequences are dropped whole",
       "\x1b[1;2A\x1b[200~\x1bOZ"
       "b",
       {'b'}},
      {"utf-8 text as code page 850", "\xc3\xb1\xc3\x91\xc3\xbc", {0xA4, 0xA5, 0x81}},
      {"characters outside the code page are dropped",
       "\xe2\x82\xac"
       "a",
       {'a'}},
      {"broken utf-8 is dropped",
       "\xc3"
       "a\xff",
       {'a'}},
  };
  const KeyParser parser(true);
  // Parse is const and ParseAll works on its own copy of the bytes, so no case can affect the next
  // one.
  for (const KeyCase& c : cases) EXPECT_EQ(Codes(ParseAll(parser, c.bytes)), c.codes) << c.name;
}

TEST(KeyParser, ReadsLettersTypedWithCtrlApartWhenAsked) {
  KeyParser parser(true);
  parser.ReadControlLettersApart();
  // 0x13 is 19, the place of S in the alphabet, so it reads as kControlLetter + 'S'. Byte 0x03,
  // page down by default, becomes Ctrl+C here, while the escape sequence for page down still gives
  // kPgDn.
  EXPECT_EQ(Codes(ParseAll(parser, "\x13\x03\x1a\x08\x09\x0d\x1b[D\x1b[6~")),
            (std::vector<int>{keys::kControlLetter + 'S', keys::kControlLetter + 'C',
                              keys::kControlLetter + 'Z', keys::kBackspace, keys::kTab,
                              keys::kEnter, keys::kLeft, keys::kPgDn}));
}

TEST(KeyParser, WaitsForTheRestOfASequence) {
  const KeyParser parser(true);
  // Each start can still grow into something longer: a key, an SGR report cut inside its column,
  // an X10 report with just its button byte, a two-byte UTF-8 character, or a key with Alt.
  for (std::string start : {"\x1b", "\x1b[", "\x1b[1", "\x1b[1;5", "\x1bO", "\x1b[<0;3", "\x1b[M ",
                            "\xc3", "\x1b\x1b", "\x1b\x1b[", "\x1b\x1b[1;5"}) {
    EXPECT_EQ(parser.Parse(start, false).used, 0u) << start.substr(1);
    const KeyParser::Result final = parser.Parse(start, true);
    // A final read must use at least one byte, whether or not it gives an event: NextEvent erases
    // what was used and goes round again, so a 0 here would keep it spinning.
    EXPECT_GT(final.used, 0u) << start.substr(1);
  }
  EXPECT_EQ(parser.Parse("\x1b", true).event->code, keys::kEsc);
}

TEST(KeyParser, ReadsLeftButtonPressesOnly) {
  const KeyParser parser(true);
  // SGR reports count columns and rows from 1; X10 reports add 32 to them.
  std::vector<InputEvent> events =
      ParseAll(parser,
               "\x1b[<0;10;3M\x1b[<0;10;3m\x1b[<2;1;1M\x1b[<32;5;5M\x1b[<64;5;5M\x1b[<16;80;25M"
               "\x1b[M !#\x1b[M#!#");
  // ASSERT stops the test here, since the lines below index the events. The release (m), the
  // buttons 2, 32 and 64 and the X10 report with button byte '#' (35 - 32 = 3) give none. In the
  // other X10 report '!' is 33, so column 1 and col 0, and '#' is 35, so row 3 and row 2.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].code, keys::kLeftButtonDown);
  EXPECT_EQ(events[0].row, 2);
  EXPECT_EQ(events[0].col, 9);
  EXPECT_EQ(events[1].row, 24);  // Ctrl held
  EXPECT_EQ(events[1].col, 79);
  EXPECT_EQ(events[2].row, 2);
  EXPECT_EQ(events[2].col, 0);
}

TEST(KeyParser, LatinOneInputWithoutUtf8) {
  const KeyParser parser(false);
  // Each byte is a whole character here, and the codes are those that the two-byte UTF-8 forms of
  // the same letters give above.
  EXPECT_EQ(Codes(ParseAll(parser, "\xf1\xfc")), (std::vector<int>{0xA4, 0x81}));
}

TEST(KeyParser, TakesTheSequencesTerminfoNames) {
  const KeyParser parser(true, {{"\x1b[99;5~", keys::kCtrlHome}, {"\x1b[98~", keys::kF6}});
  EXPECT_EQ(Codes(ParseAll(parser, "\x1b[99;5~\x1b[98~")),
            (std::vector<int>{keys::kCtrlHome, keys::kF6}));
  std::string error;
  std::unique_ptr<TerminalCaps> caps = TerminalCaps::Load("tmux-256color", &error);
  // A machine without this entry skips only what follows; the check of the extra sequences has
  // already run.
  if (!caps) GTEST_SKIP() << error;
  bool has_ctrl_home = false;
  for (const KeySequence& k : caps->keys) has_ctrl_home |= k.code == keys::kCtrlHome;
  // kHOM5 is an extended name, so this also fails if Load stops asking for extended names before
  // it reads the entry.
  EXPECT_TRUE(has_ctrl_home) << "kHOM5 was not read";
}

}  // namespace
}  // namespace clientes

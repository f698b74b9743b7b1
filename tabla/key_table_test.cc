/*
 * Checks the key table from three sides: the command of single keys on the list and the table, the
 * help built from the same rows, and the reader that turns raw input into commands. The first two
 * need no console. The last queues keys and clicks on a headless one and reads them back in order,
 * so each expectation there depends on those before it.
 */
#include "tabla/key_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "console/console.h"
#include "core/program_text.h"
#include "tabla/help_screen.h"

namespace clientes::tabla {
namespace {

// Each test runs with UTF-8 program text, and TearDown puts code page 850 back and releases the
// console, so neither setting reaches the next test.
class KeyTable : public ::testing::Test {
 protected:
  void SetUp() override { UseProgramTextEncoding(TextEncoding::kUtf8); }
  void TearDown() override {
    ReleaseConsole();
    UseProgramTextEncoding(TextEncoding::kCodePage850);
  }
};

TEST_F(KeyTable, EachScreenHasTheKeysOfVisiDataBesideThoseOfClientes) {
  struct Case {
    Screen screen;
    Key key;
    Command command;
  };
  // A key written with one value has `prefixed` false, while {'g', true} is g pressed after the
  // prefix. The kNone rows check that keys of one screen do not leak into the other: c counts only
  // on the list, and gv works only on a table.
  const Case cases[] = {
      {Screen::kTable, {'k'}, Command::kUp},
      {Screen::kTable, {keys::kUp}, Command::kUp},
      {Screen::kTable, {'j'}, Command::kDown},
      {Screen::kTable, {'h'}, Command::kLeft},
      {Screen::kTable, {'l'}, Command::kRight},
      {Screen::kTable, {'g', true}, Command::kFirst},
      {Screen::kTable, {keys::kCtrlHome}, Command::kFirst},
      {Screen::kTable, {'G'}, Command::kLast},
      {Screen::kTable, {keys::kHome}, Command::kFirstField},
      {Screen::kTable, {'v', true}, Command::kShowAll},
      {Screen::kTable, {'_'}, Command::kToggleWidth},
      {Screen::kTable, {'-'}, Command::kHide},
      {Screen::kTable, {'!'}, Command::kFreeze},
      {Screen::kTable, {'?'}, Command::kHelp},
      {Screen::kTable, {keys::kF1}, Command::kHelp},
      {Screen::kTable, {keys::CtrlKey('L')}, Command::kRedraw},
      {Screen::kTable, {keys::CtrlKey('Z')}, Command::kSuspend},
      {Screen::kTable, {keys::kWheelDown}, Command::kWheelDown},
      {Screen::kTable, {kDoubleClick}, Command::kOpen},
      {Screen::kTable, {keys::kEsc}, Command::kBack},
      {Screen::kTable, {'c'}, Command::kNone},
      {Screen::kTable, {'g'}, Command::kNone},  // a prefix alone
      {Screen::kTable, {'x', true}, Command::kNone},
      // Ctrl+C is no key of tabla: outside a long operation it does nothing.
      {Screen::kTable, {keys::CtrlKey('C')}, Command::kNone},
      {Screen::kList, {keys::kHome}, Command::kFirst},
      {Screen::kList, {'g', true}, Command::kFirst},
      {Screen::kList, {'G'}, Command::kLast},
      {Screen::kList, {'C'}, Command::kCount},
      {Screen::kList, {keys::kEsc}, Command::kEnd},
      {Screen::kList, {'v', true}, Command::kNone},
      {Screen::kList, {'-'}, Command::kNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommandOf(c.screen, c.key), c.command)
        << KeyName(c.key) << (c.screen == Screen::kList ? " on the list" : " on a table");
  }
}

TEST_F(KeyTable, TheHelpNamesEveryKeyOnceAndEveryLineFits) {
  for (const Screen screen : {Screen::kList, Screen::kTable}) {
    std::set<std::string> names;
    for (const HelpEntry& entry : HelpOf(screen)) {
      EXPECT_FALSE(entry.keys.empty()) << entry.what;
      // insert reports false for a text already in the set, so two help lines with the same keys
      // fail here.
      EXPECT_TRUE(names.insert(entry.keys).second) << entry.keys;
    }
    // The narrow width makes HelpLines cap the keys' column at 34 / 2 - 2 = 15 cells; at 76 the
    // cap is 36 and its own limit of 22 counts instead.
    for (const int width : {34, 76}) {
      for (const std::string& line : HelpLines(screen, width)) {
        EXPECT_LE(CharacterCount(line), static_cast<size_t>(width)) << line;
      }
    }
  }
  const std::vector<HelpEntry> table = HelpOf(Screen::kTable);
  const auto keys_of = [&](const std::string& what) {
    for (const HelpEntry& entry : table) {
      if (entry.what == what) return entry.keys;
    }
    // A reworded help text then shows up as "(none)" in the failed comparison.
    return std::string("(none)");
  };
  EXPECT_EQ(keys_of("the first record"), "Ctrl+Home, gg");
  EXPECT_EQ(keys_of("the first / last field"), "Home, End");
  EXPECT_EQ(keys_of("show the hidden columns again"), "gv");
  EXPECT_EQ(keys_of("draw the screen again"), "Ctrl+L");
  EXPECT_EQ(keys_of("end"), "q");  // Q does the same
  EXPECT_EQ(KeyName({keys::kWheelUp}), "wheel up");
  EXPECT_EQ(KeyName({kDoubleClick}), "double click");
}

// The reader on a headless console: a prefix and its second key, a click and a second one.
TEST_F(KeyTable, TheReaderJoinsAPrefixToItsKeyAndTwoClicksOnACellIntoADoubleClick) {
  auto console = std::make_unique<HeadlessBackend>();
  // Kept before the move, since the console owns the backend from then on; it is valid only until
  // TearDown releases it.
  HeadlessBackend* backend = console.get();
  InstallConsole(std::move(console));
  // Seven keys make four commands: gg, gx, G and g Esc.
  for (int key : std::initializer_list<int>{'g', 'g', 'g', 'x', 'G', 'g', keys::kEsc}) {
    backend->PushKey(key);
  }
  // The reader takes the time when it reads a click, not when the click was queued, so the reads
  // have to follow each other within kDoubleClickTime.
  backend->PushClick(5, 7);
  backend->PushClick(5, 7);
  backend->PushClick(5, 7);
  backend->PushClick(6, 7);
  CommandReader reader(Screen::kTable);
  std::vector<std::string> prefixes;
  const auto next = [&] {
    return reader.Next([&](std::string_view prefix) { prefixes.emplace_back(prefix); });
  };
  EXPECT_EQ(next().command, Command::kFirst);
  const CommandReader::Read unknown = next();
  EXPECT_EQ(unknown.command, Command::kNone);
  EXPECT_EQ(unknown.key, 'x');
  EXPECT_EQ(next().command, Command::kLast);
  EXPECT_EQ(next().command, Command::kNone);  // g Esc: nothing
  // Four g's were queued but three prefixes shown: the second g completed the pair gg.
  EXPECT_EQ(prefixes, (std::vector<std::string>{"g", "g", "g"}));
  EXPECT_EQ(next().command, Command::kClick);
  const CommandReader::Read second = next();
  EXPECT_EQ(second.key, kDoubleClick);
  EXPECT_EQ(second.command, Command::kOpen);
  EXPECT_EQ(next().command, Command::kClick);  // a third click begins again
  EXPECT_EQ(next().command, Command::kClick);  // on another cell
  // The queue is empty now, which the reader reports as key 0.
  EXPECT_EQ(next().key, 0);
}

}  // namespace
}  // namespace clientes::tabla

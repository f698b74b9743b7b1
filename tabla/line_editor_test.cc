#include "tabla/line_editor.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "core/process_state.h"
#include "core/program_text.h"

namespace clientes::tabla {
namespace {

class LineEditing : public ::testing::Test {
 protected:
  void SetUp() override { UseProgramTextEncoding(TextEncoding::kUtf8); }
  void TearDown() override { ResetProcessState(); }

  // Each character as its key.
  static void Type(LineEditor& line, std::string_view text) {
    while (!text.empty()) {
      const ProgramChar ch = DecodeProgramChar(text);
      line.Apply(*CharacterKeyCode(ch.code_point));
      text.remove_prefix(ch.length);
    }
  }
  static void Keys(LineEditor& line, std::initializer_list<int> codes) {
    for (int code : codes) line.Apply(code);
  }
};

TEST_F(LineEditing, KeysMoveTheCursorAndEditAtIt) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    const char* text;
    size_t cursor;
  };
  // Each starts from "abc" typed, the cursor at its end.
  const Case cases[] = {
      {"typed", {}, "abc", 3},
      {"backspace", {keys::kBackspace}, "ab", 2},
      {"left, insert", {keys::kLeft, 'X'}, "abXc", 3},
      {"home, insert", {keys::kHome, 'X'}, "Xabc", 1},
      {"home, delete", {keys::kHome, keys::kDel}, "bc", 0},
      {"delete at the end", {keys::kDel}, "abc", 3},
      {"backspace at the start", {keys::kHome, keys::kBackspace}, "abc", 0},
      {"left past the start", {keys::kLeft, keys::kLeft, keys::kLeft, keys::kLeft}, "abc", 0},
      {"right past the end",
       {keys::kHome, keys::kRight, keys::kRight, keys::kRight, keys::kRight},
       "abc",
       3},
      {"end after home", {keys::kHome, keys::kEnd, 'X'}, "abcX", 4},
      {"left, backspace", {keys::kLeft, keys::kBackspace}, "ac", 1},
  };
  for (const Case& c : cases) {
    LineEditor line;
    Type(line, "abc");
    for (int key : c.keys) EXPECT_TRUE(line.Apply(key)) << c.name;
    EXPECT_EQ(line.text(), c.text) << c.name;
    EXPECT_EQ(line.cursor(), c.cursor) << c.name;
  }
  LineEditor line;
  EXPECT_FALSE(line.Apply(keys::kEnter));
  EXPECT_FALSE(line.Apply(keys::kF1));
}

TEST_F(LineEditing, TheCursorCountsCharactersNotBytes) {
  LineEditor line;
  Type(line, "año");
  line.Apply(keys::kUnicodeBase + 0x00F1);  // ñ typed
  EXPECT_EQ(line.text(), "añoñ");
  Keys(line, {keys::kLeft, keys::kLeft, keys::kBackspace});
  EXPECT_EQ(line.text(), "aoñ");
  EXPECT_EQ(line.cursor(), 1u);
  Keys(line, {keys::kDel});
  EXPECT_EQ(line.text(), "añ");
  Keys(line, {keys::kEnd, keys::kBackspace});
  EXPECT_EQ(line.text(), "a");
}

// A character of two cells, and a letter with its combining mark, are each one character to
// the cursor, and a line shows as many cells as it has.
TEST_F(LineEditing, ACharacterIsWhatTheScreenDrawsAsOne) {
  LineEditor line;
  Type(line, "漢字e\xCC\x81x");
  Keys(line, {keys::kLeft, keys::kLeft});
  EXPECT_EQ(line.cursor(), 2u);
  Keys(line, {keys::kBackspace});
  EXPECT_EQ(line.text(), "漢e\xCC\x81x");
  Keys(line, {keys::kDel});
  EXPECT_EQ(line.text(), "漢x");
  EXPECT_EQ(line.Show(10).cursor, 2);
  LineEditor wide;
  Type(wide, "漢字テスト");
  LineEditor::Shown shown = wide.Show(11);
  EXPECT_EQ(shown.text, "漢字テスト");
  EXPECT_EQ(shown.cursor, 10);
  shown = wide.Show(6);
  EXPECT_EQ(shown.text, "スト");
  EXPECT_EQ(shown.cursor, 4);
  Keys(wide, {keys::kHome});
  shown = wide.Show(6);
  EXPECT_EQ(shown.text, "漢字テ");
  EXPECT_EQ(shown.cursor, 0);
}

TEST_F(LineEditing, UpAndDownGoThroughTheHistoryAndBackToTheLineTyped) {
  std::vector<std::string> history = {"uno", "dos"};
  LineEditor line(&history);
  Type(line, "tr");
  line.Apply(keys::kUp);
  EXPECT_EQ(line.text(), "dos");
  EXPECT_EQ(line.cursor(), 3u);
  line.Apply(keys::kUp);
  EXPECT_EQ(line.text(), "uno");
  line.Apply(keys::kUp);  // the oldest stays
  EXPECT_EQ(line.text(), "uno");
  line.Apply(keys::kDown);
  EXPECT_EQ(line.text(), "dos");
  line.Apply(keys::kDown);
  EXPECT_EQ(line.text(), "tr");  // the line being typed comes back
  line.Apply(keys::kDown);
  EXPECT_EQ(line.text(), "tr");
  // An earlier line is edited and kept as a new one; the old one stays as it was.
  Keys(line, {keys::kUp, keys::kUp, 's'});
  line.Keep();
  EXPECT_EQ(history, (std::vector<std::string>{"uno", "dos", "unos"}));
  // Neither an empty line nor the latest one again is kept.
  LineEditor again(&history);
  again.Keep();
  Type(again, "unos");
  again.Keep();
  EXPECT_EQ(history.size(), 3u);
  // Without a history Up and Down change nothing.
  LineEditor plain;
  Type(plain, "x");
  Keys(plain, {keys::kUp, keys::kDown});
  EXPECT_EQ(plain.text(), "x");
}

TEST_F(LineEditing, ALongLineShowsThePartAroundTheCursor) {
  LineEditor line;
  Type(line, "0123456789");
  // The cursor after the last character takes a cell too.
  LineEditor::Shown shown = line.Show(11);
  EXPECT_EQ(shown.text, "0123456789");
  EXPECT_EQ(shown.cursor, 10);
  shown = line.Show(5);
  EXPECT_EQ(shown.text, "6789");
  EXPECT_EQ(shown.cursor, 4);
  // Moving left inside what is shown moves nothing else; past its start the view follows.
  Keys(line, {keys::kLeft, keys::kLeft});
  shown = line.Show(5);
  EXPECT_EQ(shown.text, "6789");
  EXPECT_EQ(shown.cursor, 2);
  Keys(line, {keys::kLeft, keys::kLeft, keys::kLeft});
  shown = line.Show(5);
  EXPECT_EQ(shown.text, "56789");
  EXPECT_EQ(shown.cursor, 0);
  Keys(line, {keys::kHome});
  shown = line.Show(5);
  EXPECT_EQ(shown.text, "01234");
  EXPECT_EQ(shown.cursor, 0);
  Keys(line, {keys::kEnd});
  shown = line.Show(5);
  EXPECT_EQ(shown.text, "6789");
  EXPECT_EQ(shown.cursor, 4);
}

}  // namespace
}  // namespace clientes::tabla

/*
 * Runs Alert on a scripted console and checks the box, the answer and what is left behind. Keys
 * and clicks are queued before the call, because Alert does not return until a wait ends in a
 * choice or Esc. By then it has put the screen back, so the drawn box is checked in
 * backend->waits, which holds one picture of the terminal per wait. The rules for lines, choices
 * and colours are also tested directly through the helpers. The no-alert flag outlasts a single
 * test, so the switch is tried in a child process.
 */
#include "report/alert.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "console/colour_spec.h"
#include "console/console.h"
#include "core/value_text.h"
#include "report/report_for_test.h"
#include "report/switches.h"

namespace clientes {
namespace {

// Builds the array that Alert takes as its choices. It can hold strings only, so tests that need
// other kinds among the elements call MakeArray themselves.
Value Strings(std::initializer_list<const char*> texts) {
  Array a;
  for (const char* t : texts) a.push_back(Value::String(t));
  return Value::MakeArray(std::move(a));
}

using AlertTest = ConsoleFixture;

// On 25 rows by 80 columns a single line counts 20 + 4 cells, which makes the inside 26 wide. Top
// is (24 - 5) / 2 + 0.5 = 10 and left is (79 - 28) / 2 + 0.5 = 26, so the opposite corner falls on
// row 14, column 53.
TEST_F(AlertTest, TwentyCharacterMessageWithQuitIsPlacedToTheCell) {
  backend->PushKey(keys::kEnter);
  EXPECT_EQ(Alert(Value::String("ABCDEFGHIJKLMNOPQRST"), Strings({"Quit"})).Int(), 1);

  ASSERT_EQ(backend->waits.size(), 1u);
  const ScreenModel& s = backend->waits[0];  // what the terminal showed while waiting
  const uint8_t normal = FirstPairAttribute("W+/R");
  const uint8_t highlight = FirstPairAttribute("W+/B");
  EXPECT_EQ(s.At(10, 26), (Cell{U'┌', normal}));
  EXPECT_EQ(s.At(10, 53), (Cell{U'┐', normal}));
  EXPECT_EQ(s.At(14, 26), (Cell{U'└', normal}));
  EXPECT_EQ(s.At(14, 53), (Cell{U'┘', normal}));
  for (int c = 27; c <= 52; ++c) {
    EXPECT_EQ(s.At(10, c).ch, U'─');
    EXPECT_EQ(s.At(14, c).ch, U'─');
  }
  for (int r = 11; r <= 13; ++r) {
    EXPECT_EQ(s.At(r, 26).ch, U'│');
    EXPECT_EQ(s.At(r, 53).ch, U'│');
  }
  EXPECT_EQ(RowText(s, 11, 27, 26), "   ABCDEFGHIJKLMNOPQRST   ");
  EXPECT_EQ(s.At(11, 30), (Cell{'A', normal}));
  EXPECT_EQ(RowText(s, 13, 27, 26), "           Quit           ");
  EXPECT_EQ(s.At(13, 36), (Cell{' ', normal}));
  // The highlight covers the blank on either side of the text as well. It starts at 26 + (26 - 8)
  // / 2 + 2 = 37, and six cells end at 42.
  for (int c = 37; c <= 42; ++c) EXPECT_EQ(s.At(13, c).attr, highlight) << c;
  EXPECT_EQ(s.At(13, 38).ch, 'Q');
  EXPECT_EQ(s.At(13, 43).attr, normal);
  EXPECT_EQ(s.At(9, 26), (Cell{' ', 7}));  // nothing outside the box
  EXPECT_EQ(s.At(10, 25), (Cell{' ', 7}));
  EXPECT_EQ(s.At(15, 53), (Cell{' ', 7}));
  EXPECT_EQ(s.At(14, 54), (Cell{' ', 7}));
}

// A string is cut after the last blank or tab within 58 cells, or at 58 when there is none, so 130
// letters give 58 + 58 + 14. In blank_at_58 the blank is itself the 58th cell: it still serves as
// the cut and is then trimmed, leaving 57. Empty parts between or after semicolons stay as empty
// lines. An array skips all this: its strings are neither split nor wrapped, and the number 5 is
// dropped.
TEST_F(AlertTest, LinesFromTheMessage) {
  const std::string seventy(70, 'x');
  const std::string long_words = std::string(50, 'a') + " " + std::string(20, 'b');
  const std::string blank_at_58 = std::string(57, 'c') + " " + std::string(10, 'd');
  const std::string tab_cut = std::string(50, 'e') + "  \t" + std::string(20, 'f');
  struct Case {
    Value message;
    std::vector<std::string> lines;
  } cases[] = {
      {Value::String("one;two;three;four"), {"one", "two", "three", "four"}},
      {Value::String("a;;b;"), {"a", "", "b", ""}},
      {Value::String(seventy), {std::string(58, 'x'), std::string(12, 'x')}},
      {Value::String(long_words), {std::string(50, 'a'), std::string(20, 'b')}},
      {Value::String(blank_at_58), {std::string(57, 'c'), std::string(10, 'd')}},
      // Cut at the tab; only blanks are trimmed from the end of the part that stays.
      {Value::String(tab_cut), {std::string(50, 'e') + "  \t", std::string(20, 'f')}},
      {Value::String(std::string(130, 'y')),
       {std::string(58, 'y'), std::string(58, 'y'), std::string(14, 'y')}},
      {Value::MakeArray({Value::String("x;y"), Value::Integer(5), Value::String(seventy)}),
       {"x;y", seventy}},
      {Value::Integer(42), {"42"}},
      {Value::Logical(true), {".T."}},
      {Value::MakeDate(DayNumber(2026, 12, 22)), {"12/22/26"}},
      {MakeBlock("MAIN", [](std::span<Value>) { return Value(); }), {"{||...}"}},
      {Value(), {"NIL"}},
  };
  for (const Case& c : cases) EXPECT_EQ(AlertLines(c.message), c.lines) << c.message.Type();
}

TEST_F(AlertTest, UnusableChoicesAreDroppedAndTheAnswerCountsTheRest) {
  // A single blank is not empty text, so it stays as a choice.
  EXPECT_EQ(AlertChoices(Value::MakeArray({Value::String(""), Value::Integer(3),
                                           Value::String("Yes"), Value(), Value::String(" ")})),
            (std::vector<std::string>{"Yes", " "}));
  EXPECT_EQ(AlertChoices(Value::MakeArray()), std::vector<std::string>{"Ok"});
  EXPECT_EQ(AlertChoices(Value::String("Yes")), std::vector<std::string>{"Ok"});

  // Right moves from "Yes" to "No". The answer is 2, the place among the usable choices, although
  // "No" is fourth in the array.
  PushKeys({keys::kRight, keys::kEnter});
  const Value choices = Value::MakeArray(
      {Value::String(""), Value::Integer(3), Value::String("Yes"), Value::String("No")});
  EXPECT_EQ(Alert(Value::String("Sure?"), choices).Int(), 2);
}

// Each half falls back by itself: "X/Y,W/B" loses only its normal pair, "R/G,bad" only its
// highlight. Without a highlight the normal pair is swapped and its foreground loses "+" and "*",
// so "GR+/B" gives "B/GR". A missing background becomes R in the normal pair and B in the
// highlight. In "/N" the slash comes first and does not split, so the whole text is taken as a
// foreground name and refused.
TEST_F(AlertTest, ColourArgument) {
  struct Case {
    Value colour;
    const char* normal;
    const char* highlight;
  } cases[] = {
      {Value(), "W+/R", "W+/B"},
      {Value::String(""), "W+/R", "W+/B"},
      {Value::String("GR+/B"), "GR+/B", "B/GR"},
      {Value::String(" N/W , W+/N* "), "N/W", "W+/N"},
      {Value::String("X/Y,W/B"), "W+/R", "W/B"},
      {Value::String("R/G,bad"), "R/G", "W+/B"},
      {Value::String("W"), "W/R", "R/W"},
      {Value::String("/N"), "W+/R", "R/W"},
      {Value::String("15/1,14"), "15/1", "14/B"},
      {Value::String("b*/rb,"), "b*/rb", "rb/b"},
      {Value::Integer(7), "W+/R", "W+/B"},
  };
  for (const Case& c : cases) {
    const AlertColours colours = AlertColoursOf(c.colour);
    EXPECT_EQ(colours.normal, c.normal) << (c.colour.IsString() ? c.colour.Str() : "");
    EXPECT_EQ(colours.highlight, c.highlight) << (c.colour.IsString() ? c.colour.Str() : "");
  }
}

// Three choices "Yes", "No", "Maybe" under "Pick": the choices row is 13 and the choices
// are shown from columns 30, 37 and 43.
TEST_F(AlertTest, KeysAndClicksPickAChoice) {
  // A choice reaches over both its blanks: "No" runs from 37 to 37 + 2 + 1 = 40, so a click at 41
  // is ignored and the Esc after it ends the wait. Letters are compared by the low byte, which
  // lets 'N' + 512 pick "No". With no event queued the key code is 0, which takes the current
  // choice.
  struct Case {
    const char* what;
    std::vector<InputEvent> events;
    int answer;
  } cases[] = {
      {"enter", {{keys::kEnter}}, 1},
      {"space", {{' '}}, 1},
      {"no key comes", {}, 1},
      {"esc", {{keys::kEsc}}, 0},
      {"right", {{keys::kRight}, {keys::kEnter}}, 2},
      {"left wraps to the last", {{keys::kLeft}, {keys::kEnter}}, 3},
      {"right wraps to the first",
       {{keys::kRight}, {keys::kRight}, {keys::kRight}, {keys::kEnter}},
       1},
      {"tab", {{keys::kTab}, {keys::kEnter}}, 2},
      {"shift tab", {{keys::kShiftTab}, {keys::kEnter}}, 3},
      {"hot letter", {{'m'}}, 3},
      {"hot letter in the low byte", {{'N' + 512}}, 2},
      {"other keys do nothing", {{'x'}, {keys::kUp}, {keys::kEnter}}, 1},
      {"click on the first blank of a choice", {{keys::kLeftButtonDown, 13, 37}}, 2},
      {"click on the last blank of a choice", {{keys::kLeftButtonDown, 13, 40}}, 2},
      {"click beside a choice", {{keys::kLeftButtonDown, 13, 41}, {keys::kEsc}}, 0},
      {"click on another row", {{keys::kLeftButtonDown, 12, 38}, {keys::kEsc}}, 0},
      {"click on the last choice", {{keys::kLeftButtonDown, 13, 49}}, 3},
  };
  for (const Case& c : cases) {
    for (const InputEvent& e : c.events) {
      // Only a click uses the row and column of its event.
      if (e.code == keys::kLeftButtonDown) {
        backend->PushClick(e.row, e.col);
      } else {
        backend->PushKey(e.code);
      }
    }
    const Value answer = Alert(Value::String("Pick"), Strings({"Yes", "No", "Maybe"}));
    EXPECT_EQ(answer.Int(), c.answer) << c.what;
    // An event left over would mean the box closed too early, and it would also be read by the
    // next case.
    EXPECT_EQ(backend->Pending(), 0u) << c.what;
  }
}

TEST_F(AlertTest, TheHighlightFollowsTheCurrentChoice) {
  PushKeys({keys::kRight, keys::kEnter});
  Alert(Value::String("Pick"), Strings({"Yes", "No", "Maybe"}));
  // Every key read has its own wait: the first picture is from before Right, the second from after
  // it.
  ASSERT_EQ(backend->waits.size(), 2u);
  const uint8_t normal = FirstPairAttribute("W+/R");
  const uint8_t highlight = FirstPairAttribute("W+/B");
  EXPECT_EQ(RowText(backend->waits[1], 13, 30, 20), " Yes    No    Maybe ");
  EXPECT_EQ(backend->waits[0].At(13, 31).attr, highlight);
  EXPECT_EQ(backend->waits[0].At(13, 38).attr, normal);
  EXPECT_EQ(backend->waits[1].At(13, 31).attr, normal);
  EXPECT_EQ(backend->waits[1].At(13, 38).attr, highlight);
}

// With one choice there is nowhere to move, so the four moves only lead to another wait. The fifth
// key closes the box, as letters match in either case.
TEST_F(AlertTest, SingleChoiceIgnoresMovesAndTakesItsLetter) {
  PushKeys({keys::kLeft, keys::kRight, keys::kTab, keys::kShiftTab, 'q'});
  EXPECT_EQ(Alert(Value::String("Error"), Strings({"Quit"})).Int(), 1);
  EXPECT_EQ(backend->waits.size(), 5u);
}

TEST_F(AlertTest, ScreenCursorAndBatchesAreAsBefore) {
  // A different letter on each row and alternating colours make a region put back in the wrong
  // place show up.
  for (int r = 0; r <= MaxRow(); ++r) {
    DispOutAt(r, 0, std::string(80, static_cast<char>('A' + r)), r % 2 ? "GR+/B" : "N/W");
  }
  DispOutAtUtf8(11, 30, "Ωλ€ outside code page 850");  // under the box, and back as it was
  SetPos(3, 7);
  SetCursor(2);
  // Two batches are left open on purpose. Alert has to close both for the box to reach the
  // terminal and open as many again before it returns.
  DispBegin();
  DispBegin();
  // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): the screen as it was
  const ScreenModel before = Screen();

  backend->PushKey(keys::kEsc);
  EXPECT_EQ(Alert(Value::String("one;two"), Strings({"Quit", "Retry"})).Int(), 0);

  ASSERT_EQ(backend->waits.size(), 1u);
  // Two lines get no extra 4 cells, so the choices set the width: 8 + 9 + 2 = 19. That gives top 9
  // and left 29, both halves cut down from 9.5 and 29.5.
  EXPECT_EQ(backend->waits[0].At(9, 29).ch, U'┌') << "the box is on the terminal while it waits";
  EXPECT_EQ(backend->waits[0].cursor_shape, 0);
  EXPECT_EQ(Screen().cells, before.cells);
  EXPECT_EQ(Row(), 3);
  EXPECT_EQ(Col(), 7);
  EXPECT_EQ(SetCursor(), 2);
  EXPECT_EQ(DispCount(), 2);
}

// The flag is settled once per run, so this runs in a fresh process of its own.
// A box that would be taller than the screen: the frame and the choice stay on it, and only
// the message lines that fit (21 on 25 rows) are shown.
TEST_F(AlertTest, ATallMessageIsCutButNeverItsFrameOrChoices) {
  // 30 lines are cut to 24 + 1 - 4 = 21 before the box is placed, so top is (24 - 25) / 2 + 0.5 =
  // 0 and bottom is 0 + 21 + 3 = 24.
  std::string message = "line 1";
  for (int i = 2; i <= 30; ++i) message += ";line " + std::to_string(i);
  backend->PushKey(keys::kEnter);
  EXPECT_EQ(Alert(Value::String(message), Strings({"Quit"})).Int(), 1);
  ASSERT_EQ(backend->waits.size(), 1u);
  const ScreenModel& s = backend->waits[0];
  EXPECT_EQ(s.At(0, 34).ch, U'┌');   // the top left corner on the first row
  EXPECT_EQ(s.At(24, 34).ch, U'└');  // the bottom left corner on the last
  EXPECT_EQ(RowText(s, 1, 35, 10), "  line 1  ");
  EXPECT_EQ(RowText(s, 21, 35, 10), "  line 21 ");
  EXPECT_EQ(RowText(s, 22, 35, 10), "          ");
  EXPECT_EQ(RowText(s, 23, 35, 10), "   Quit   ");
  EXPECT_EQ(s.At(23, 38).attr, FirstPairAttribute("W+/B"));
}

// On a display without colours both default pairs would show as bold reverse video: the
// selected choice must still differ from the message.
TEST_F(AlertTest, WithoutColoursTheSelectedChoiceIsReverseAndTheMessagePlain) {
  // Has to come before the call, as Alert asks the console about colours once, before it draws.
  backend->set_shows_colours(false);
  backend->PushKey(keys::kEnter);
  EXPECT_EQ(Alert(Value::String("ABCDEFGHIJKLMNOPQRST"), Strings({"Quit"})).Int(), 1);
  ASSERT_EQ(backend->waits.size(), 1u);
  const ScreenModel& s = backend->waits[0];
  EXPECT_EQ(s.At(11, 30), (Cell{'A', FirstPairAttribute("W/N")}));
  EXPECT_EQ(s.At(10, 26).attr, FirstPairAttribute("W/N"));
  EXPECT_EQ(s.At(13, 38), (Cell{'Q', FirstPairAttribute("N/W")}));
}

// The child process reports through its exit code, 0 when all three checks hold. The threadsafe
// style starts the test program anew, so the flag is not yet settled there. The queued Enter stays
// pending through both quiet calls, which shows that they read no key, and then closes the box
// that appears after __NoNoAlert.
TEST(AlertSwitch, NoAlertDrawsNothingAndAnswersNil) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("TORNELT", "x;//noalert", 1);
        auto owned = std::make_unique<HeadlessBackend>(25, 80);
        HeadlessBackend* backend = owned.get();
        InstallConsole(std::move(owned));
        const int presents = backend->presents();
        backend->PushKey(keys::kEnter);
        const bool quiet = Alert(Value::String("Error"), Value()).IsNil() &&
                           backend->presents() == presents && backend->Pending() == 1;
        // The flag was settled by the first call; switching the environment now changes nothing.
        unsetenv("TORNELT");
        const bool kept = Alert(Value::String("Error")).IsNil();
        __NoNoAlert();
        const bool shown_again = Alert(Value::String("Error")).Int() == 1;
        std::exit(quiet && kept && shown_again ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// This overload answers nil whether the flag is on or off, so nil here does not mean that boxes
// are suppressed.
TEST(AlertSwitch, WithoutArgumentsAnswersNil) { EXPECT_TRUE(Alert().IsNil()); }

}  // namespace
}  // namespace clientes

/*
 * Checks counts, cuts, conversions and padding of program text byte for byte in both encodings.
 * The first test relies on the start-up choice; the second switches to UTF-8 through a guard that
 * resets the process state, so the tests may run in either order.
 */
#include "core/program_text.h"

#include <gtest/gtest.h>

#include "core/process_state.h"
#include "core/value_text.h"

namespace clientes {
namespace {

// Runs a test body with the process's text in `encoding`, then back in the start-up state.
class InEncoding {
 public:
  explicit InEncoding(TextEncoding encoding) { UseProgramTextEncoding(encoding); }
  // Runs even when a failed assertion returns early from the body.
  ~InEncoding() { ResetProcessState(); }
};

TEST(ProgramText, CodePage850CountsBytes) {
  ASSERT_EQ(ProgramTextEncoding(), TextEncoding::kCodePage850);
  EXPECT_EQ(CharacterCount("a\xA4o"), 3u);  // "año"
  EXPECT_EQ(PrefixBytes("a\xA4o", 2), 2u);
  EXPECT_EQ(ProgramTextToUtf8("a\xA4o"), "a\xC3\xB1o");
  // The euro sign's three bytes are one character the code page lacks, hence a single "?".
  EXPECT_EQ(Utf8ToProgramText("a\xC3\xB1o \xE2\x82\xAC"), "a\xA4o ?");
  EXPECT_EQ(CodePage850ToProgramText("\xDA\xC4"), "\xDA\xC4");
  EXPECT_EQ(PadR("a\xA4o", 2), "a\xA4");
  EXPECT_EQ(PadL("a\xA4o", 5), "  a\xA4o");
}

TEST(ProgramText, Utf8CountsCharacters) {
  const InEncoding utf8(TextEncoding::kUtf8);
  const std::string text = "a\xC3\xB1o \xE2\x82\xAC \xF0\x9F\x98\x80";  // "año € 😀"
  // The seven characters take 1+2+1+1+3+1+4 = 13 bytes.
  EXPECT_EQ(CharacterCount(text), 7u);
  EXPECT_EQ(PrefixBytes(text, 2), 3u);
  EXPECT_EQ(PrefixBytes(text, 99), text.size());
  EXPECT_EQ(DecodeProgramChar("\xE2\x82\xAC").code_point, U'\u20AC');
  EXPECT_EQ(ProgramTextToUtf8(text), text);
  EXPECT_EQ(CodePage850ToProgramText("\xDA\xC4"), "\xE2\x94\x8C\xE2\x94\x80");
  std::string out;
  AppendProgramChar(U'\u20AC', out);
  EXPECT_EQ(out, "\xE2\x82\xAC");
  // Padding and cutting keep whole characters; a stray byte counts as one.
  EXPECT_EQ(PadR(text, 2), "a\xC3\xB1");
  EXPECT_EQ(PadR("\xC3\xB1", 3), "\xC3\xB1  ");
  EXPECT_EQ(PadL("\xE2\x82\xAC", 3), "  \xE2\x82\xAC");
  // The literal is split because b is a hex digit and would otherwise join the escape.
  EXPECT_EQ(CharacterCount("a\xFF"
                           "b"),
            3u);
  EXPECT_EQ(PadR("\xFF\xC3\xB1x", 2), "\xFF\xC3\xB1");
  EXPECT_EQ(LenVal(Value::String("a\xC3\xB1o"), Value(), Value()), 3);
}

}  // namespace
}  // namespace clientes

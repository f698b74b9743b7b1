// What a long wait says on the status line.
#include "tabla/waiting.h"

#include <gtest/gtest.h>

#include <string>

#include "core/program_text.h"

namespace clientes::tabla {
namespace {

TEST(WaitMessage, SaysWhatItWaitsForHowLongAndHowToEndIt) {
  UseProgramTextEncoding(TextEncoding::kUtf8);
  EXPECT_EQ(WaitMessage(true, "Reading t", 0, 80),
            " Waiting for another program's lock on the file  │ Esc stops waiting");
  EXPECT_EQ(WaitMessage(true, "Reading t", 12, 80),
            " Waiting for another program's lock on the file (12 s)  │ Esc stops waiting");
  EXPECT_EQ(WaitMessage(false, "Counting the records of t", 3, 80),
            " Counting the records of t... (3 s)  │ Esc stops");
  // A long name gives way to the way out.
  const std::string long_activity = "Counting the records of " + std::string(100, 'x');
  const std::string message = WaitMessage(false, long_activity, 3, 80);
  EXPECT_EQ(CharacterCount(message), 80u) << message;
  EXPECT_TRUE(message.ends_with("xx… (3 s)  │ Esc stops")) << message;
  UseProgramTextEncoding(TextEncoding::kCodePage850);
}

}  // namespace
}  // namespace clientes::tabla

// The status line gives way name first, then the field; the record and the message are
// never cut, a long message going above it between words.
#include "tabla/status_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/program_text.h"

namespace clientes::tabla {
namespace {

constexpr int kWidth = 80;

// Each case gives the parts of a status and the exact lines expected at width 80, then checks the
// widths apart from the texts.
TEST(StatusLine, TheNameGivesWayFirstAndTheRecordAndTheMessageAreNeverCut) {
  UseProgramTextEncoding(TextEncoding::kUtf8);
  const std::string long_name(200, 'n');
  // The ñ is one character but two bytes in UTF-8, so counting bytes would misjudge the width.
  // Wrapped at 78, the first piece ends after "deal ", because "more" would reach 79.
  const std::string message_100 =
      "\"Peña 410000\" not found below, and this message goes on to say a good deal more "
      "than fits one line";
  struct Case {
    const char* what;
    Status status;
    std::vector<std::string> lines;
  };
  // The long name in the third case: the tail takes 43 characters and the leading blank 1, which
  // leaves 36, so 35 letters and the mark. In the case of "ordenada" the whole line would take 83;
  // without the field it takes 67 and fits.
  const Case cases[] = {
      {"all fits",
       {"Clientes", "record 5 of 9", "id: Long Integer", ""},
       {" Clientes  │ record 5 of 9  │ id: Long Integer"}},
      {"the message beside",
       {"Clientes", "record 5", "id: Long Integer", "\"x\" not found below"},
       {" Clientes  │ record 5  │ id: Long Integer  │ \"x\" not found below"}},
      {"a long name cut with a mark",
       {long_name, "record 1001 of 1000", "id: Long Integer", ""},
       {" " + std::string(35, 'n') + "…  │ record 1001 of 1000  │ id: Long Integer"}},
      {"a long name cut further for the message",
       {long_name, "record 7", "id: Long Integer", "\"x\" not found"},
       {" " + std::string(29, 'n') + "…  │ record 7  │ id: Long Integer  │ \"x\" not found"}},
      {"a message too long for the line goes above, between words",
       {"Clientes", "record 5", "id: Long Integer", message_100},
       {" \"Peña 410000\" not found below, and this message goes on to say a good deal ",
        " more than fits one line", " Clientes  │ record 5  │ id: Long Integer"}},
      {"the field gives way to the message",
       {"ordenada", "record 1 of 2000000", "nombre: Memo", "Stopped; the table is as it was"},
       {" ordenada  │ record 1 of 2000000  │ Stopped; the table is as it was"}},
      {"a field too long goes",
       {"Clientes", "record 5", std::string(70, 'f') + ": Text (10)", ""},
       {" Clientes  │ record 5"}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> lines = StatusLines(c.status, kWidth);
    EXPECT_EQ(lines, c.lines) << c.what;
    for (const std::string& line : lines) {
      EXPECT_LE(CharacterCount(line), static_cast<size_t>(kWidth)) << c.what;
    }
    if (c.status.table.size() > static_cast<size_t>(kWidth)) {
      // A name longer than the screen must be cut, so the status line, which is the last one, has
      // to fill the width exactly; a shorter line would mean the name was cut too far.
      EXPECT_EQ(CharacterCount(lines.back()), static_cast<size_t>(kWidth))
          << c.what << ": a cut name leaves no room unused";
    }
  }
  // Puts the encoding back for tests that run later in the same process. The checks above are
  // EXPECT ones, which do not leave the test when they fail, so this line is still reached.
  UseProgramTextEncoding(TextEncoding::kCodePage850);
}

}  // namespace
}  // namespace clientes::tabla

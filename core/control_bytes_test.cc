/*
 * Runs the copying form, which masks through the in-place one, over all 256 byte values and over
 * mixed text with line feeds masked and kept.
 */
#include "core/control_bytes.h"

#include <gtest/gtest.h>

namespace clientes {
namespace {

TEST(ControlBytes, EveryControlByteBecomesAQuestionMark) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string masked = WithoutControlBytes(all);
  ASSERT_EQ(masked.size(), 256u);
  for (int b = 0; b < 256; ++b) {
    const bool control = b < 32 || b == 127;
    EXPECT_EQ(masked[static_cast<size_t>(b)], control ? '?' : static_cast<char>(b)) << b;
  }
}

TEST(ControlBytes, LineFeedsStayOnlyWhenKept) {
  const std::string text = "a\x1b]0;title\x07\nb\r\n\x7f";
  EXPECT_EQ(WithoutControlBytes(text), "a?]0;title??b???");
  // Only the line feed is spared: the carriage return before it still becomes "?".
  EXPECT_EQ(WithoutControlBytes(text, LineFeeds::kKept), "a?]0;title?\nb?\n?");
  // Code page 850 letters and UTF-8 sequences are not control bytes.
  EXPECT_EQ(WithoutControlBytes("a\xA4o a\xC3\xB1o"), "a\xA4o a\xC3\xB1o");
}

}  // namespace
}  // namespace clientes

#include "unicode/screen_clusters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/code_page_850.h"
#include "core/utf8.h"

namespace clientes {
namespace {

// A text's clusters as "base+marks:cells" pieces, in UTF-8.
std::vector<std::string> Clusters(std::string_view text) {
  std::vector<std::string> pieces;
  ScreenClusters clusters(text);
  while (clusters.Next()) {
    std::string piece;
    if (clusters.cells() > 0) AppendUtf8(clusters.base(), piece);
    for (char32_t mark : clusters.marks()) AppendUtf8(mark, piece);
    pieces.push_back(piece + ":" + std::to_string(clusters.cells()));
  }
  return pieces;
}

using Pieces = std::vector<std::string>;

TEST(ScreenClusters, EachCharacterTakesTheCellsATerminalGivesIt) {
  struct Case {
    const char* text;
    Pieces clusters;
  };
  const Case cases[] = {
      {"ab", {"a:1", "b:1"}},
      {"漢字", {"漢:2", "字:2"}},
      {"a😀b", {"a:1", "😀:2", "b:1"}},
      {"ＡＢ", {"Ａ:2", "Ｂ:2"}},
      // A combining mark is drawn with its base, however many follow it.
      {"e\u0301x", {"e\u0301:1", "x:1"}},
      {"a\u0323\u0302", {"a\u0323\u0302:1"}},
      // Zero-width characters are dropped, with the cluster before them.
      {"a\u200Bb", {"a:1", "b:1"}},
      {"\u200B\uFEFFb", {"b:1"}},
      {"\u200B", {":0"}},
      {"\u2764\uFE0F", {"\u2764:1"}},  // no emoji presentation: terminals disagree on its width
      // An emoji sequence: each emoji its own two cells, the joiners dropped.
      {"\U0001F468\u200D\U0001F469", {"\U0001F468:2", "\U0001F469:2"}},
      // A mark with nothing before it in its cluster stands on a dotted circle.
      {"\u0301a", {"\u25CC\u0301:1", "a:1"}},
      {"\x01\u0301", {"?:1", "\u25CC\u0301:1"}},
      // Controls, unassigned code points and line separators are one "?" each.
      {"\t\n\x7f", {"?:1", "?:1", "?:1"}},
      {"\u0378\u2028\u0085", {"?:1", "?:1", "?:1"}},
      // Each byte that is not UTF-8 is one replacement character.
      {"\xff\xc3", {"\uFFFD:1", "\uFFFD:1"}},
      {"\xff\u0301", {"\uFFFD:1", "\u25CC\u0301:1"}},
      {"\u00AD", {"\u00AD:1"}},  // the soft hyphen, drawn as a hyphen
  };
  for (const Case& c : cases) EXPECT_EQ(Clusters(c.text), c.clusters) << c.text;
}

TEST(ScreenClusters, AppearancesAsAUtf8TerminalDrawsThemWhateverTheProgramsLocale) {
  struct Case {
    char32_t ch;
    Appearance appearance;
  };
  const Case cases[] = {
      {U'a', Appearance::kSingle},
      {U'ñ', Appearance::kSingle},
      {U'─', Appearance::kSingle},
      {U'\u00A0', Appearance::kSingle},
      {U'Ω', Appearance::kSingle},
      {U'€', Appearance::kSingle},
      {U'\uFFFD', Appearance::kSingle},
      {U'\uE000', Appearance::kSingle},  // private use, as terminal fonts draw it
      {U'中', Appearance::kDouble},
      {U'\U0001F600', Appearance::kDouble},
      {U'\uFF21', Appearance::kDouble},
      {U'\u0301', Appearance::kMark},
      {U'\u20DD', Appearance::kMark},  // an enclosing mark
      {U'\u200B', Appearance::kDropped},
      {U'\uFEFF', Appearance::kDropped},
      {U'\x01', Appearance::kUndrawable},
      {U'\x7f', Appearance::kUndrawable},
      {U'\u0085', Appearance::kUndrawable},
      {U'\u0378', Appearance::kUndrawable},
      {char32_t{0xD800}, Appearance::kUndrawable},
      {char32_t{0x110000}, Appearance::kUndrawable},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AppearanceOf(c.ch), c.appearance) << std::hex << uint32_t{c.ch};
}

TEST(ScreenClusters, EveryCharacterOfCodePage850TakesOneCell) {
  for (size_t byte = 0x20; byte < 256; ++byte) {
    if (byte == 0x7F) continue;
    EXPECT_EQ(CellsOf(kCodePage850[byte]), 1) << byte;
  }
}

TEST(ScreenClusters, WidthsAndCutsKeepClustersWhole) {
  EXPECT_EQ(Utf8Cells("abc"), 3u);
  EXPECT_EQ(Utf8Cells("漢字テスト中文"), 14u);
  EXPECT_EQ(Utf8Cells("a😀b"), 4u);
  EXPECT_EQ(Utf8Cells("e\u0301\u200B"), 1u);
  EXPECT_EQ(Utf8Cells("a\tb"), 3u);
  const std::string text = "a漢e\u0301\u200Bz";
  EXPECT_EQ(Utf8PrefixBytes(text, 0), 0u);
  EXPECT_EQ(Utf8PrefixBytes(text, 1), 1u);
  EXPECT_EQ(Utf8PrefixBytes(text, 2), 1u);  // half a wide character is none of it
  EXPECT_EQ(Utf8PrefixBytes(text, 3), 4u);
  EXPECT_EQ(Utf8PrefixBytes(text, 4), text.size() - 1);  // the mark and the dropped space
  EXPECT_EQ(Utf8PrefixBytes(text, 99), text.size());
  EXPECT_EQ(Utf8LastClusterStart(text), text.size() - 1);
  EXPECT_EQ(Utf8LastClusterStart("ae\u0301"), 1u);
  EXPECT_EQ(Utf8LastClusterStart(""), 0u);
}

}  // namespace
}  // namespace clientes

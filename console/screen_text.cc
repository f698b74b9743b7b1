/*
 * Measures, cuts and pads program text by screen cells: in code page 850 each byte is one cell,
 * while in UTF-8 the cluster functions do the counting.
 */
#include "console/screen_text.h"

#include <algorithm>

#include "core/program_text.h"
#include "unicode/screen_clusters.h"

namespace clientes {

namespace {
bool Utf8() noexcept { return ProgramTextEncoding() == TextEncoding::kUtf8; }

// A negative width counts as zero; cast directly, it would become a huge size.
size_t Cells(int n) noexcept { return static_cast<size_t>(std::max(n, 0)); }
}  // namespace

size_t TextCells(std::string_view text) noexcept { return Utf8() ? Utf8Cells(text) : text.size(); }

size_t PrefixBytesInCells(std::string_view text, size_t cells) noexcept {
  return Utf8() ? Utf8PrefixBytes(text, cells) : std::min(cells, text.size());
}

size_t SuffixStartInCells(std::string_view text, size_t cells) noexcept {
  if (!Utf8()) return text.size() > cells ? text.size() - cells : 0;
  size_t over = Utf8Cells(text) > cells ? Utf8Cells(text) - cells : 0;
  ScreenClusters clusters(text);
  while (over > 0 && clusters.Next()) over -= std::min(over, static_cast<size_t>(clusters.cells()));
  // In UTF-8, "中b" cut to one cell has 2 cells over; 中 is skipped whole and the result is 3, the
  // start of b.
  return over > 0 || !clusters.Next() ? text.size() : clusters.offset();
}

size_t LastCharacterStart(std::string_view text) noexcept {
  if (text.empty()) return 0;
  return Utf8() ? Utf8LastClusterStart(text) : text.size() - 1;
}

std::string PadRCells(std::string_view text, int n) {
  std::string padded(text.substr(0, PrefixBytesInCells(text, Cells(n))));
  // The fill is counted from the cut text, since a wide character that does not fit leaves a cell
  // free.
  padded.append(Cells(n) - TextCells(padded), ' ');
  return padded;
}

std::string PadLCells(std::string_view text, int n) {
  std::string padded(text.substr(0, PrefixBytesInCells(text, Cells(n))));
  padded.insert(0, Cells(n) - TextCells(padded), ' ');
  return padded;
}

}  // namespace clientes

// How UTF-8 text shows on a character screen, as a terminal draws it: each character takes
// one cell, two (a character of double width: CJK ideographs, fullwidth forms, most emoji)
// or none, and a grapheme cluster's combining marks are drawn in the cell of the character
// they belong to.
//
// The text is read as screen clusters, each one cell or two: a character and the combining
// marks after it in its grapheme cluster. What a terminal would draw without a cell of its
// own or not at all is never drawn as itself:
// - a default-ignorable character (zero-width space and joiners, variation selectors, the
//   byte order mark) shows nothing: it is dropped;
// - a control character, an unassigned code point, a line or paragraph separator shows as one
//   "?";
// - a combining mark with no character before it in its cluster (at the start of the text,
//   after a control) is drawn on a dotted circle (U+25CC), as type books show one;
// - a byte that is not UTF-8 is one U+FFFD (core/utf8.h).
// Other characters of a cluster that take cells of their own (the parts of an emoji
// sequence, a spacing mark) are each a screen cluster of their own, so that every terminal
// gives them the cells counted here. The soft hyphen takes one cell (terminals draw it as a
// hyphen).
//
// Widths, categories and cluster boundaries are utf8proc's. Plain functions; nothing here
// fails.
#ifndef CLIENTES_UNICODE_SCREEN_CLUSTERS_H_
#define CLIENTES_UNICODE_SCREEN_CLUSTERS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/utf8.h"

namespace clientes {

// How one character shows when it stands alone.
enum class Appearance : uint8_t {
  kSingle,      // one cell
  kDouble,      // two cells
  kMark,        // no cell: drawn over the character before it in its cluster
  kDropped,     // nothing at all
  kUndrawable,  // one "?"
};
Appearance AppearanceOf(char32_t ch) noexcept;

// The cells a character takes alone: 1, 2, or 0 for a mark or a dropped character.
int CellsOf(char32_t ch) noexcept;

inline constexpr char32_t kDottedCircle = U'\u25CC';
// A cell keeps no more of a cluster's marks than this.
inline constexpr size_t kMaxMarks = 8;

// Reads a UTF-8 text as screen clusters, from its start.
class ScreenClusters {
 public:
  explicit ScreenClusters(std::string_view utf8) noexcept : rest_(utf8) {}

  // Moves to the next cluster; false at the end of the text. Dropped characters count with
  // the cluster before them (at the start of the text, with the one after them); a text of
  // dropped characters alone is one cluster of 0 cells.
  bool Next() noexcept;

  // The current cluster.
  char32_t base() const noexcept { return base_; }  // what its cells show
  // Drawn over the base, in their order (the first kMaxMarks of them).
  std::u32string_view marks() const noexcept { return {marks_.data(), mark_count_}; }
  int cells() const noexcept { return cells_; }       // 1, 2, or 0 (dropped alone)
  size_t bytes() const noexcept { return bytes_; }    // of the text it takes
  size_t offset() const noexcept { return offset_; }  // where it starts in the text

 private:
  // The character the text goes on with, and whether a cluster boundary lies before it.
  struct Peeked {
    Utf8Char ch;
    Appearance appearance;
    bool boundary;
  };
  // The next character, read once however often it is looked at (the boundary rules keep
  // a state that each pair of characters advances exactly once).
  const Peeked& Peek() noexcept;
  // Takes the character Peek gave into the current cluster.
  void Consume() noexcept;

  std::string_view rest_;
  size_t consumed_ = 0;  // bytes of the text read so far
  char32_t base_ = U' ';
  std::array<char32_t, kMaxMarks> marks_{};
  size_t mark_count_ = 0;
  int cells_ = 0;
  size_t bytes_ = 0;
  size_t offset_ = 0;
  std::optional<Peeked> peeked_;
  // The last character read (none at the start and after a byte that is not UTF-8) and the
  // boundary rules' state, carried from cluster to cluster.
  std::optional<char32_t> previous_;
  int32_t break_state_ = 0;
};

// The cells a UTF-8 text takes.
size_t Utf8Cells(std::string_view utf8) noexcept;

// The bytes of the longest start of a UTF-8 text, in whole clusters, that takes at most
// `cells` cells (the dropped characters after its last cluster included).
size_t Utf8PrefixBytes(std::string_view utf8, size_t cells) noexcept;

// Where the last cluster of a UTF-8 text starts (0 for an empty text).
size_t Utf8LastClusterStart(std::string_view utf8) noexcept;

}  // namespace clientes

#endif  // CLIENTES_UNICODE_SCREEN_CLUSTERS_H_

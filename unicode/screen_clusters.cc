/*
 * Splits UTF-8 text into the clusters a terminal draws, and measures and cuts text by them.
 * AppearanceOf sorts a code point by range, category and width; Peek decodes one character and
 * adds its appearance and boundary, Next decides whether it joins the current cluster, and Consume
 * moves past it. A character that does not join waits in peeked_ for the following Next. The
 * functions at the end each walk the text with a ScreenClusters of their own.
 */
#include "unicode/screen_clusters.h"

#include <utf8proc.h>

#include "core/utf8.h"

namespace clientes {

namespace {

int32_t CodePoint(char32_t ch) { return static_cast<int32_t>(ch); }

}  // namespace

Appearance AppearanceOf(char32_t ch) noexcept {
  if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0)) return Appearance::kUndrawable;
  if (ch < 0x7F) return Appearance::kSingle;
  if (ch == U'\u00AD') return Appearance::kSingle;  // ignorable, but drawn as a hyphen
  if (ch > 0x10FFFF) return Appearance::kUndrawable;
  switch (utf8proc_category(CodePoint(ch))) {
    case UTF8PROC_CATEGORY_CN:
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
      return Appearance::kUndrawable;
    default:
      break;
  }
  // Tested before the categories below: variation selectors such as U+FE0F are nonspacing marks
  // too and would otherwise come out as kMark.
  if (utf8proc_get_property(CodePoint(ch))->ignorable) return Appearance::kDropped;
  const int width = utf8proc_charwidth(CodePoint(ch));
  if (width >= 2) return Appearance::kDouble;
  if (width == 1) return Appearance::kSingle;
  switch (utf8proc_category(CodePoint(ch))) {
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_ME:
      return Appearance::kMark;
    case UTF8PROC_CATEGORY_MC:
      // A spacing mark: terminals that count widths by the C library give it a cell.
      return Appearance::kSingle;
    default:
      return Appearance::kUndrawable;
  }
}

int CellsOf(char32_t ch) noexcept {
  switch (AppearanceOf(ch)) {
    case Appearance::kDouble:
      return 2;
    case Appearance::kMark:
    case Appearance::kDropped:
      return 0;
    default:
      return 1;
  }
}

const ScreenClusters::Peeked& ScreenClusters::Peek() noexcept {
  if (!peeked_) {
    const Utf8Char ch = DecodeUtf8(rest_);
    // A byte that is not UTF-8 stands alone: no cluster runs through it.
    bool boundary = true;
    // With no well-formed character on either side there is no pair to judge, so the rules start
    // afresh and the boundary stands: a mark after a stray byte cannot join it.
    if (!ch.valid || !previous_) {
      break_state_ = 0;
    } else {
      boundary = utf8proc_grapheme_break_stateful(CodePoint(*previous_), CodePoint(ch.code_point),
                                                  &break_state_);
    }
    peeked_ = Peeked{ch, ch.valid ? AppearanceOf(ch.code_point) : Appearance::kSingle, boundary};
  }
  return *peeked_;
}

// Needs a Peek before it. ch refers into peeked_, so the reset comes last.
void ScreenClusters::Consume() noexcept {
  const Utf8Char& ch = peeked_->ch;
  previous_ = ch.valid ? std::optional<char32_t>(ch.code_point) : std::nullopt;
  bytes_ += ch.length;
  consumed_ += ch.length;
  rest_.remove_prefix(ch.length);
  peeked_.reset();
}

bool ScreenClusters::Next() noexcept {
  if (rest_.empty()) return false;
  offset_ = consumed_;
  bytes_ = 0;
  cells_ = 0;
  base_ = U' ';
  mark_count_ = 0;
  while (!rest_.empty()) {
    const Peeked& next = Peek();
    // The first character, dropped ones, and the first shown one after dropped ones join
    // the cluster; once it shows something, only the marks of its grapheme cluster do.
    const bool joins = bytes_ == 0 || next.appearance == Appearance::kDropped || cells_ == 0 ||
                       (next.appearance == Appearance::kMark && !next.boundary);
    if (!joins) break;
    switch (next.appearance) {
      case Appearance::kDropped:
        break;
      case Appearance::kMark:
        if (cells_ == 0) {
          base_ = kDottedCircle;
          cells_ = 1;
        }
        // Marks past the limit are not kept but are still consumed, so bytes() covers them and the
        // next cluster starts after them.
        if (mark_count_ < kMaxMarks) marks_[mark_count_++] = next.ch.code_point;
        break;
      case Appearance::kUndrawable:
        base_ = U'?';
        cells_ = 1;
        break;
      case Appearance::kSingle:
      case Appearance::kDouble:
        base_ = next.ch.valid ? next.ch.code_point : kReplacementCharacter;
        cells_ = next.appearance == Appearance::kDouble ? 2 : 1;
        break;
    }
    Consume();
  }
  return true;
}

size_t Utf8Cells(std::string_view utf8) noexcept {
  size_t cells = 0;
  // ASCII, the most of any text, a byte at a time.
  size_t ascii = 0;
  while (ascii < utf8.size() && static_cast<unsigned char>(utf8[ascii]) >= 0x20 &&
         static_cast<unsigned char>(utf8[ascii]) < 0x7F) {
    ++ascii;
  }
  if (ascii == utf8.size()) return ascii;
  ScreenClusters clusters(utf8);
  while (clusters.Next()) cells += static_cast<size_t>(clusters.cells());
  return cells;
}

size_t Utf8PrefixBytes(std::string_view utf8, size_t cells) noexcept {
  ScreenClusters clusters(utf8);
  size_t taken = 0, end = 0;
  while (clusters.Next()) {
    taken += static_cast<size_t>(clusters.cells());
    // end keeps the last cluster that fitted. Clusters of 0 cells pass even when cells is 0, so a
    // lone U+200B gives 3 bytes.
    if (taken > cells) break;
    end = clusters.offset() + clusters.bytes();
  }
  return end;
}

size_t Utf8LastClusterStart(std::string_view utf8) noexcept {
  ScreenClusters clusters(utf8);
  size_t last = 0;
  while (clusters.Next()) last = clusters.offset();
  return last;
}

}  // namespace clientes

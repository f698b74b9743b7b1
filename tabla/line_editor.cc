/*
 * Edits one line of text held as bytes, with the cursor kept as a byte offset that Before and
 * After step by whole characters. Apply turns a key into a move, an edit or a step through the
 * history, and Show works out the visible part from the same text and cursor. first_ carries over
 * from one Show to the next, so a long line's view depends on what was shown before.
 */
#include "tabla/line_editor.h"

#include <algorithm>
#include <string_view>

#include "console/console.h"
#include "console/screen_text.h"

namespace clientes::tabla {

bool LineEditor::Apply(int key) {
  const size_t newest = history_ ? history_->size() : 0;
  switch (key) {
    case keys::kLeft:
      cursor_ = Before();
      return true;
    case keys::kRight:
      cursor_ = After();
      return true;
    case keys::kHome:
      cursor_ = 0;
      return true;
    case keys::kEnd:
      cursor_ = text_.size();
      return true;
    case keys::kBackspace: {
      const size_t from = Before();
      Erase(from, cursor_);
      // Erase leaves cursor_ alone, so it is moved here, after its old value has served as the end
      // of the range.
      cursor_ = from;
      return true;
    }
    case keys::kDel:
      Erase(cursor_, After());
      return true;
    case keys::kUp:
      if (history_ == nullptr || recalled_ == 0) return true;
      // Saved only when leaving the typed line: a second Up would otherwise overwrite it with a
      // recalled one. Edits to a recalled line are dropped by the next step that replaces the
      // text.
      if (recalled_ == newest) typed_ = text_;
      Set((*history_)[--recalled_]);
      return true;
    case keys::kDown:
      if (history_ == nullptr || recalled_ >= newest) return true;
      ++recalled_;
      Set(recalled_ == newest ? typed_ : (*history_)[recalled_]);
      return true;
    default:
      break;
  }
  const std::string characters = KeyCharacterText(key);
  if (characters.empty()) return false;
  Insert(characters);
  return true;
}

size_t LineEditor::cursor() const noexcept {
  size_t characters = 0;
  for (size_t at = 0; at < cursor_; at = NextCharacterEnd(text_, at)) ++characters;
  return characters;
}

LineEditor::Shown LineEditor::Show(int room) {
  const size_t cells = static_cast<size_t>(std::max(room, 1));
  const std::string_view text = text_;
  // The cursor after the last character takes a cell of its own.
  if (TextCells(text) + 1 <= cells) {
    first_ = 0;
  } else {
    first_ = std::min(first_, cursor_);
    // With "0123456789", the cursor at 10 and 5 cells, first_ advances from 0 to 6: "6789" takes 4
    // cells and the cursor the fifth.
    while (first_ < cursor_ && TextCells(text.substr(first_, cursor_ - first_)) + 1 > cells) {
      first_ = NextCharacterEnd(text, first_);
    }
    // No room is left blank at the end while the start is cut.
    first_ = std::min(first_, SuffixStartInCells(text, cells - 1));
  }
  const std::string_view shown = text.substr(first_);
  return {std::string(shown.substr(0, PrefixBytesInCells(shown, cells))),
          static_cast<int>(TextCells(text.substr(first_, cursor_ - first_)))};
}

void LineEditor::Keep() {
  if (history_ == nullptr || text_.empty()) return;
  if (history_->empty() || history_->back() != text_) history_->push_back(text_);
  recalled_ = history_->size();
}

void LineEditor::Set(std::string text) {
  text_ = std::move(text);
  cursor_ = text_.size();
}

void LineEditor::Insert(const std::string& characters) {
  text_.insert(cursor_, characters);
  cursor_ += characters.size();
}

void LineEditor::Erase(size_t from, size_t to) { text_.erase(from, to - from); }

size_t LineEditor::Before() const noexcept {
  return LastCharacterStart(std::string_view(text_).substr(0, cursor_));
}

size_t LineEditor::After() const noexcept { return NextCharacterEnd(text_, cursor_); }

}  // namespace clientes::tabla

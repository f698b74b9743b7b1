#include "tabla/line_editor.h"

#include <algorithm>

#include "console/console.h"
#include "core/program_text.h"

namespace clientes::tabla {
namespace {

size_t ByteOf(const std::string& text, size_t characters) { return PrefixBytes(text, characters); }

}  // namespace

bool LineEditor::Apply(int key) {
  const size_t length = CharacterCount(text_);
  const size_t newest = history_ ? history_->size() : 0;
  switch (key) {
    case keys::kLeft:
      if (cursor_ > 0) --cursor_;
      return true;
    case keys::kRight:
      if (cursor_ < length) ++cursor_;
      return true;
    case keys::kHome:
      cursor_ = 0;
      return true;
    case keys::kEnd:
      cursor_ = length;
      return true;
    case keys::kBackspace:
      if (cursor_ > 0) Erase(--cursor_);
      return true;
    case keys::kDel:
      if (cursor_ < length) Erase(cursor_);
      return true;
    case keys::kUp:
      if (history_ == nullptr || recalled_ == 0) return true;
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

LineEditor::Shown LineEditor::Show(int room) {
  const size_t cells = static_cast<size_t>(std::max(room, 1));
  const size_t length = CharacterCount(text_);
  // The cursor after the last character takes a cell of its own.
  if (length + 1 <= cells) {
    first_ = 0;
  } else {
    if (cursor_ < first_) first_ = cursor_;
    if (cursor_ >= first_ + cells) first_ = cursor_ - cells + 1;
    // No room is left blank at the end while the start is cut.
    first_ = std::min(first_, length + 1 - cells);
  }
  const size_t from = ByteOf(text_, first_);
  const size_t to = ByteOf(text_, first_ + cells);
  return {text_.substr(from, to - from), static_cast<int>(cursor_ - first_)};
}

void LineEditor::Keep() {
  if (history_ == nullptr || text_.empty()) return;
  if (history_->empty() || history_->back() != text_) history_->push_back(text_);
  recalled_ = history_->size();
}

void LineEditor::Set(std::string text) {
  text_ = std::move(text);
  cursor_ = CharacterCount(text_);
}

void LineEditor::Insert(const std::string& characters) {
  text_.insert(ByteOf(text_, cursor_), characters);
  cursor_ += CharacterCount(characters);
}

void LineEditor::Erase(size_t at) {
  const size_t from = ByteOf(text_, at);
  text_.erase(from, ByteOf(text_, at + 1) - from);
}

}  // namespace clientes::tabla

/*
 * Recognises a query that asks for one whole table, "SELECT * FROM name" with an optional
 * semicolon, and returns the table's name. WholeTableQuery moves a Scanner over the text: each
 * call tries one piece at the current position and steps past it on success, so the order of the
 * calls is the grammar.
 */
#include "platform/data/query_text.h"

#include <cctype>

namespace clientes {
namespace {

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  // Skips white space; true when at least one character was skipped.
  bool SkipBlanks() {
    const size_t start = pos_;
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    return pos_ > start;
  }

  // `word` must be in capitals, as only the text is raised for the comparison. What follows the
  // word is not looked at, and a mismatch leaves the position alone.
  bool Keyword(std::string_view word) {
    if (text_.size() - pos_ < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
      if (std::toupper(static_cast<unsigned char>(text_[pos_ + i])) != word[i]) return false;
    }
    pos_ += word.size();
    return true;
  }

  bool Char(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  std::optional<std::string> Name() {
    if (pos_ >= text_.size()) return std::nullopt;
    const char open = text_[pos_];
    if (open == '[' || open == '"' || open == '`') {
      // A bracket closes with its partner, the other quotes with themselves; "[a]]b]" names "a]b".
      const char close = open == '[' ? ']' : open;
      ++pos_;
      std::string name;
      for (;;) {
        if (pos_ >= text_.size()) return std::nullopt;
        const char c = text_[pos_++];
        if (c == close) {
          // A doubled closing quote stands for one.
          if (pos_ < text_.size() && text_[pos_] == close) {
            name += close;
            ++pos_;
            continue;
          }
          break;
        }
        name += c;
      }
      if (name.empty()) return std::nullopt;
      return name;
    }
    const size_t start = pos_;
    while (pos_ < text_.size()) {
      const auto c = static_cast<unsigned char>(text_[pos_]);
      // Bytes from 0x80 up belong to UTF-8 letters outside ASCII and are taken as part of the
      // name. A point is not, so a bare "a.b" ends after "a" and fails the end check.
      if (!(std::isalnum(c) || c == '_' || c >= 0x80)) break;
      ++pos_;
    }
    if (pos_ == start) return std::nullopt;
    return std::string(text_.substr(start, pos_ - start));
  }

  bool AtEnd() const { return pos_ == text_.size(); }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

std::optional<std::string> WholeTableQuery(std::string_view query) {
  Scanner scan(query);
  scan.SkipBlanks();
  if (!scan.Keyword("SELECT")) return std::nullopt;
  scan.SkipBlanks();
  if (!scan.Char('*')) return std::nullopt;
  scan.SkipBlanks();
  // Blanks are required only after FROM, where they part the keyword from the name; "SELECT*FROM
  // t" is accepted.
  if (!scan.Keyword("FROM") || !scan.SkipBlanks()) return std::nullopt;
  std::optional<std::string> name = scan.Name();
  if (!name) return std::nullopt;
  scan.SkipBlanks();
  // The result is ignored because the semicolon may be absent.
  scan.Char(';');
  scan.SkipBlanks();
  // Anything left, such as a WHERE or a second table, means the query is not for a whole table.
  if (!scan.AtEnd()) return std::nullopt;
  return name;
}

}  // namespace clientes

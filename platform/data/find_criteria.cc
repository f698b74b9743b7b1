/*
 * Reads a criterion from left to right: the field name, LIKE, the quoted pattern, then nothing but
 * blanks. Each step cuts what it has read off the front of one shrinking view, so the order of the
 * steps is the grammar. The first mismatch returns none, without a partial result.
 */
#include "platform/data/find_criteria.h"

namespace clientes {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void SkipBlanks(std::string_view& text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
}

}  // namespace

std::optional<FindCriteria> ParseFindCriteria(std::string_view criteria) {
  FindCriteria parsed;
  std::string_view rest = criteria;
  SkipBlanks(rest);
  if (rest.starts_with('[')) {
    // Inside the brackets "]]" stands for "]".
    rest.remove_prefix(1);
    // Each pass copies up to the next "]". A second "]" right behind it adds one to the name and
    // goes on; otherwise the name ends.
    for (;;) {
      const size_t close = rest.find(']');
      if (close == std::string_view::npos) return std::nullopt;
      parsed.field += rest.substr(0, close);
      rest.remove_prefix(close + 1);
      if (!rest.starts_with(']')) break;
      parsed.field += ']';
      rest.remove_prefix(1);
    }
  } else {
    // A bare name runs to the first blank, so a blank must part it from LIKE.
    size_t end = 0;
    while (end < rest.size() && !IsBlank(rest[end])) ++end;
    parsed.field = std::string(rest.substr(0, end));
    rest.remove_prefix(end);
  }
  if (parsed.field.empty()) return std::nullopt;
  SkipBlanks(rest);
  if (rest.size() < 4) return std::nullopt;
  for (size_t i = 0; i < 4; ++i) {
    // Setting bit 0x20 turns an ASCII capital into its small letter.
    if ((rest[i] | 0x20) != "like"[i]) return std::nullopt;
  }
  rest.remove_prefix(4);
  SkipBlanks(rest);
  if (!rest.starts_with('\'')) return std::nullopt;
  rest.remove_prefix(1);
  std::string pattern;
  for (;;) {
    if (rest.empty()) return std::nullopt;
    const char c = rest.front();
    rest.remove_prefix(1);
    if (c != '\'') {
      pattern += c;
    } else if (rest.starts_with('\'')) {
      pattern += c;
      rest.remove_prefix(1);
    } else {
      break;
    }
  }
  SkipBlanks(rest);
  const auto wildcard = [](char c) { return c == '*' || c == '%'; };
  // Three characters are the least that leave a text between the wildcards, so "**" is refused.
  if (!rest.empty() || pattern.size() < 3 || !wildcard(pattern.front()) ||
      !wildcard(pattern.back())) {
    return std::nullopt;
  }
  parsed.text = pattern.substr(1, pattern.size() - 2);
  return parsed;
}

}  // namespace clientes

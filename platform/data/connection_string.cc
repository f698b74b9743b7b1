/*
 * Splits a "key=value;key=value" string into pairs and interprets some of the values such a string
 * carries. Parse walks the text with one position that ReadValue moves past each value, so quoted
 * values may contain semicolons. Keys are stored trimmed and in lower case, and Get treats the key
 * it is asked for the same way, which makes lookups ignore case. The free functions work on single
 * values: they recognise provider names, turn a connection mode into bit flags and make a data
 * source an absolute path. Malformed strings and unknown modes end in a DataError.
 */
#include "platform/data/connection_string.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include "platform/data/data_error.h"

namespace clientes {
namespace {

// The result is a view into the caller's text, so it is valid only as long as that text is.
std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  // tolower is undefined for negative values, which a plain char above 0x7F can be; hence the
  // detour through unsigned char.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Lower case with every blank removed, so "Share Deny None" and "sharedenynone" compare equal.
std::string Squeezed(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != ' ' && c != '\t')
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

// Reads one value starting at text[pos] up to the next ";" outside quotes; advances pos past
// the ";".
std::string ReadValue(std::string_view text, size_t& pos, std::string_view key) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  if (pos < text.size() && (text[pos] == '"' || text[pos] == '\'')) {
    const char quote = text[pos++];
    std::string value;
    for (;;) {
      if (pos >= text.size()) {
        throw DataError("The connection string has an unterminated quoted value for " +
                        Quoted(key) + ".");
      }
      if (text[pos] == quote) {
        // A doubled quote stands for one literal quote: "a""b" in double quotes reads as a"b. The
        // other kind of quote needs no doubling.
        if (pos + 1 < text.size() && text[pos + 1] == quote) {
          value += quote;
          pos += 2;
          continue;
        }
        ++pos;
        break;
      }
      value += text[pos++];
    }
    // Only blanks may stand between the closing quote and the ";". Anything else is refused rather
    // than dropped silently.
    while (pos < text.size() && text[pos] != ';') {
      if (text[pos] != ' ' && text[pos] != '\t') {
        throw DataError("The connection string has text after the quoted value of " + Quoted(key) +
                        ".");
      }
      ++pos;
    }
    if (pos < text.size()) ++pos;
    return value;
  }
  // Without a further ";" find returns npos, and min turns that into the end of the text. Unlike a
  // quoted value, this one loses its surrounding blanks.
  const size_t end = std::min(text.find(';', pos), text.size());
  std::string value(Trim(text.substr(pos, end - pos)));
  pos = end < text.size() ? end + 1 : end;
  return value;
}

}  // namespace

ConnectionString ConnectionString::Parse(std::string_view text) {
  ConnectionString result;
  size_t pos = 0;
  while (pos < text.size()) {
    // This `end` only serves to judge whether the part has a key; the value may run past it when a
    // quoted ";" follows, so ReadValue finds its own end.
    const size_t end = std::min(text.find(';', pos), text.size());
    const size_t equals = text.find('=', pos);
    // An "=" beyond `end` belongs to a later part: in "a;b=1" the part "a" has none and is
    // refused. Blank parts, as in ";;", are skipped.
    if (equals == std::string_view::npos || equals > end) {
      const std::string_view stray = Trim(text.substr(pos, end - pos));
      if (!stray.empty()) {
        throw DataError("The connection string part " + Quoted(stray) +
                        " is not of the form key=value.");
      }
      pos = end + 1;
      continue;
    }
    const std::string key = Lower(Trim(text.substr(pos, equals - pos)));
    pos = equals + 1;
    std::string value = ReadValue(text, pos, key);
    auto same_key = [&](const auto& pair) { return pair.first == key; };
    // The last occurrence wins: "a=1;A=2" keeps only a=2. With one pair per key, the first match
    // in Get is the only one.
    std::erase_if(result.pairs_, same_key);
    result.pairs_.emplace_back(key, std::move(value));
  }
  return result;
}

// A key given with nothing after the "=" yields an empty string; nullopt means that the key is
// absent.
std::optional<std::string> ConnectionString::Get(std::string_view key) const {
  const std::string wanted = Lower(Trim(key));
  for (const auto& [k, v] : pairs_) {
    if (k == wanted) return v;
  }
  return std::nullopt;
}

bool IsKnownProvider(std::string_view provider) {
  const std::string name = Lower(Trim(provider));
  return name == "microsoft.jet.oledb.4.0" || name == "microsoft.ace.oledb.12.0";
}

bool IsPostgresProvider(std::string_view provider) {
  const std::string name = Lower(Trim(provider));
  return name == "postgresql" || name == "postgresql.1" || name == "postgresql ole db provider" ||
         name == "pgnp" || name == "pgnp.1";
}

// Words and plain decimal numbers may be mixed, joined by "|": "Read|Share Deny None" gives 1 | 16
// = 17.
int ParseConnectMode(std::string_view mode) {
  struct Word {
    std::string_view name;
    int value;
  };
  static constexpr std::array<Word, 7> kWords = {{{"read", 1},
                                                  {"write", 2},
                                                  {"readwrite", 3},
                                                  {"sharedenyread", 4},
                                                  {"sharedenywrite", 8},
                                                  {"shareexclusive", 12},
                                                  {"sharedenynone", 16}}};
  int result = 0;
  size_t pos = 0;
  // The "<=" lets an empty last word through the loop, so an empty mode or a trailing "|" is
  // refused instead of ignored. After the last word `pos` is size + 1, which ends the loop.
  while (pos <= mode.size()) {
    const size_t end = std::min(mode.find('|', pos), mode.size());
    const std::string word = Squeezed(mode.substr(pos, end - pos));
    // -1 marks a word not recognised. A number too large for int leaves it untouched, as
    // from_chars does not write on overflow, and so is refused as well.
    int value = -1;
    if (!word.empty() && std::all_of(word.begin(), word.end(), ::isdigit)) {
      std::from_chars(word.data(), word.data() + word.size(), value);
    }
    for (const Word& w : kWords) {
      if (w.name == word) value = w.value;
    }
    if (value < 0) {
      throw DataError("The connection mode " + Quoted(Trim(mode.substr(pos, end - pos))) +
                      " is not one this data source knows.");
    }
    result |= value;
    pos = end + 1;
  }
  return result;
}

std::filesystem::path ResolveDataSource(std::string_view data_source) {
  std::string path(Trim(data_source));
  // Outside Windows a backslash is an ordinary file name character, so without this step
  // "dir\file" would be a single name.
  std::replace(path.begin(), path.end(), '\\', '/');
  // A relative path is taken from the current directory. "." and ".." are then resolved on the
  // text alone, so the file need not exist and symbolic links are not followed.
  return std::filesystem::absolute(std::filesystem::path(path)).lexically_normal();
}

}  // namespace clientes

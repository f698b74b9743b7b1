/*
 * Takes apart the ways a server can be named, for connecting and for showing. IsServerName
 * recognizes a URI or a keyword list, which ParametersOf passes on whole; other text it reads as a
 * host with an optional port. SplitPassword takes the password out of either form, through
 * SplitUriPassword or ListPairs, and ShownConnectionString uses it on the way to the text for
 * display.
 */
#include "platform/postgres/server_name.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/data/connection_string.h"

namespace clientes {
namespace {

constexpr std::string_view kUriPrefixes[] = {"postgresql://", "postgres://"};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// The length serves as both test and offset; 0 means no URI. Only `text` is lowered, so the
// entries of kUriPrefixes have to be in lower case.
size_t UriPrefixLength(std::string_view text) {
  for (std::string_view prefix : kUriPrefixes) {
    if (text.size() >= prefix.size()) {
      bool same = true;
      for (size_t i = 0; i < prefix.size() && same; ++i) {
        same = std::tolower(static_cast<unsigned char>(text[i])) == prefix[i];
      }
      if (same) return prefix.size();
    }
  }
  return 0;
}

// "p%40x" gives 4 * 16 + 0 = 64, the "@" of "p@x". A "%" without two hex digits after it stays as
// it stands.
std::string PercentDecoded(std::string_view text) {
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    const int lower = std::tolower(static_cast<unsigned char>(c));
    if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && digit(text[i + 1]) >= 0 &&
        digit(text[i + 2]) >= 0) {
      out += static_cast<char>(digit(text[i + 1]) * 16 + digit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

SplitName SplitUriPassword(std::string_view uri, size_t prefix) {
  SplitName split;
  std::string text(uri);
  // The userinfo: up to the last "@" before the path or the parameters.
  const size_t authority_end = std::min(text.find_first_of("/?", prefix), text.size());
  // Searches backwards from the end of the authority, so an "@" in the path or the parameters is
  // not taken for this one.
  const size_t at = text.rfind('@', authority_end == 0 ? 0 : authority_end - 1);
  if (at != std::string::npos && at >= prefix) {
    const size_t colon = text.find(':', prefix);
    // A colon after the "@" belongs to the port. In "ana:p%40x@db", counted from the prefix, colon
    // is 3 and at is 9: 9 - 3 - 1 = 5 characters are decoded, and erasing 9 - 3 = 6 leaves
    // "ana@db".
    if (colon != std::string::npos && colon < at) {
      split.password = PercentDecoded(std::string_view(text).substr(colon + 1, at - colon - 1));
      text.erase(colon, at - colon);
    }
  }
  // A "password" parameter, which libpq reads after the userinfo.
  const size_t question = text.find('?', prefix);
  if (question != std::string::npos) {
    // `question` was found after the erase above, so it fits the shortened text.
    // "?password=x&a=1&&b=2" ends as "?a=1&b=2"; with nothing kept, the "?" goes too.
    std::string kept;
    size_t start = question + 1;
    while (start <= text.size()) {
      const size_t end = std::min(text.find('&', start), text.size());
      const std::string_view parameter = std::string_view(text).substr(start, end - start);
      if (parameter.starts_with("password=")) {
        split.password = PercentDecoded(parameter.substr(9));
      } else if (!parameter.empty()) {
        kept += (kept.empty() ? "" : "&") + std::string(parameter);
      }
      start = end + 1;
    }
    // `parameter` is a view into `text`, so `text` changes only once the loop is done.
    text.erase(question);
    if (!kept.empty()) text += "?" + kept;
  }
  split.without_password = std::move(text);
  return split;
}

// A keyword list's pairs, each with where it lies in the text (from its keyword to the blanks
// after its value).
struct ListPair {
  std::string keyword;
  std::string value;
  size_t start = 0;
  size_t end = 0;
};

// Does not fail on a malformed list: a missing "=" or closing quote is passed over. Each round
// consumes at least one character, so the loop ends.
std::vector<ListPair> ListPairs(std::string_view text) {
  std::vector<ListPair> pairs;
  size_t at = 0;
  while (at < text.size() && IsBlank(text[at])) ++at;
  while (at < text.size()) {
    ListPair pair;
    pair.start = at;
    while (at < text.size() && text[at] != '=' && !IsBlank(text[at])) pair.keyword += text[at++];
    while (at < text.size() && IsBlank(text[at])) ++at;
    if (at < text.size() && text[at] == '=') ++at;
    while (at < text.size() && IsBlank(text[at])) ++at;
    if (at < text.size() && text[at] == '\'') {
      for (++at; at < text.size() && text[at] != '\''; ++at) {
        // A backslash takes the next character as it stands, a quote included: 'it\'s' gives
        // "it's". One that ends the text is kept.
        if (text[at] == '\\' && at + 1 < text.size()) ++at;
        pair.value += text[at];
      }
      if (at < text.size()) ++at;
    } else {
      for (; at < text.size() && !IsBlank(text[at]); ++at) {
        if (text[at] == '\\' && at + 1 < text.size()) ++at;
        pair.value += text[at];
      }
    }
    while (at < text.size() && IsBlank(text[at])) ++at;
    // The blanks after the value count as the pair's, so cutting out the password in "host=h
    // password=x port=1" leaves "host=h port=1" with a single blank.
    pair.end = at;
    pairs.push_back(std::move(pair));
  }
  return pairs;
}

std::string Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// A value for a connection string: in double quotes when it holds what would end it.
std::string ConnectionValue(const std::string& value) {
  // Blanks at either end call for quotes as well. An inner double quote is doubled below: a"b
  // becomes "a""b".
  if (value.find_first_of(";\"'") == std::string::npos && Trimmed(value) == value) return value;
  std::string quoted = "\"";
  for (char c : value) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

}  // namespace

// Besides a URI, takes text that opens with a word of letters and underscores followed by "=", as
// in "host = db". "db:5432" and a socket directory's path fail this and are read as hosts.
bool IsServerName(std::string_view text) {
  if (UriPrefixLength(text) > 0) return true;
  size_t at = 0;
  while (at < text.size() && IsBlank(text[at])) ++at;
  const size_t start = at;
  while (at < text.size() &&
         (std::isalpha(static_cast<unsigned char>(text[at])) || (at > start && text[at] == '_'))) {
    ++at;
  }
  if (at == start) return false;
  while (at < text.size() && IsBlank(text[at])) ++at;
  return at < text.size() && text[at] == '=';
}

SplitName SplitPassword(std::string_view name) {
  if (const size_t prefix = UriPrefixLength(name)) return SplitUriPassword(name, prefix);
  SplitName split;
  size_t from = 0;
  for (const ListPair& pair : ListPairs(name)) {
    if (pair.keyword == "password") {
      split.password = pair.value;
      // Copies the text between passwords unchanged, quotes and escapes included, rather than
      // rebuilding it from the pairs. With several passwords the last is the one given.
      split.without_password += name.substr(from, pair.start - from);
      from = pair.end;
    }
  }
  split.without_password += name.substr(from);
  split.without_password = Trimmed(split.without_password);
  return split;
}

// Writes in place, within the argument's present length: with room for 10, a text of 14 is cut to
// 10. `shown` must not point into `argument`, which is zeroed before the copy.
void OverwriteArgument(char* argument, std::string_view shown) {
  const size_t room = std::strlen(argument);
  std::fill_n(argument, room, '\0');
  std::copy_n(shown.data(), std::min(room, shown.size()), argument);
}

ServerParameters ParametersOf(const ConnectionString& connection) {
  ServerParameters parameters;
  const std::string source = Trimmed(connection.Get("Data Source").value_or(""));
  if (IsServerName(source)) {
    parameters.keywords.emplace_back("dbname", source);
  } else {
    // Nothing else may be read as a whole server name.
    parameters.keywords.emplace_back("dbname", "");
    const size_t colon = source.rfind(':');
    // "db:5432" becomes host "db" and port "5432"; "db:" stays whole. A path that starts with "/"
    // may hold colons of its own.
    const bool port_given = !source.starts_with('/') && colon != std::string::npos &&
                            colon + 1 < source.size() &&
                            source.find_first_not_of("0123456789", colon + 1) == std::string::npos;
    if (port_given) {
      parameters.keywords.emplace_back("host", source.substr(0, colon));
      parameters.keywords.emplace_back("port", source.substr(colon + 1));
    } else if (!source.empty()) {
      parameters.keywords.emplace_back("host", source);
    }
  }
  // These follow the data source because libpq lets the later of two non-empty values win: a Port
  // key replaces the port in "db:5432", and Pwd replaces Password.
  const std::pair<const char*, const char*> keys[] = {{"Port", "port"},
                                                      {"Initial Catalog", "dbname"},
                                                      {"User ID", "user"},
                                                      {"Password", "password"},
                                                      {"Pwd", "password"}};
  for (const auto& [key, keyword] : keys) {
    if (std::optional<std::string> value = connection.Get(key)) {
      parameters.keywords.emplace_back(keyword, *value);
    }
  }
  return parameters;
}

std::string ShownConnectionString(const ConnectionString& connection) {
  std::string shown = "Provider=" + ConnectionValue(connection.Get("Provider").value_or(""));
  // Only the keys listed here are shown, so Password and Pwd stay out, as does any key not named.
  for (const char* key : {"Data Source", "Port", "Initial Catalog", "User ID"}) {
    std::optional<std::string> value = connection.Get(key);
    if (!value) continue;
    // A whole server name can carry a password inside it, which leaving out the Password key would
    // not remove.
    if (std::string_view(key) == "Data Source" && IsServerName(Trimmed(*value))) {
      value = SplitPassword(Trimmed(*value)).without_password;
    }
    shown += std::string(";") + key + "=" + ConnectionValue(*value);
  }
  return shown;
}

}  // namespace clientes

#include "unicode/case_fold.h"

#include <utf8proc.h>

#include <cstdlib>
#include <memory>

#include "core/utf8.h"

namespace clientes {

namespace {

void AppendFoldedRun(std::string_view run, std::string& out) {
  if (run.empty()) return;
  utf8proc_uint8_t* folded = nullptr;
  const utf8proc_ssize_t length = utf8proc_map(
      reinterpret_cast<const utf8proc_uint8_t*>(run.data()),
      static_cast<utf8proc_ssize_t>(run.size()), &folded,
      static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD));
  const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(folded, &std::free);
  if (length < 0) {
    out += run;  // only out of memory: utf8proc is given well-formed text alone
    return;
  }
  out.append(reinterpret_cast<const char*>(folded), static_cast<size_t>(length));
}

}  // namespace

std::string CaseFolded(std::string_view utf8) {
  std::string folded;
  folded.reserve(utf8.size());
  // ASCII, the most of any text, without utf8proc.
  size_t ascii = 0;
  while (ascii < utf8.size() && static_cast<unsigned char>(utf8[ascii]) < 0x80) ++ascii;
  if (ascii == utf8.size()) {
    for (char c : utf8) folded += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return folded;
  }
  // utf8proc takes well-formed text only: the runs between bytes that are not UTF-8 are
  // folded one by one, and those bytes kept.
  size_t run_start = 0, at = 0;
  while (at < utf8.size()) {
    const Utf8Char ch = DecodeUtf8(utf8.substr(at));
    if (ch.valid) {
      at += ch.length;
      continue;
    }
    AppendFoldedRun(utf8.substr(run_start, at - run_start), folded);
    folded += utf8[at];
    run_start = ++at;
  }
  AppendFoldedRun(utf8.substr(run_start), folded);
  return folded;
}

}  // namespace clientes

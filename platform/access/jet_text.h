// Text as Jet 4 and ACE files store it: UTF-16LE, or "compressed" when it starts with the
// bytes FF FE. A compressed text is cut into segments by 0x00 bytes; the segments alternate,
// starting with single bytes that stand for U+0001..U+00FF, then UTF-16LE pairs, and so on.
// Pure; never fails: an odd byte left at the end of a UTF-16 segment is dropped.
#ifndef CLIENTES_PLATFORM_ACCESS_JET_TEXT_H_
#define CLIENTES_PLATFORM_ACCESS_JET_TEXT_H_

#include <string>
#include <string_view>

namespace clientes {

std::u16string DecodeJetText(std::string_view raw);

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_ACCESS_JET_TEXT_H_

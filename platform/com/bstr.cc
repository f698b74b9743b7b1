/*
 * Allocates, measures and frees length-prefixed strings. Each string is one malloc block of
 * prefix, characters and terminator, and callers hold a pointer to the characters. PrefixOf steps
 * back from there to the block's start, which both the length functions and SysFreeString rely on.
 */
#include "platform/com/bstr.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace clientes::com {
namespace {

using Prefix = uint32_t;  // byte length, stored just before the characters

Prefix* PrefixOf(const OLECHAR* text) noexcept {
  return reinterpret_cast<Prefix*>(reinterpret_cast<char*>(const_cast<OLECHAR*>(text)) -
                                   sizeof(Prefix));
}

}  // namespace

BSTR SysAllocStringLen(const OLECHAR* text, uint32_t length) noexcept {
  // Leaves room for prefix and terminator within a 32-bit total: (4294967295 - 4 - 2) / 2 =
  // 2147483644 characters, so the byte count fits the prefix.
  constexpr uint32_t kMaxLength =
      (std::numeric_limits<Prefix>::max() - sizeof(Prefix) - sizeof(OLECHAR)) / sizeof(OLECHAR);
  if (length > kMaxLength) return nullptr;
  const size_t bytes = size_t{length} * sizeof(OLECHAR);
  void* block = std::malloc(sizeof(Prefix) + bytes + sizeof(OLECHAR));
  if (block == nullptr) return nullptr;
  *static_cast<Prefix*>(block) = static_cast<Prefix>(bytes);
  auto* chars = reinterpret_cast<OLECHAR*>(static_cast<char*>(block) + sizeof(Prefix));
  if (text != nullptr) {
    std::memcpy(chars, text, bytes);
  } else {
    std::memset(chars, 0, bytes);
  }
  chars[length] = u'\0';
  return chars;
}

BSTR SysAllocString(const OLECHAR* text) noexcept {
  if (text == nullptr) return nullptr;
  uint32_t length = 0;
  while (text[length] != u'\0') ++length;
  return SysAllocStringLen(text, length);
}

void SysFreeString(BSTR text) noexcept {
  // The pointer malloc returned is the prefix's address, not the characters'.
  if (text != nullptr) std::free(PrefixOf(text));
}

uint32_t SysStringByteLen(const OLECHAR* text) noexcept {
  return text == nullptr ? 0 : *PrefixOf(text);
}

uint32_t SysStringLen(const OLECHAR* text) noexcept {
  return SysStringByteLen(text) / sizeof(OLECHAR);
}

}  // namespace clientes::com

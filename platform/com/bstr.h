// BSTR: the automation string. A length-prefixed UTF-16 string: a 4-byte byte count sits
// just before the first character, and a NUL character follows the last one, so a BSTR
// reads as a C string too, while its length (from the prefix) may count embedded NULs.
//
// The null BSTR (nullptr) is a valid, empty string: SysStringLen gives 0 and SysFreeString
// accepts it. Whoever receives a BSTR from SysAlloc* owns it and frees it with
// SysFreeString exactly once; a BSTR must not be freed any other way.
#ifndef CLIENTES_PLATFORM_COM_BSTR_H_
#define CLIENTES_PLATFORM_COM_BSTR_H_

#include <cstdint>
#include <string_view>

namespace clientes::com {

using OLECHAR = char16_t;
using BSTR = OLECHAR*;

// A new BSTR copying the NUL-terminated `text`; nullptr (the null BSTR) when `text` is
// nullptr or memory runs out.
BSTR SysAllocString(const OLECHAR* text) noexcept;

// A new BSTR of `length` characters copied from `text` (which may hold NULs); when `text`
// is nullptr the characters are zero. nullptr when memory runs out.
BSTR SysAllocStringLen(const OLECHAR* text, uint32_t length) noexcept;

// Frees a BSTR made by SysAlloc*; nullptr is accepted and ignored.
void SysFreeString(BSTR text) noexcept;

// Characters in the BSTR (embedded NULs counted), 0 for the null BSTR.
uint32_t SysStringLen(const OLECHAR* text) noexcept;

// Bytes in the BSTR, not counting the terminator; 0 for the null BSTR.
uint32_t SysStringByteLen(const OLECHAR* text) noexcept;

// The whole BSTR as a view (embedded NULs kept); empty for the null BSTR.
inline std::u16string_view BstrView(const OLECHAR* text) noexcept {
  return text == nullptr ? std::u16string_view() : std::u16string_view(text, SysStringLen(text));
}

}  // namespace clientes::com

#endif  // CLIENTES_PLATFORM_COM_BSTR_H_

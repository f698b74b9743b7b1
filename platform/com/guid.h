// Globally unique identifiers: class identifiers (CLSID) and interface identifiers (IID).
//
// A GUID is 16 bytes, laid out as on the platform it stands in for, so that 16 bytes of
// text may be copied into one. Its text form is "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}"
// (38 characters, hexadecimal digits of either case when read, upper case when written).
// The interface identifiers below are this layer's own fixed values.
#ifndef CLIENTES_PLATFORM_COM_GUID_H_
#define CLIENTES_PLATFORM_COM_GUID_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace clientes::com {

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
  friend constexpr bool operator==(const GUID&, const GUID&) = default;
};
static_assert(sizeof(GUID) == 16);

using IID = GUID;
using CLSID = GUID;

inline constexpr IID IID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr IID IID_IUnknown = {0x636C6965, 0x6E74, 0x6573, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
inline constexpr IID IID_IDispatch = {0x636C6965, 0x6E74, 0x6573, {0x80, 0, 0, 0, 0, 0, 0, 0x02}};
inline constexpr IID IID_IEnumVARIANT = {
    0x636C6965, 0x6E74, 0x6573, {0x80, 0, 0, 0, 0, 0, 0, 0x03}};

// The GUID written by `text` in the braced form, or nothing when the text is not exactly
// that form (wrong length, missing braces or dashes, a character that is not a hex digit).
std::optional<GUID> GuidFromString(std::u16string_view text) noexcept;

// The braced text form of `guid`, upper-case hex digits.
std::string GuidToString(const GUID& guid);

}  // namespace clientes::com

#endif  // CLIENTES_PLATFORM_COM_GUID_H_

#include "automation/bstr_text.h"

#include <new>

#include "platform/com/text_conversion.h"

namespace clientes {

com::BSTR StringToBstr(std::string_view bytes) noexcept {
  std::string_view text = bytes.substr(0, bytes.find('\0'));
  // Member names are ASCII, which code page 850 maps to the same code units: fill the BSTR
  // directly instead of through a temporary.
  bool ascii = true;
  for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    com::BSTR bstr = com::SysAllocStringLen(nullptr, static_cast<uint32_t>(text.size()));
    if (bstr != nullptr) {
      for (size_t i = 0; i < text.size(); ++i) bstr[i] = static_cast<char16_t>(text[i]);
    }
    return bstr;
  }
  try {
    std::u16string wide = com::AnsiToUtf16(text);
    return com::SysAllocStringLen(wide.data(), static_cast<uint32_t>(wide.size()));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

std::string BstrToString(const com::OLECHAR* text) { return com::Utf16ToAnsi(com::BstrView(text)); }

}  // namespace clientes

#include "console/character_width.h"

#include <locale.h>
#include <wchar.h>

#include "core/code_page_850.h"

namespace clientes {

int CharacterWidth(char32_t ch) noexcept {
  if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0)) return -1;
  if (ch < 0x7F || CodePage850Byte(ch)) return 1;
  // The width tables are the same in every UTF-8 locale, and C.UTF-8 comes with the C library.
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  if (utf8 == nullptr) return -1;
  const locale_t previous = uselocale(utf8);
  const int width = wcwidth(static_cast<wchar_t>(ch));
  uselocale(previous);
  return width;
}

}  // namespace clientes

// What a search of the records looks for: a field that shows a text. A field shows a text
// when its own text holds it without regard to case, as Unicode folds case
// (unicode/case_fold.h: "álvarez" is in "Nuria Álvarez", "MUÑOZ" in "Raúl Muñoz"); accents
// and every other difference count. A field's own text is a text's
// characters, a number in decimal (as short as it is exact), a date as "yyyy-mm-dd" with
// " hh:mm:ss" after it when it has a time of day, a logical as 1 or 0; a null field and a
// binary value show nothing.
//
// Plain functions of their arguments; nothing here fails.
#ifndef CLIENTES_PLATFORM_DATA_FIND_TEXT_H_
#define CLIENTES_PLATFORM_DATA_FIND_TEXT_H_

#include <optional>
#include <string>
#include <string_view>

#include "platform/data/field_value.h"

namespace clientes {

// A search for one text through many fields' texts (UTF-8 all), by the rule above: the text
// is folded once.
class TextSearch {
 public:
  explicit TextSearch(std::string_view text);
  // Whether `field_text` holds the text.
  bool FoundIn(std::string_view field_text) const;

 private:
  std::string folded_;
};

// Whether `field_text` holds `text`, for one field.
bool HoldsText(std::string_view field_text, std::string_view text);

// A field's own text; none for a null or binary value.
std::optional<std::string> OwnText(const FieldValue& value);

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_DATA_FIND_TEXT_H_

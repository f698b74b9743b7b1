// What a search of the records looks for: a field that shows a text. A field shows a text
// when its own text holds it without regard to case, as Unicode folds case
// (unicode/case_fold.h: "álvarez" is in "Nuria Álvarez", "MUÑOZ" in "Raúl Muñoz"); accents
// and every other difference count. A field's own text is the text tabla's cell shows for
// it (tabla/field_display.h draws numbers with the functions below): a text's characters, an
// integer's digits, a real as RealText writes it (in a field of no declared type with its
// point, "4.0"), a decimal in all its digits, a currency value with at least two decimals
// ("3.50"), a date as "yyyy-mm-dd" with " hh:mm:ss" after it when it has a time of day, a
// logical as T or F; a null field and a binary value show nothing.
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

// A field's own text, in a column of `kind`; none for a null or binary value.
std::optional<std::string> OwnText(const FieldValue& value, FieldKind kind);

// The most characters a real's plain digits take before it shows in scientific notation (as
// many as the longest 64-bit integer takes).
inline constexpr size_t kPlainRealCharacters = 20;

// A floating value's text: the shortest digits that read back as the same number, plain
// where they take at most kPlainRealCharacters characters ("0.000025",
// "0.30000000000000004"), else in scientific notation ("1e-20", "5e-324", "1e+300"); a float
// as the float it is.
std::string RealText(double value);
std::string RealText(float value);

// The same digits in plain notation, however many ("0.00000000000000000001").
std::string PlainRealText(double value);
std::string PlainRealText(float value);

// A real's text with its point when it is whole and plain ("4" as "4.0"), as a real shows
// beside the integers of a column of no declared type.
std::string WithPoint(std::string real_text);

// A plain number's text with at least two decimals ("3.5" as "3.50"), as a currency value
// shows; scientific notation and the rest as they are.
std::string WithCents(std::string number_text);

// A decimal's text: all its digits, without zeros at the end of its fraction ("-123.45").
std::string DecimalText(const Decimal& decimal);

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_DATA_FIND_TEXT_H_

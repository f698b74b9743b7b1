// Text compared without regard to case, as Unicode folds case: "Álvarez" and "álvarez",
// "MUÑOZ" and "Muñoz", "Straße" and "STRASSE" fold to the same text. Folding also composes
// each character with the combining marks after it where Unicode has one character for both
// (normalization form C), so a text typed with precomposed letters and one stored with
// separate marks fold alike.
//
// Plain functions; nothing here fails but std::bad_alloc.
#ifndef CLIENTES_UNICODE_CASE_FOLD_H_
#define CLIENTES_UNICODE_CASE_FOLD_H_

#include <string>
#include <string_view>

namespace clientes {

// The case-folded form of a UTF-8 text, in UTF-8. A byte that is not UTF-8 stays as it is,
// so two texts fold alike only when their other bytes do.
std::string CaseFolded(std::string_view utf8);

}  // namespace clientes

#endif  // CLIENTES_UNICODE_CASE_FOLD_H_

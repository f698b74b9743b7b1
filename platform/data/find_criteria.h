// The criteria of a record set's Find: "Field LIKE '*text*'", the one form this data source
// understands, which finds a record whose field shows the text (find_text.h).
//
// The field is named as it is or in square brackets ("[Last name]", a "]" in the name
// doubled: "[a]] b]" names "a] b"); LIKE is written in any
// case; the pattern is in single quotes, a quote inside doubled, and begins and ends with "*"
// (or "%"). What lies between them is the text, every character taken as itself.
#ifndef CLIENTES_PLATFORM_DATA_FIND_CRITERIA_H_
#define CLIENTES_PLATFORM_DATA_FIND_CRITERIA_H_

#include <optional>
#include <string>
#include <string_view>

namespace clientes {

struct FindCriteria {
  std::string field;
  std::string text;  // not empty
};

// None when `criteria` is not of that form or its text is empty.
std::optional<FindCriteria> ParseFindCriteria(std::string_view criteria);

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_DATA_FIND_CRITERIA_H_

// The operators a TOleAuto applies to its default value: the program's arithmetic and
// comparisons on two values.
//
//   "+"  numbers add; strings concatenate; a date plus a number of days (either order)
//   "-"  numbers subtract; a date less a number is a date, less a date the days between;
//        strings concatenate with the first one's trailing blanks moved to the end
//   "*", "^"  numbers; "/" through Divide (a zero divisor raises its error); "%" numbers,
//        with a zero divisor refused
//   "=", "==", "!="  equality of two values of one kind (nil equals only nil); "=" and
//        "!=" compare strings by the first one's start unless the EXACT setting is on, and
//        the empty right-hand string matches any left-hand string
// Integer results stay integers while they fit; every other number is a floating number.
#ifndef CLIENTES_AUTOMATION_VALUE_OPERATORS_H_
#define CLIENTES_AUTOMATION_VALUE_OPERATORS_H_

#include <optional>
#include <string_view>

#include "core/value.h"

namespace clientes {

// The operator 'op' applied to 'a' and 'b'; nothing when the operands do not suit it (the
// caller reports that). "/" may raise the errors of Divide.
std::optional<Value> ApplyOperator(std::string_view op, const Value& a, const Value& b);

}  // namespace clientes

#endif  // CLIENTES_AUTOMATION_VALUE_OPERATORS_H_

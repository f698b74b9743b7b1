/*
 * Puts text between double quotes unchanged; quotes inside it are not doubled.
 */
#include "platform/data/data_error.h"

namespace clientes {

std::string Quoted(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += '"';
  quoted += text;
  quoted += '"';
  return quoted;
}

}  // namespace clientes

/*
 * Fills in a RuntimeError for each of the browse's own errors and passes it to RaiseError with the
 * caller's source location, not that of these helpers.
 */
#include "browse/browse_errors.h"

#include "core/raise.h"

namespace clientes {

void RaiseArrayAccessError(std::source_location at) {
  RuntimeError error;
  error.subsystem = "BASE";
  error.gen_code = 0;
  error.sub_code = 1132;
  error.description = "Bound error: array access";
  RaiseError(error, at);
}

void RaiseLimitError(const char* description, std::source_location at) {
  RuntimeError error;
  error.subsystem = "TBROWSE";
  error.gen_code = 31;
  error.sub_code = 0;
  error.description = description;
  RaiseError(error, at);
}

}  // namespace clientes

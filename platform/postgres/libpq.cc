/*
 * Opens the client library and fills a table of function pointers from it, one per name in the
 * header's list, in one step: callers get a complete table or a DataError.
 */
#include "platform/postgres/libpq.h"

#include <dlfcn.h>

#include <string>

#include "platform/data/data_error.h"

namespace clientes {
namespace {

// The soname of every libpq since PostgreSQL 8.0.
constexpr const char* kLibrary = "libpq.so.5";

// dlerror() may return null, which a std::string cannot be built from. It reports the latest dl
// error, so call this right after the failure.
std::string LoadError() {
  const char* why = dlerror();
  return why != nullptr ? why : "no reason given";
}

LibpqFunctions Load() {
  // Loaded for good: the functions are called until the program ends.
  void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    throw DataError(std::string("PostgreSQL's client library ") + kLibrary + " cannot be loaded (" +
                    LoadError() + "): a server is reached through it (Debian's package libpq5).");
  }
  LibpqFunctions functions;
#define CLIENTES_LIBPQ_RESOLVE(name)                                                  \
  functions.name = reinterpret_cast<decltype(functions.name)>(dlsym(library, #name)); \
  if (functions.name == nullptr) {                                                    \
    throw DataError(std::string("PostgreSQL's client library ") + kLibrary +          \
                    " is too old: it has no " #name ".");                             \
  }
  CLIENTES_LIBPQ_FUNCTIONS(CLIENTES_LIBPQ_RESOLVE)
#undef CLIENTES_LIBPQ_RESOLVE
  return functions;
}

}  // namespace

const LibpqFunctions& Libpq() {
  // Initialised once, even with several threads calling; if Load() throws, the next call tries
  // again.
  static const LibpqFunctions functions = Load();
  return functions;
}

}  // namespace clientes

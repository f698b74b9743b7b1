// sqlite-to-access SOURCE TABLE TARGET: writes TARGET as a new Access file (Jet 4) holding
// the table TABLE of the SQLite database SOURCE, with the same fields and values as the
// program reads from SOURCE (see sqlite_to_access.h). Exits 0; on a failure prints the reason
// on the error output and exits 1; with other arguments prints its usage and exits 2.
#include <cstdio>
#include <exception>

#include "platform/jet/jet_table.h"
#include "tools/sqlite_to_access.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: sqlite-to-access SOURCE TABLE TARGET\n");
    return 2;
  }
  try {
    clientes::CopySqliteTableToAccess(argv[1], argv[2], argv[3]);
  } catch (const clientes::AccessWriteError& error) {
    std::fprintf(stderr, "sqlite-to-access: %s\n", error.what());
    return 1;
  }
  return 0;
}

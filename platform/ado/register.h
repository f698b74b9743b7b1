// Makes the data-access objects known to the class registry under the ProgIDs
// "adodb.connection" and "adodb.recordset". The program calls it once at start-up, before
// it creates either object; calling it again registers them anew, for the objects made from
// then on.
#ifndef CLIENTES_PLATFORM_ADO_REGISTER_H_
#define CLIENTES_PLATFORM_ADO_REGISTER_H_

#include <cstddef>

namespace clientes {

struct DataAccessOptions {
  // How much of a long value a field's Value gives, in every record set these classes make
  // (and their connections, for their schemas): at most this many characters of a text and
  // as many bytes of a binary value; 0 for all of it. A program that only shows values (the
  // browser) passes the most its widest cell can show, so a field of megabytes costs it what
  // a line of text costs.
  size_t delivered_field_length = 0;
};

void RegisterDataAccessClasses(const DataAccessOptions& options = {});

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_ADO_REGISTER_H_

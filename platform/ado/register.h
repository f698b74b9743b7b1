// Makes the data-access objects known to the class registry under the ProgIDs
// "adodb.connection" and "adodb.recordset". The program calls it once at start-up, before
// it creates either object; calling it again changes nothing.
#ifndef CLIENTES_PLATFORM_ADO_REGISTER_H_
#define CLIENTES_PLATFORM_ADO_REGISTER_H_

#include <cstddef>

namespace clientes {

void RegisterDataAccessClasses();

// How much of a long value a field's Value gives in this process: at most `characters`
// characters of a text and as many bytes of a binary value; 0, as at the start, for all of
// it. A program that only shows values (the browser) sets it to the most its widest cell can
// show, so a field of megabytes costs it what a line of text costs.
void LimitDeliveredFieldLength(size_t characters);

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_ADO_REGISTER_H_

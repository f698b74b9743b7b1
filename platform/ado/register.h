// Makes the data-access objects known to the class registry under the ProgIDs
// "adodb.connection" and "adodb.recordset". The program calls it once at start-up, before
// it creates either object; calling it again changes nothing.
#ifndef CLIENTES_PLATFORM_ADO_REGISTER_H_
#define CLIENTES_PLATFORM_ADO_REGISTER_H_

namespace clientes {

void RegisterDataAccessClasses();

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_ADO_REGISTER_H_

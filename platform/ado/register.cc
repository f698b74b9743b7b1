/*
 * Ties the two data-access classes to their ProgIDs and passes on the process-wide field length
 * limit.
 */
#include "platform/ado/register.h"

#include "platform/ado/connection.h"
#include "platform/ado/fields.h"
#include "platform/ado/recordset.h"
#include "platform/com/registry.h"

namespace clientes {

void RegisterDataAccessClasses() {
  // Connections receive OpenOn so they can return their own results as record sets.
  com::RegisterClass("adodb.connection", kClsidConnection,
                     com::FactoryOf<Connection>(&Recordset::OpenOn));
  com::RegisterClass("adodb.recordset", kClsidRecordset, com::FactoryOf<Recordset>());
}

void LimitDeliveredFieldLength(size_t characters) { SetDeliveredFieldLength(characters); }

}  // namespace clientes

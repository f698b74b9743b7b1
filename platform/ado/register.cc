#include "platform/ado/register.h"

#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/com/registry.h"

namespace clientes {

void RegisterDataAccessClasses(const DataAccessOptions& options) {
  com::RegisterClass("adodb.connection", kClsidConnection,
                     com::FactoryOf<Connection>(Recordset::Maker(options.delivered_field_length)));
  com::RegisterClass("adodb.recordset", kClsidRecordset,
                     com::FactoryOf<Recordset>(options.delivered_field_length));
}

}  // namespace clientes

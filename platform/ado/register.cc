#include "platform/ado/register.h"

#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/com/registry.h"

namespace clientes {

void RegisterDataAccessClasses(const DataAccessOptions& options) {
  const size_t delivered = options.delivered_field_length;
  const std::function<bool()> stop = options.stop_requested;
  com::RegisterClass(
      "adodb.connection", kClsidConnection,
      [make_rowset = Recordset::Maker(delivered, stop), stop](const com::IID& iid, void** object) {
        return com::MakeCom<Connection>(make_rowset, stop)->QueryInterface(iid, object);
      });
  com::RegisterClass("adodb.recordset", kClsidRecordset,
                     com::FactoryOf<Recordset>(delivered, stop));
}

}  // namespace clientes

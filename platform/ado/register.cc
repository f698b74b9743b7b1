/*
 * Registers factories for connections and record sets, giving both the same limit on delivered
 * value length.
 */
#include "platform/ado/register.h"

#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/com/registry.h"

namespace clientes {

void RegisterDataAccessClasses(const DataAccessOptions& options) {
  const size_t delivered = options.delivered_field_length;
  // The factory runs after this function has returned, so it holds its own rowset maker by value
  // and refers to no local.
  com::RegisterClass(
      "adodb.connection", kClsidConnection,
      [make_rowset = Recordset::Maker(delivered)](const com::IID& iid, void** object) {
        return com::MakeCom<Connection>(make_rowset)->QueryInterface(iid, object);
      });
  com::RegisterClass("adodb.recordset", kClsidRecordset, com::FactoryOf<Recordset>(delivered));
}

}  // namespace clientes

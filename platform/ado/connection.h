// The connection object, ProgID "adodb.connection": opens a database file, or a database on
// a server, named by a connection string.
//
// Members: Open([ConnectionString [, UserID [, Password [, Options]]]]), Close and
// OpenSchema(QueryType) (methods);
// State, ConnectionString, Provider and Mode (properties; the last three may be assigned
// while the connection is closed). Open accepts the providers "Microsoft.Jet.OLEDB.4.0" and
// "Microsoft.ACE.OLEDB.12.0", takes the file from "Data Source" (relative to the current
// directory) and opens it read-only whatever the Mode says: nothing in this program writes.
// The provider "PostgreSQL" (or an OLE DB name of it) opens a database on a PostgreSQL server
// (platform/postgres/server_name.h), read-only too; its ConnectionString afterwards shows no
// password. The user and password of Open sign in to a server (they replace the string's
// User ID and Password); a file takes no sign-in, and the options are accepted and not used.
// OpenSchema(20) (adSchemaTables)
// gives a record set of the file's user tables and views in the order of its catalogue:
// TABLE_CATALOG and TABLE_SCHEMA (null), TABLE_NAME, TABLE_TYPE ("TABLE" or "VIEW"), and this
// data source's own FIELD_COUNT, ROW_COUNT (the records where the file states them without
// counting: Access does, SQLite does not; null otherwise) and ROW_ESTIMATE (a server's
// estimate of them, where it has one; null otherwise). Failures are DataErrors reported
// as automation exceptions (data_object.h).
//
// A record set reaches the open database through ConnectionOf(); it keeps the connection
// object alive by its own reference. The connection knows nothing of record sets: it is given
// the function that makes the one OpenSchema answers with.
#ifndef CLIENTES_PLATFORM_ADO_CONNECTION_H_
#define CLIENTES_PLATFORM_ADO_CONNECTION_H_

#include <functional>
#include <memory>
#include <string>

#include "platform/ado/data_object.h"
#include "platform/com/com_ptr.h"
#include "platform/com/guid.h"
#include "platform/data/database.h"

namespace clientes {

inline constexpr com::CLSID kClsidConnection = {
    0x636C6965, 0x6E74, 0x6573, {0x81, 0, 0, 0, 0, 0, 0, 0x01}};

// Makes the record set object OpenSchema answers with: one open on `result`, named `name` in
// its messages (Recordset::Maker).
using RowsetMaker =
    std::function<com::ComPtr<com::IDispatch>(std::string name, std::unique_ptr<ResultSet> result)>;

class Connection : public DataObject {
 public:
  explicit Connection(RowsetMaker make_rowset);

  // Also answers the private identity query that ConnectionOf uses.
  com::HRESULT QueryInterface(const com::IID& iid, void** object) override;

  // Opens the database the connection string names. Throws DataError.
  void Open(const std::string& connection_string);

  // The open database, or nullptr while the connection is closed.
  Database* database() const { return database_.get(); }

 private:
  std::string connection_string_;  // UTF-8
  std::string provider_ = "MSDASQL";
  int32_t mode_ = 0;
  std::unique_ptr<Database> database_;
  RowsetMaker make_rowset_;
};

// The Connection behind `object` with one added reference, or nullptr when `object` is not a
// connection of this data source.
com::ComPtr<Connection> ConnectionOf(com::IDispatch* object);

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_ADO_CONNECTION_H_

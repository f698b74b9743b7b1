/*
 * Serves the scriptable connection object. The constructor ties member names to handlers, and
 * these share one database pointer plus the string, provider and mode kept beside it. A scripted
 * Open folds its arguments into a single connection string for Connection::Open, which chooses
 * between a server and a file by the provider. Being open means that database_ is set:
 * assignments, Close, OpenSchema and a second Open all depend on it. ConnectionOf leads from a
 * plain IDispatch back to the Connection behind it.
 */
#include "platform/ado/connection.h"

#include "platform/ado/open_database.h"
#include "platform/com/com_object.h"
#include "platform/com/text_conversion.h"
#include "platform/data/connection_string.h"
#include "platform/data/data_error.h"
#include "platform/data/listed_result.h"
#include "platform/postgres/server_name.h"

namespace clientes {
namespace {

using com::DispatchCall;
using com::HRESULT;

// Asked of an IDispatch to learn whether it is one of our connections; answered with the
// Connection itself rather than an interface.
constexpr com::IID kIidConnectionIdentity = {
    0x636C6965, 0x6E74, 0x6573, {0x81, 0, 0, 0, 0, 0, 1, 0x01}};

// The numbers must stay distinct, because DataObject tells a retry of a failed member from a call
// of another one by the dispid alone.
enum : com::DISPID { kOpen = 1, kClose, kState, kConnectionString, kProvider, kMode, kOpenSchema };

// OpenSchema's QueryType for the tables and views.
constexpr int32_t kSchemaTables = 20;

// The tables rowset: the columns ADO gives it, then three of this data source's own, the
// number of fields, the number of records where the file states it and a server's estimate
// of it (null elsewhere).
std::unique_ptr<ResultSet> TablesRowset(const std::vector<TableEntry>& tables) {
  std::vector<ColumnInfo> columns;
  for (const char* name : {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "TABLE_TYPE"}) {
    columns.push_back({.name = name, .kind = FieldKind::kText, .defined_size = 255});
  }
  columns.push_back({.name = "FIELD_COUNT", .kind = FieldKind::kInt32, .defined_size = 4});
  columns.push_back({.name = "ROW_COUNT", .kind = FieldKind::kInt64, .defined_size = 8});
  columns.push_back({.name = "ROW_ESTIMATE", .kind = FieldKind::kInt64, .defined_size = 8});
  std::vector<std::vector<FieldValue>> rows;
  for (const TableEntry& table : tables) {
    // The values must keep the order of the columns above. A view with five fields and no known
    // counts becomes null, null, its name, "VIEW", 5, null, null.
    rows.push_back({std::monostate{}, std::monostate{}, table.name,
                    std::string(table.view ? "VIEW" : "TABLE"),
                    static_cast<int32_t>(table.field_count),
                    table.stated_rows ? FieldValue(*table.stated_rows) : FieldValue(),
                    table.estimated_rows ? FieldValue(*table.estimated_rows) : FieldValue()});
  }
  return MakeListedResult(std::move(columns), std::move(rows));
}

}  // namespace

Connection::Connection(RowsetMaker make_rowset)
    : DataObject(u"adodb.connection"), make_rowset_(std::move(make_rowset)) {
  // The property handlers copy this lambda, since the local one is gone once the constructor
  // returns. It looks at database_ at each call, so the properties can be assigned again after
  // Close.
  const auto require_closed = [this](std::string_view what) {
    if (database_) {
      throw DataError("The " + std::string(what) +
                      " of the connection cannot be changed while it is open.");
    }
  };
  AddDataMembers({
      {.name = "Open",
       .dispid = kOpen,
       .method =
           [this](DispatchCall& call) {
             if (HRESULT hr = call.RequireArgs(0, 4); com::FAILED(hr)) return hr;
             // Starts from the stored string, so a script may assign ConnectionString first and
             // then call Open without arguments. The additions below go into this copy, and the
             // stored string changes only when Open gets as far as setting it.
             std::string text = connection_string_;
             if (!call.IsMissing(0)) {
               if (HRESULT hr = GetUtf8(call, 0, &text); com::FAILED(hr)) return hr;
             }
             // The user and password given apart replace the string's.
             for (const auto& [index, key] : {std::pair<size_t, const char*>{1, "User ID"},
                                              std::pair<size_t, const char*>{2, "Password"}}) {
               if (call.IsMissing(index)) continue;
               std::string value;
               if (HRESULT hr = GetUtf8(call, index, &value); com::FAILED(hr)) return hr;
               // Quoting keeps a semicolon or equals sign inside the value from being read as
               // syntax, and a quote inside it is doubled. The password a"b is appended as
               // ;Password="a""b".
               std::string quoted = "\"";
               for (char c : value) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
               // The pair goes after the string's own, so replacing an earlier User ID or Password
               // depends on the parser letting the later of two equal keys win.
               text += std::string(";") + key + "=" + quoted + "\"";
             }
             Open(text);
             return com::S_OK;
           }},
      Procedure("Close", kClose,
                [this] {
                  if (!database_) {
                    throw DataError("The connection is not open, so it cannot be closed.");
                  }
                  // Only the database goes. The string, provider and mode stay, so they can still
                  // be read and serve as defaults for the next Open.
                  database_.reset();
                }),
      {.name = "State",
       .dispid = kState,
       .get = [this](DispatchCall& call) { return call.ReturnInt32(database_ ? 1 : 0); }},
      TextProperty("ConnectionString", kConnectionString, &connection_string_,
                   [require_closed] { require_closed("connection string"); }),
      TextProperty("Provider", kProvider, &provider_,
                   [require_closed] { require_closed("provider"); }),
      {.name = "OpenSchema",
       .dispid = kOpenSchema,
       .method =
           [this](DispatchCall& call) {
             if (HRESULT hr = call.RequireArgs(1, 3); com::FAILED(hr)) return hr;
             int32_t query_type = 0;
             if (HRESULT hr = call.GetInt32(0, &query_type); com::FAILED(hr)) return hr;
             // The query type is judged before the connection's state, so an unsupported schema
             // gets this message even while the connection is closed.
             if (query_type != kSchemaTables) {
               throw DataError("OpenSchema gives the tables (20) only, not the schema " +
                               std::to_string(query_type) + ".");
             }
             if (!call.IsMissing(1) || !call.IsMissing(2)) {
               throw DataError("OpenSchema takes no criteria: it gives every table and view.");
             }
             if (!database_) throw DataError("The connection is not open, so it has no schema.");
             // The list is built in memory here and handed to the injected maker, which keeps this
             // class independent of the record set class.
             com::ComPtr<com::IDispatch> tables = make_rowset_(
                 "the tables of " + Quoted(connection_string_), TablesRowset(database_->Tables()));
             return call.ReturnDispatch(tables.Get());
           }},
      Int32Property("Mode", kMode, &mode_, [require_closed] { require_closed("mode"); }),
  });
}

HRESULT Connection::QueryInterface(const com::IID& iid, void** object) {
  if (object != nullptr && iid == kIidConnectionIdentity) {
    // The caller receives a counted reference, as with an ordinary interface. The pointer stored
    // is a Connection*, and ConnectionOf must cast the void* back to exactly that type.
    AddRef();
    *object = this;
    return com::S_OK;
  }
  return DataObject::QueryInterface(iid, object);
}

void Connection::Open(const std::string& connection_string) {
  if (database_) throw DataError("The connection is already open.");
  const ConnectionString parsed = ConnectionString::Parse(connection_string);
  // A provider named in the string wins over the Provider property, which serves only as the
  // default.
  const std::string provider = parsed.Get("Provider").value_or(provider_);
  // Tested before the file checks, because a server's string needs no Data Source. Mode is not
  // read on this path, so mode_ keeps its value.
  if (IsPostgresProvider(provider)) {
    database_ = OpenServerDatabase(parsed);
    // As the connection shows it from now on: without the password.
    connection_string_ = ShownConnectionString(parsed);
    provider_ = provider;
    return;
  }
  if (!IsKnownProvider(provider)) {
    throw DataError("The provider " + Quoted(provider) +
                    " is unknown; this data source serves \"Microsoft.Jet.OLEDB.4.0\", "
                    "\"Microsoft.ACE.OLEDB.12.0\" and \"PostgreSQL\".");
  }
  const std::optional<std::string> data_source = parsed.Get("Data Source");
  if (!data_source || data_source->empty()) {
    throw DataError("The connection string names no Data Source (the database file).");
  }
  const std::optional<std::string> mode = parsed.Get("Mode");
  // Parsed before the file is opened, so that a bad Mode leaves the connection closed. Without a
  // Mode in the string, the value assigned to the property stays.
  const int32_t new_mode = mode ? ParseConnectMode(*mode) : mode_;
  // The fields change only from here on: if the mode, the path or the file is refused, the
  // connection is still closed and shows its former string, provider and mode.
  database_ = OpenDatabase(ResolveDataSource(*data_source));
  connection_string_ = connection_string;
  provider_ = provider;
  mode_ = new_mode;
}

com::ComPtr<Connection> ConnectionOf(com::IDispatch* object) {
  void* found = nullptr;
  if (object == nullptr || com::FAILED(object->QueryInterface(kIidConnectionIdentity, &found))) {
    return nullptr;
  }
  // Adopt takes over the reference QueryInterface has just added. Adding another here would keep
  // the connection alive for good.
  return com::ComPtr<Connection>::Adopt(static_cast<Connection*>(found));
}

}  // namespace clientes

#include "platform/ado/fields.h"

#include <utility>

#include "platform/ado/field_variant.h"
#include "platform/ado/recordset.h"
#include "platform/ado/register.h"
#include "platform/com/text_conversion.h"

namespace clientes {
namespace {

using com::DispatchCall;
using com::HRESULT;

enum : com::DISPID { kItem = com::DISPID_VALUE, kCount = 1 };
enum : com::DISPID { kValue = com::DISPID_VALUE, kName = 1, kType, kDefinedSize };

// See LimitDeliveredFieldLength; 0 for no limit.
size_t g_delivered_length = 0;

}  // namespace

Fields::Fields(com::ComPtr<Recordset> recordset)
    : DataObject(u"adodb.recordset"), recordset_(std::move(recordset)) {
  AddDataMembers({
      {.name = "Item",
       .dispid = kItem,
       .get =
           [this](DispatchCall& call) {
             if (HRESULT hr = call.RequireArgs(1, 1); com::FAILED(hr)) return hr;
             return recordset_->ReturnField(call, 0);
           }},
      {.name = "Count",
       .dispid = kCount,
       .get =
           [this](DispatchCall& call) {
             const size_t count = recordset_->Result("Fields.Count").Columns().size();
             return call.ReturnInt32(static_cast<int32_t>(count));
           }},
  });
}

Field::Field(com::ComPtr<Recordset> recordset, size_t column)
    : DataObject(u"adodb.recordset"), recordset_(std::move(recordset)), column_(column) {
  AddDataMembers({
      {.name = "Value",
       .dispid = kValue,
       .get =
           [this](DispatchCall& call) {
             if (HRESULT hr = call.RequireArgs(0, 0); com::FAILED(hr)) return hr;
             com::VARIANT value{};
             HRESULT hr =
                 FieldValueToVariant(recordset_->CurrentValue(column_, g_delivered_length), &value);
             if (com::SUCCEEDED(hr)) hr = call.Return(value);
             com::VariantClear(&value);
             return hr;
           }},
      {.name = "Name",
       .dispid = kName,
       .get =
           [this](DispatchCall& call) {
             return call.ReturnString(com::Utf8ToUtf16(Info("Field.Name").name));
           }},
      {.name = "Type",
       .dispid = kType,
       .get =
           [this](DispatchCall& call) {
             const ColumnInfo& info = Info("Field.Type");
             // An undeclared column is typed by the value at hand, when there is one.
             std::optional<FieldValue> current;
             if (info.kind == FieldKind::kVariant && recordset_->HasCurrentRecord()) {
               current = recordset_->CurrentValue(column_, g_delivered_length);
             }
             return call.ReturnInt32(AdoTypeOf(info.kind, current ? &*current : nullptr));
           }},
      {.name = "DefinedSize",
       .dispid = kDefinedSize,
       .get =
           [this](DispatchCall& call) {
             return call.ReturnInt32(static_cast<int32_t>(Info("Field.DefinedSize").defined_size));
           }},
  });
}

void LimitDeliveredFieldLength(size_t characters) { g_delivered_length = characters; }

size_t DeliveredFieldLength() { return g_delivered_length; }

const ColumnInfo& Field::Info(std::string_view operation) const {
  return recordset_->Column(column_, operation);
}

}  // namespace clientes

#include "platform/ado/fields.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/ado/field_variant.h"
#include "platform/com/text_conversion.h"
#include "platform/data/data_error.h"

namespace clientes {
namespace {

using com::DispatchCall;
using com::HRESULT;

enum : com::DISPID { kItem = com::DISPID_VALUE, kCount = 1 };
enum : com::DISPID {
  kValue = com::DISPID_VALUE,
  kName = 1,
  kType,
  kDefinedSize,
  kActualSize,
  kGetChunk
};

// The length of a value as ActualSize gives it.
int64_t LengthOf(const FieldValue& value, int64_t defined_size) {
  if (const auto* text = std::get_if<std::string>(&value)) {
    int64_t characters = 0;
    for (unsigned char c : *text) characters += (c & 0xC0) != 0x80;
    return characters;
  }
  if (const auto* bytes = std::get_if<Bytes>(&value)) return static_cast<int64_t>(bytes->size());
  if (std::holds_alternative<std::monostate>(value)) return 0;
  return defined_size;
}

}  // namespace

Fields::Fields(com::ComPtr<FieldSource> recordset)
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

Field::Field(com::ComPtr<FieldSource> recordset, size_t column)
    : DataObject(u"adodb.recordset"), recordset_(std::move(recordset)), column_(column) {
  AddDataMembers({
      {.name = "Value",
       .dispid = kValue,
       .get =
           [this](DispatchCall& call) {
             if (HRESULT hr = call.RequireArgs(0, 0); com::FAILED(hr)) return hr;
             com::VARIANT value{};
             HRESULT hr = FieldValueToVariant(
                 recordset_->CurrentValue(column_, recordset_->DeliveredLength()), &value);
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
               current = recordset_->CurrentValue(column_, recordset_->DeliveredLength());
             }
             return call.ReturnInt32(AdoTypeOf(info.kind, current ? &*current : nullptr));
           }},
      {.name = "DefinedSize",
       .dispid = kDefinedSize,
       .get =
           [this](DispatchCall& call) {
             return call.ReturnInt32(static_cast<int32_t>(Info("Field.DefinedSize").defined_size));
           }},
      {.name = "ActualSize",
       .dispid = kActualSize,
       .get =
           [this](DispatchCall& call) {
             if (HRESULT hr = call.RequireArgs(0, 0); com::FAILED(hr)) return hr;
             const int64_t defined = Info("Field.ActualSize").defined_size;
             const int64_t length = LengthOf(recordset_->CurrentValue(column_, 0), defined);
             return call.ReturnInt32(static_cast<int32_t>(std::min<int64_t>(length, INT32_MAX)));
           }},
      {.name = "GetChunk",
       .dispid = kGetChunk,
       .method =
           [this](DispatchCall& call) {
             if (HRESULT hr = call.RequireArgs(1, 1); com::FAILED(hr)) return hr;
             int32_t size = 0;
             if (HRESULT hr = call.GetInt32(0, &size); com::FAILED(hr)) return hr;
             if (size <= 0) throw DataError("GetChunk takes a size above 0.");
             com::VARIANT value{};
             HRESULT hr = FieldValueToVariant(
                 recordset_->CurrentValue(column_, static_cast<size_t>(size)), &value);
             if (com::SUCCEEDED(hr)) hr = call.Return(value);
             com::VariantClear(&value);
             return hr;
           }},
  });
}

const ColumnInfo& Field::Info(std::string_view operation) const {
  return recordset_->Column(column_, operation);
}

}  // namespace clientes

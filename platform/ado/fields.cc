/*
 * Answers the automation calls on a record set's fields by reading the record set at the moment of
 * each call. Neither object stores a value, so a field handed out earlier follows the record set
 * as it moves or is reopened. Each constructor attaches a member table that all objects of its
 * class share, and the table's lambdas get back to their own object through Of(call). A value goes
 * from CurrentValue through FieldValueToVariant to call.Return. Failures leave as an HRESULT or as
 * a thrown DataError.
 */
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

// An id has meaning only within one object's member table, so kCount here and kName below can both
// be 1.
enum : com::DISPID { kItem = com::DISPID_VALUE, kCount = 1 };
enum : com::DISPID {
  kValue = com::DISPID_VALUE,
  kName = 1,
  kType,
  kDefinedSize,
  kActualSize,
  kGetChunk,
  kDeclaredType
};

// The length of a value as ActualSize gives it.
int64_t LengthOf(const FieldValue& value, int64_t defined_size) {
  if (const auto* text = std::get_if<std::string>(&value)) {
    int64_t characters = 0;
    // Counts the bytes that start a UTF-8 character, skipping continuation bytes (10xxxxxx).
    // "Peña" is stored in 5 bytes, the ñ as C3 B1; B1 is skipped, which gives 4.
    for (unsigned char c : *text) characters += (c & 0xC0) != 0x80;
    return characters;
  }
  if (const auto* bytes = std::get_if<Bytes>(&value)) return static_cast<int64_t>(bytes->size());
  if (std::holds_alternative<std::monostate>(value)) return 0;
  // A value that is neither text, binary nor null has no length of its own here, so the column's
  // size is given.
  return defined_size;
}

}  // namespace

Fields::Fields(com::ComPtr<FieldSource> recordset)
    : DataObject(u"adodb.recordset"), recordset_(std::move(recordset)) {
  // Built once, by the first Fields object, and used by all later ones. The lambdas must therefore
  // capture nothing and reach their object through the call.
  static const auto members = SharedDataMembers({
      {.name = "Item",
       .dispid = kItem,
       .get =
           [](DispatchCall& call) {
             if (HRESULT hr = call.RequireArgs(1, 1); com::FAILED(hr)) return hr;
             return Of(call).recordset_->ReturnField(call, 0);
           }},
      {.name = "Count",
       .dispid = kCount,
       .get =
           [](DispatchCall& call) {
             // Needs an open result but no current record, so an empty result still reports its
             // columns.
             const size_t count = Of(call).recordset_->Result("Fields.Count").Columns().size();
             return call.ReturnInt32(static_cast<int32_t>(count));
           }},
  });
  ShareMembers(members);
}

// The cast holds because only the Fields table above uses it, so the called object is a Fields.
Fields& Fields::Of(DispatchCall& call) { return static_cast<Fields&>(call.object()); }

Field::Field(com::ComPtr<FieldSource> recordset, size_t column)
    : DataObject(u"adodb.recordset"), recordset_(std::move(recordset)), column_(column) {
  static const auto members = SharedDataMembers({
      {.name = "Value",
       .dispid = kValue,
       .get =
           [](DispatchCall& call) {
             if (HRESULT hr = call.RequireArgs(0, 0); com::FAILED(hr)) return hr;
             const Field& field = Of(call);
             com::VARIANT value{};
             // The delivered length is read at each call, so a changed limit also applies to
             // fields already handed out.
             HRESULT hr = FieldValueToVariant(
                 field.recordset_->CurrentValue(field.column_, field.recordset_->DeliveredLength()),
                 &value);
             if (com::SUCCEEDED(hr)) hr = call.Return(value);
             // Runs after a failure too: a failed conversion leaves the VARIANT at VT_EMPTY, which
             // VariantClear accepts.
             com::VariantClear(&value);
             return hr;
           }},
      {.name = "Name",
       .dispid = kName,
       .get =
           [](DispatchCall& call) {
             return call.ReturnString(com::Utf8ToUtf16(Of(call).Info("Field.Name").name));
           }},
      {.name = "Type",
       .dispid = kType,
       .get =
           [](DispatchCall& call) {
             const Field& field = Of(call);
             const ColumnInfo& info = field.Info("Field.Type");
             // An undeclared column is typed by the value at hand, when there is one.
             std::optional<FieldValue> current;
             // CurrentValue throws without a current record. Asking first lets Type still answer,
             // from the declared kind alone, on an empty result or past the end.
             if (info.kind == FieldKind::kVariant && field.recordset_->HasCurrentRecord()) {
               current = field.recordset_->CurrentValue(field.column_,
                                                        field.recordset_->DeliveredLength());
             }
             return call.ReturnInt32(AdoTypeOf(info.kind, current ? &*current : nullptr));
           }},
      {.name = "DeclaredType",
       .dispid = kDeclaredType,
       .get =
           [](DispatchCall& call) {
             return call.ReturnInt32(AdoTypeOf(Of(call).Info("Field.DeclaredType").kind, nullptr));
           }},
      {.name = "DefinedSize",
       .dispid = kDefinedSize,
       .get =
           [](DispatchCall& call) {
             return call.ReturnInt32(
                 static_cast<int32_t>(Of(call).Info("Field.DefinedSize").defined_size));
           }},
      {.name = "ActualSize",
       .dispid = kActualSize,
       .get =
           [](DispatchCall& call) {
             if (HRESULT hr = call.RequireArgs(0, 0); com::FAILED(hr)) return hr;
             const Field& field = Of(call);
             const int64_t defined = field.Info("Field.ActualSize").defined_size;
             // A longest of 0 asks for the whole value, so the delivered length does not shorten
             // the count.
             const int64_t length =
                 LengthOf(field.recordset_->CurrentValue(field.column_, 0), defined);
             // Caps the length to fit the 32-bit result: 3,000,000,000 bytes are given as
             // 2,147,483,647 instead of wrapping to a negative number.
             return call.ReturnInt32(static_cast<int32_t>(std::min<int64_t>(length, INT32_MAX)));
           }},
      {.name = "GetChunk",
       .dispid = kGetChunk,
       .method =
           [](DispatchCall& call) {
             if (HRESULT hr = call.RequireArgs(1, 1); com::FAILED(hr)) return hr;
             int32_t size = 0;
             if (HRESULT hr = call.GetInt32(0, &size); com::FAILED(hr)) return hr;
             // CurrentValue would take 0 as no limit, and a negative size would turn into a huge
             // size_t below.
             if (size <= 0) throw DataError("GetChunk takes a size above 0.");
             const Field& field = Of(call);
             com::VARIANT value{};
             // Reads from the start of the value at each call, since no position is kept: asking
             // twice for 10 gives the same 10 characters.
             HRESULT hr = FieldValueToVariant(
                 field.recordset_->CurrentValue(field.column_, static_cast<size_t>(size)), &value);
             if (com::SUCCEEDED(hr)) hr = call.Return(value);
             com::VariantClear(&value);
             return hr;
           }},
  });
  ShareMembers(members);
}

Field& Field::Of(DispatchCall& call) { return static_cast<Field&>(call.object()); }

// Looks the column up anew by its position, so after a reopening it describes whatever column now
// stands there, or throws when there is none.
const ColumnInfo& Field::Info(std::string_view operation) const {
  return recordset_->Column(column_, operation);
}

}  // namespace clientes

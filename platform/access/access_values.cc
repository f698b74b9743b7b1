#include "platform/access/access_values.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/access/jet_text.h"
#include "platform/com/guid.h"
#include "platform/com/text_conversion.h"

namespace clientes {
namespace {

// Jet 4 stores each text character in two bytes; Jet 3 in one.
constexpr int64_t kJet4BytesPerChar = 2;
// Bytes of the header before a memo or OLE value's data.
constexpr int kLongValueHeader = MDB_MEMO_OVERHEAD;

bool IsJet3(const MdbHandle* mdb) { return mdb->f->jet_version == MDB_VER_JET3; }

FieldKind KindOf(const MdbColumn* column) {
  switch (column->col_type) {
    case MDB_BOOL:
      return FieldKind::kBoolean;
    case MDB_BYTE:
      return FieldKind::kByte;
    case MDB_INT:
      return FieldKind::kInt16;
    case MDB_LONGINT:
    case MDB_COMPLEX:
      return FieldKind::kInt32;
    case MDB_MONEY:
      return FieldKind::kCurrency;
    case MDB_FLOAT:
      return FieldKind::kSingle;
    case MDB_DOUBLE:
      return FieldKind::kDouble;
    case MDB_DATETIME:
      return FieldKind::kDate;
    case MDB_BINARY:
      return FieldKind::kBinary;
    case MDB_OLE:
      return FieldKind::kLongBinary;
    case MDB_MEMO:
      return FieldKind::kMemo;
    case MDB_REPID:
      return FieldKind::kGuid;
    case MDB_NUMERIC:
      return FieldKind::kDecimal;
    default:
      return FieldKind::kText;
  }
}

ColumnInfo Describe(const MdbHandle* mdb, const MdbColumn* column) {
  ColumnInfo info;
  info.name = column->name;
  info.kind = KindOf(column);
  info.defined_size = DefaultDefinedSize(info.kind);
  if (column->col_type == MDB_TEXT) {
    info.defined_size = IsJet3(mdb) ? column->col_size : column->col_size / kJet4BytesPerChar;
  }
  return info;
}

// Whether the column's values are taken from the text libmdb makes of them (a column bound
// to a buffer gets that text for each record read; the others are read from the page).
bool TakenFromText(const MdbHandle* mdb, const MdbColumn* column) {
  switch (column->col_type) {
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
    case MDB_COMPLEX:
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_MONEY:
    case MDB_DATETIME:
    case MDB_BINARY:
    case MDB_REPID:
    case MDB_OLE:
      return false;
    case MDB_TEXT:
    case MDB_MEMO:
      return IsJet3(mdb);
    default:  // Yes/No, decimals, and kinds shown as libmdb shows them
      return true;
  }
}

bool IsLongValue(const MdbColumn* column) {
  return column->col_type == MDB_MEMO || column->col_type == MDB_OLE;
}

// The field's bytes in the current page, none when they do not lie inside it.
std::optional<std::string_view> Raw(const MdbHandle* mdb, const MdbColumn* column) {
  const int start = column->cur_value_start;
  const int length = column->cur_value_len;
  const auto page = static_cast<int64_t>(sizeof mdb->pg_buf);
  if (start < 0 || length < 0 || static_cast<int64_t>(start) + length > page) return std::nullopt;
  return std::string_view(reinterpret_cast<const char*>(mdb->pg_buf) + start,
                          static_cast<size_t>(length));
}

bool IsNull(const MdbColumn* column) {
  // libmdb leaves both at 0 for a null; an empty text keeps its place in the record.
  return column->cur_value_len == 0 && (column->is_fixed || column->cur_value_start == 0);
}

template <class T>
std::optional<FieldValue> Fixed(std::string_view raw) {
  if (raw.size() < sizeof(T)) return std::nullopt;
  T value;
  std::memcpy(&value, raw.data(), sizeof value);
  return FieldValue(value);
}

}  // namespace

TableFields::TableFields(MdbHandle* mdb, MdbTableDef* table) : mdb_(mdb) {
  for (unsigned i = 0; i < table->num_cols; ++i) {
    columns_.push_back(static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i)));
  }
  buffers_.resize(columns_.size());
  lengths_.resize(columns_.size());
  for (size_t i = 0; i < columns_.size(); ++i) {
    buffers_[i] = std::make_unique_for_overwrite<char[]>(kBindSize + 1);
  }
  Bind(true);
}

void TableFields::Bind(bool bound) {
  for (size_t i = 0; i < columns_.size(); ++i)
    BindColumn(i, bound && TakenFromText(mdb_, columns_[i]));
}

void TableFields::BindColumn(size_t i, bool bound) {
  // As mdb_bind_column does it, which cannot unbind: it takes a null buffer for none given.
  columns_[i]->bind_ptr = bound ? buffers_[i].get() : nullptr;
  columns_[i]->len_ptr = bound ? &lengths_[i] : nullptr;
}

std::vector<ColumnInfo> TableFields::Columns() const {
  std::vector<ColumnInfo> infos;
  for (const MdbColumn* column : columns_) infos.push_back(Describe(mdb_, column));
  return infos;
}

std::optional<std::vector<FieldValue>> TableFields::Values() {
  std::vector<FieldValue> values(columns_.size());
  // Fixed values first: reading a long value brings other pages in.
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (IsLongValue(columns_[i])) continue;
    std::optional<FieldValue> value = ReadValue(i);
    if (!value) return std::nullopt;
    values[i] = std::move(*value);
  }
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (!IsLongValue(columns_[i])) continue;
    std::optional<FieldValue> value = ReadLongValue(i);
    if (!value) return std::nullopt;
    values[i] = std::move(*value);
  }
  return values;
}

std::optional<FieldValue> TableFields::Value(size_t i) {
  return IsLongValue(columns_[i]) ? ReadLongValue(i) : ReadValue(i);
}

void TableFields::BindOnly(const std::vector<bool>& wanted) {
  for (size_t i = 0; i < columns_.size(); ++i) {
    BindColumn(i, i < wanted.size() && wanted[i] && TakenFromText(mdb_, columns_[i]));
  }
}

std::string TableFields::Bound(size_t i) const {
  const int length = std::clamp(lengths_[i], 0, static_cast<int>(kBindSize));
  return std::string(buffers_[i].get(), static_cast<size_t>(length));
}

std::optional<FieldValue> TableFields::ReadValue(size_t i) const {
  const MdbColumn* column = columns_[i];
  // A Yes/No value lives in the record's null mask; libmdb gives it as "1" or "0".
  if (column->col_type == MDB_BOOL) return FieldValue(Bound(i) == "1");
  if (IsNull(column)) return FieldValue(std::monostate{});
  const std::optional<std::string_view> raw = Raw(mdb_, column);
  if (!raw) return std::nullopt;
  switch (column->col_type) {
    case MDB_BYTE:
      return Fixed<uint8_t>(*raw);
    case MDB_INT:
      return Fixed<int16_t>(*raw);
    case MDB_LONGINT:
    case MDB_COMPLEX:
      return Fixed<int32_t>(*raw);
    case MDB_FLOAT:
      return Fixed<float>(*raw);
    case MDB_DOUBLE:
      return Fixed<double>(*raw);
    case MDB_MONEY: {
      std::optional<FieldValue> units = Fixed<int64_t>(*raw);
      if (!units) return std::nullopt;
      return FieldValue(Currency{std::get<int64_t>(*units)});
    }
    case MDB_DATETIME: {
      std::optional<FieldValue> days = Fixed<double>(*raw);
      if (!days) return std::nullopt;
      // A damaged file may hold any number here; one no date can stand for is shown as
      // the number it is.
      if (auto date = AutomationDate(std::get<double>(*days))) return FieldValue(*date);
      return days;
    }
    case MDB_NUMERIC: {
      const std::string text = Bound(i);
      if (std::optional<Decimal> decimal = ParseDecimal(text)) return FieldValue(*decimal);
      return FieldValue(text);
    }
    case MDB_BINARY:
      return FieldValue(Bytes(raw->begin(), raw->end()));
    case MDB_REPID: {
      // Stored as the platform lays a GUID out in memory.
      com::GUID guid;
      if (raw->size() < sizeof guid) return std::nullopt;
      std::memcpy(&guid, raw->data(), sizeof guid);
      return FieldValue(com::GuidToString(guid));
    }
    case MDB_TEXT:
      if (IsJet3(mdb_)) return FieldValue(Bound(i));
      return FieldValue(com::Utf16ToUtf8(DecodeJetText(*raw)));
    default:
      return FieldValue(Bound(i));
  }
}

std::optional<FieldValue> TableFields::ReadLongValue(size_t i) {
  MdbColumn* column = columns_[i];
  if (IsNull(column)) return FieldValue(std::monostate{});
  if (column->col_type == MDB_MEMO && IsJet3(mdb_)) return FieldValue(Bound(i));
  const std::optional<std::string_view> raw = Raw(mdb_, column);
  if (!raw || raw->size() < kLongValueHeader) return std::nullopt;
  // libmdb's long-value reader starts from the header in the column's buffer and reads each
  // part of the value through it; the column is bound for that alone.
  BindColumn(i, true);
  std::memcpy(buffers_[i].get(), raw->data(), kLongValueHeader);
  size_t size = 0;
  void* data = mdb_ole_read_full(mdb_, column, &size);
  BindColumn(i, false);
  if (data == nullptr) return std::nullopt;
  const std::string_view bytes(static_cast<const char*>(data), size);
  FieldValue value = column->col_type == MDB_MEMO
                         ? FieldValue(com::Utf16ToUtf8(DecodeJetText(bytes)))
                         : FieldValue(Bytes(bytes.begin(), bytes.end()));
  free(data);
  return value;
}

}  // namespace clientes

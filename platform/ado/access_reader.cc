#include "platform/ado/access_reader.h"

#include <mdbtools.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ado/data_error.h"
#include "platform/ado/file_end_watch.h"
#include "platform/ado/jet_text.h"
#include "platform/ado/reader_frames.h"
#include "platform/ado/reader_process.h"
#include "platform/com/guid.h"
#include "platform/com/text_conversion.h"

namespace clientes {
namespace {

// Longest text or memo libmdb copies for one field (Jet 3 texts, which libmdb converts).
constexpr size_t kBindSize = 256 * 1024;
// Jet 4 stores each text character in two bytes; Jet 3 in one.
constexpr int64_t kJet4BytesPerChar = 2;
// Bytes of the header before a memo or OLE value's data.
constexpr int kLongValueHeader = MDB_MEMO_OVERHEAD;

void WriteAll(int fd, const std::string& bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) _exit(1);  // the program has gone; nobody is left to tell
    written += static_cast<size_t>(n);
  }
}

// libmdb allocates through GLib, which ends the process with a trap when memory runs out
// (past the reader's limit, say); the reader ends with the exit code that tells the program
// so instead.
void OnGlibError(const gchar*, GLogLevelFlags, const gchar* message, gpointer) {
  if (message != nullptr && std::strstr(message, "failed to allocate") != nullptr) {
    _exit(kReaderOutOfMemoryExit);
  }
}

void ExitWhenOutOfMemory() {
  g_log_set_handler("GLib", static_cast<GLogLevelFlags>(G_LOG_LEVEL_ERROR | G_LOG_FLAG_FATAL),
                    OnGlibError, nullptr);
}

struct HandleCloser {
  void operator()(MdbHandle* mdb) const { mdb_close(mdb); }
};
using Handle = std::unique_ptr<MdbHandle, HandleCloser>;

struct TableFreer {
  void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
};
using Table = std::unique_ptr<MdbTableDef, TableFreer>;

// An open Access file whose reads past its end are watched (file_end_watch.h).
struct AccessFile {
  FileEnd end;
  Handle mdb;  // goes before `end`, which it reads through
  // Whether every page read so far lay inside the file.
  bool Intact() const { return !end.Reached(); }
};

// The sentence for a file whose pages point past its end.
std::string CutShort(const std::string& what, const std::string& path) {
  return what + " of the Access file " + Quoted(path) +
         " is damaged: it refers to pages past the end of the file, which has been cut short.";
}

// Opens the file and reads its catalogue; writes an error frame and returns nullptr on
// failure.
std::unique_ptr<AccessFile> OpenCatalogue(const std::string& path, int fd) {
  ExitWhenOutOfMemory();
  auto file = std::make_unique<AccessFile>();
  file->mdb.reset(mdb_open(path.c_str(), MDB_NOFLAGS));
  MdbHandle* mdb = file->mdb.get();
  if (!mdb || !WatchReadsPastTheEnd(&mdb->f->stream, &file->end)) {
    WriteAll(fd, ErrorFrame("The Access file " + Quoted(path) +
                            " is damaged or of a kind that cannot be read."));
    return nullptr;
  }
  if (file->end.size % static_cast<uint64_t>(mdb->fmt->pg_size) != 0) {
    WriteAll(fd, ErrorFrame("The Access file " + Quoted(path) +
                            " is damaged: it ends inside a page, so it has been cut short."));
    return nullptr;
  }
  mdb_set_bind_size(mdb, kBindSize);
  mdb_set_boolean_fmt_numbers(mdb);
  if (!mdb_read_catalog(mdb, MDB_TABLE) || !file->Intact()) {
    WriteAll(fd, ErrorFrame(file->Intact() ? "The table list of the Access file " + Quoted(path) +
                                                 " is damaged and cannot be read."
                                           : CutShort("The table list", path)));
    return nullptr;
  }
  return file;
}

std::vector<MdbCatalogEntry*> UserTables(MdbHandle* mdb) {
  std::vector<MdbCatalogEntry*> tables;
  for (unsigned i = 0; i < mdb->num_catalog; ++i) {
    auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
    if (entry->object_type == MDB_TABLE && mdb_is_user_table(entry)) tables.push_back(entry);
  }
  return tables;
}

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

// Reads one table: binds every column and turns each fetched record into values.
class TableReader {
 public:
  TableReader(MdbHandle* mdb, MdbTableDef* table) : mdb_(mdb), table_(table) {
    for (unsigned i = 0; i < table_->num_cols; ++i) {
      columns_.push_back(static_cast<MdbColumn*>(g_ptr_array_index(table_->columns, i)));
    }
    buffers_.resize(columns_.size());
    lengths_.resize(columns_.size());
    for (size_t i = 0; i < columns_.size(); ++i) {
      buffers_[i] = std::make_unique<char[]>(kBindSize + 1);
      mdb_bind_column(table_, static_cast<int>(i + 1), buffers_[i].get(), &lengths_[i]);
    }
  }

  std::vector<ColumnInfo> Columns() const {
    std::vector<ColumnInfo> infos;
    for (const MdbColumn* column : columns_) infos.push_back(Describe(mdb_, column));
    return infos;
  }

  bool Fetch() { return mdb_fetch_row(table_) != 0; }

  // The values of the fetched record; none when a value lies outside its page.
  std::optional<std::vector<FieldValue>> Values() {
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

 private:
  static bool IsLongValue(const MdbColumn* column) {
    return column->col_type == MDB_MEMO || column->col_type == MDB_OLE;
  }

  // The field's bytes in the current page, none when they do not lie inside it.
  std::optional<std::string_view> Raw(const MdbColumn* column) const {
    const int start = column->cur_value_start;
    const int length = column->cur_value_len;
    const auto page = static_cast<int64_t>(sizeof mdb_->pg_buf);
    if (start < 0 || length < 0 || static_cast<int64_t>(start) + length > page) return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(mdb_->pg_buf) + start,
                            static_cast<size_t>(length));
  }

  static bool IsNull(const MdbColumn* column) {
    // libmdb leaves both at 0 for a null; an empty text keeps its place in the record.
    return column->cur_value_len == 0 && (column->is_fixed || column->cur_value_start == 0);
  }

  std::string Bound(size_t i) const {
    const int length = std::clamp(lengths_[i], 0, static_cast<int>(kBindSize));
    return std::string(buffers_[i].get(), static_cast<size_t>(length));
  }

  template <class T>
  static std::optional<FieldValue> Fixed(std::string_view raw) {
    if (raw.size() < sizeof(T)) return std::nullopt;
    T value;
    std::memcpy(&value, raw.data(), sizeof value);
    return FieldValue(value);
  }

  std::optional<FieldValue> ReadValue(size_t i) const {
    const MdbColumn* column = columns_[i];
    // A Yes/No value lives in the record's null mask; libmdb gives it as "1" or "0".
    if (column->col_type == MDB_BOOL) return FieldValue(Bound(i) == "1");
    if (IsNull(column)) return FieldValue(std::monostate{});
    const std::optional<std::string_view> raw = Raw(column);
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

  std::optional<FieldValue> ReadLongValue(size_t i) {
    MdbColumn* column = columns_[i];
    if (IsNull(column)) return FieldValue(std::monostate{});
    if (column->col_type == MDB_MEMO && IsJet3(mdb_)) return FieldValue(Bound(i));
    const std::optional<std::string_view> raw = Raw(column);
    if (!raw || raw->size() < kLongValueHeader) return std::nullopt;
    // libmdb's long-value reader starts from the header in the bound buffer.
    std::memcpy(column->bind_ptr, raw->data(), kLongValueHeader);
    size_t size = 0;
    void* data = mdb_ole_read_full(mdb_, column, &size);
    if (data == nullptr) return std::nullopt;
    const std::string_view bytes(static_cast<const char*>(data), size);
    FieldValue value = column->col_type == MDB_MEMO
                           ? FieldValue(com::Utf16ToUtf8(DecodeJetText(bytes)))
                           : FieldValue(Bytes(bytes.begin(), bytes.end()));
    free(data);
    return value;
  }

  MdbHandle* mdb_;
  MdbTableDef* table_;
  std::vector<MdbColumn*> columns_;
  std::vector<std::unique_ptr<char[]>> buffers_;
  std::vector<int> lengths_;
};

}  // namespace

void WriteAccessTableNames(const std::string& path, int fd) {
  std::unique_ptr<AccessFile> file = OpenCatalogue(path, fd);
  if (!file) return;
  std::vector<std::string> names;
  for (const MdbCatalogEntry* entry : UserTables(file->mdb.get())) {
    names.emplace_back(entry->object_name);
  }
  WriteAll(fd, TablesFrame(names));
  WriteAll(fd, EndFrame());
}

void WriteAccessTable(const std::string& path, const std::string& table_name, int fd) {
  std::unique_ptr<AccessFile> file = OpenCatalogue(path, fd);
  if (!file) return;
  MdbCatalogEntry* entry = nullptr;
  for (MdbCatalogEntry* candidate : UserTables(file->mdb.get())) {
    if (table_name == candidate->object_name) entry = candidate;
  }
  const std::string table_words = "The table " + Quoted(table_name);
  const auto damaged = [&] {
    return file->Intact() ? table_words + " of the Access file " + Quoted(path) +
                                " is damaged and cannot be read."
                          : CutShort(table_words, path);
  };
  Table table(entry ? mdb_read_table(entry) : nullptr);
  if (!table || !mdb_read_columns(table.get()) || !file->Intact()) {
    WriteAll(fd,
             ErrorFrame(entry ? damaged()
                              : "The table or query " + Quoted(table_name) +
                                    " is not found in the database file " + Quoted(path) + "."));
    return;
  }
  mdb_rewind_table(table.get());
  TableReader reader(file->mdb.get(), table.get());
  WriteAll(fd, ColumnsFrame(reader.Columns()));
  // A page past the end makes libmdb skip rows or stop early without a word: each record is
  // sent only once every page read for it lay inside the file, and the end only when the
  // search for more records did too.
  while (reader.Fetch()) {
    std::optional<std::vector<FieldValue>> values = reader.Values();
    if (!values || !file->Intact()) {
      WriteAll(fd, ErrorFrame(damaged()));
      return;
    }
    WriteAll(fd, RowFrame(*values));
  }
  if (!file->Intact()) {
    WriteAll(fd, ErrorFrame(damaged()));
    return;
  }
  WriteAll(fd, EndFrame());
}

}  // namespace clientes

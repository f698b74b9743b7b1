/*
 * Turns a list of columns into the two byte layouts a Jet 4 table needs: its definition page and
 * its records. The constructor gives each column a place, either an offset in the record's fixed
 * area or a slot among the variable values, and both EncodeRecord and Definition work from those
 * places, so readers find the values where the definition says they are. Input the format cannot
 * hold is refused with AccessWriteError, and no partial bytes are returned. Neither layout keeps
 * state between calls.
 */
#include "platform/jet/jet_table.h"

#include <variant>

#include "platform/com/text_conversion.h"
#include "platform/data/data_error.h"
#include "platform/jet/jet_bytes.h"
#include "platform/jet/jet_data_page.h"
#include "platform/jet/jet_text_writer.h"

namespace clientes {
namespace {

constexpr size_t kMaxColumns = 255;
constexpr size_t kMaxNameLength = 64;
// A memo longer than this many characters is stored uncompressed.
constexpr size_t kLongestCompressedMemo = 1024;
// The bytes before a memo's text: its length (with the flag of a value stored in the
// record), then the long-value page pointer and four bytes that stay 0.
constexpr size_t kMemoHeader = 12;
// The top bit of the length word, so the length itself must stay below it; the page-size check on
// records sees to that.
constexpr uint32_t kMemoInRecord = 0x80000000;

// Table definition: the header before the column descriptions, and their fields.
constexpr size_t kDefinitionHeader = 63;
constexpr size_t kColumnDescription = 25;
constexpr uint8_t kUserTable = 0x4E, kSystemTable = 0x53;
constexpr uint8_t kFixedLength = 0x01, kMayBeNull = 0x02;
constexpr uint8_t kCompressedUnicode = 0x01;
constexpr uint16_t kGeneralSortOrder = 0x0409;
constexpr uint16_t kEndOfList = 0xFFFF;

// Yes/No counts as fixed although it takes no bytes in the fixed area: its value is its bit in the
// null mask.
bool IsFixed(JetType type) {
  return type != JetType::kText && type != JetType::kMemo && type != JetType::kBinary &&
         type != JetType::kOle;
}

bool IsLongValue(JetType type) { return type == JetType::kMemo || type == JetType::kOle; }

bool IsText(JetType type) { return type == JetType::kText || type == JetType::kMemo; }

// The bytes a fixed value takes in the record's fixed area.
uint16_t FixedSize(JetType type) {
  switch (type) {
    case JetType::kByte:
      return 1;
    case JetType::kInteger:
      return 2;
    case JetType::kLong:
      return 4;
    case JetType::kCurrency:
    case JetType::kDouble:
    case JetType::kDateTime:
      return 8;
    // Yes/No comes here as well, so it does not move the offsets of the columns after it.
    default:
      return 0;
  }
}

// The column length the definition states: bytes of the value, 2 per character of a text,
// 0 for a long value.
uint16_t DefinedLength(const JetColumn& column) {
  // Yes/No states 1 here although FixedSize gives it 0. A text of 255 characters states 510.
  switch (column.type) {
    case JetType::kBoolean:
      return 1;
    case JetType::kText:
      return static_cast<uint16_t>(2 * column.length);
    case JetType::kBinary:
      return static_cast<uint16_t>(column.length);
    case JetType::kMemo:
    case JetType::kOle:
      return 0;
    default:
      return FixedSize(column.type);
  }
}

const char* TypeName(JetType type) {
  switch (type) {
    case JetType::kBoolean:
      return "Yes/No";
    case JetType::kByte:
      return "Byte";
    case JetType::kInteger:
      return "Integer";
    case JetType::kLong:
      return "Long Integer";
    case JetType::kCurrency:
      return "Currency";
    case JetType::kDouble:
      return "Double";
    case JetType::kDateTime:
      return "Date/Time";
    case JetType::kBinary:
      return "Binary";
    case JetType::kText:
      return "Text";
    case JetType::kOle:
      return "OLE Object";
    case JetType::kMemo:
      return "Memo";
  }
  return "";
}

std::string Refusal(int64_t record, const JetColumn& column, const std::string& what) {
  return "Record " + std::to_string(record) + " cannot be written: its field " +
         Quoted(column.name) + " " + what + ".";
}

// What a fixed value stores: the number itself, a currency's ten-thousandths, a date's days.
int64_t Stored(const Currency& value) { return value.ten_thousandths; }
double Stored(const DateTime& value) { return value.days; }
// For Currency and DateTime the plain overloads above are preferred to this template, which passes
// the other types through unchanged.
template <class T>
T Stored(T value) {
  return value;
}

// The value must hold exactly T; nothing is converted, so an int32_t given to an Integer column is
// refused. The width written is that of what Stored returns, and it has to agree with FixedSize or
// the next field would be overwritten.
template <class T>
bool PutAs(const FieldValue& value, std::string& record, size_t at) {
  const T* typed = std::get_if<T>(&value);
  if (typed != nullptr) PutLittleEndian(record, at, Stored(*typed));
  return typed != nullptr;
}

AccessWriteError WrongType(int64_t record, const JetColumn& column) {
  return AccessWriteError(
      Refusal(record, column,
              std::string("holds a value that a ") + TypeName(column.type) + " field cannot hold"));
}

// A text or memo value at the end of `bytes`. Throws when a text is longer than its column.
void AppendText(std::string& bytes, const JetColumn& column, const std::string& text,
                int64_t record) {
  // Lengths are counted in UTF-16 units, so a character outside the Basic Multilingual Plane
  // counts as two against the column's length.
  const std::u16string units = com::Utf8ToUtf16(text);
  if (column.type == JetType::kText) {
    if (units.size() > static_cast<size_t>(column.length)) {
      throw AccessWriteError(Refusal(record, column,
                                     "holds " + std::to_string(units.size()) +
                                         " characters, more than the field's " +
                                         std::to_string(column.length)));
    }
    bytes += EncodeJetText(units, true);
    return;
  }
  // A memo: stored in the record behind its header, as long as the record fits in a page.
  const std::string stored = EncodeJetText(units, units.size() <= kLongestCompressedMemo);
  // The length is that of the encoded bytes, not of the characters: 10 stored bytes give
  // 0x8000000A.
  AppendLittleEndian(bytes, static_cast<uint32_t>(stored.size()) | kMemoInRecord);
  bytes.append(kMemoHeader - 4, '\0');
  bytes += stored;
}

// A fixed value's bytes at `at`; false when the value is not of the column's type.
bool PutFixed(const FieldValue& value, JetType type, std::string& record, size_t at) {
  // Yes/No has no case because EncodeRecord deals with it before calling this.
  switch (type) {
    case JetType::kByte:
      return PutAs<uint8_t>(value, record, at);
    case JetType::kInteger:
      return PutAs<int16_t>(value, record, at);
    case JetType::kLong:
      return PutAs<int32_t>(value, record, at);
    case JetType::kCurrency:
      return PutAs<Currency>(value, record, at);
    case JetType::kDouble:
      return PutAs<double>(value, record, at);
    case JetType::kDateTime:
      return PutAs<DateTime>(value, record, at);
    default:
      return false;
  }
}

// The length before the name is in bytes, two per UTF-16 unit: "Id" is written as 4 and then its
// two units.
void AppendName(std::string& bytes, const std::string& name) {
  const std::u16string text = com::Utf8ToUtf16(name);
  AppendLittleEndian(bytes, static_cast<uint16_t>(2 * text.size()));
  for (char16_t unit : text) AppendLittleEndian(bytes, static_cast<uint16_t>(unit));
}

}  // namespace

// The length is measured in UTF-16 units, as the name is stored, not in the bytes of the UTF-8
// string.
void CheckJetName(const std::string& name) {
  const size_t length = com::Utf8ToUtf16(name).size();
  if (length == 0 || length > kMaxNameLength) {
    throw AccessWriteError("The name " + Quoted(name) +
                           " cannot be used in an Access file: a name has 1 to 64 characters.");
  }
}

// Places follow the order of the columns. Long, Text, Integer, Date/Time gives offset 0, slot 0,
// offset 4 and offset 6, with a fixed area of 14 bytes. With at most 255 columns of at most 8
// bytes, the area stays within 2040 bytes, well inside 16 bits.
JetTable::JetTable(std::vector<JetColumn> columns, bool system)
    : columns_(std::move(columns)), system_(system) {
  if (columns_.empty() || columns_.size() > kMaxColumns) {
    throw AccessWriteError("An Access table has 1 to 255 fields; this one would have " +
                           std::to_string(columns_.size()) + ".");
  }
  for (const JetColumn& column : columns_) {
    CheckJetName(column.name);
    Place place;
    if (IsFixed(column.type)) {
      place.fixed_offset = fixed_size_;
      fixed_size_ = static_cast<uint16_t>(fixed_size_ + FixedSize(column.type));
    } else {
      place.var_slot = var_columns_++;
    }
    places_.push_back(place);
  }
}

size_t JetTable::LongValueColumns() const {
  size_t count = 0;
  for (const JetColumn& column : columns_) count += IsLongValue(column.type);
  return count;
}

// A record is the column count, the fixed area, the variable values, their offsets and the null
// mask. For a Long and a Text stored in 5 bytes: the count and the Long fill bytes 0 to 5, the
// text 6 to 10, then come the end 11, the start 6, the number of variable columns 1 and a mask of
// 0x03, 18 bytes in all. `record` serves for the messages alone. REQUIRES a value for each column.
std::string JetTable::EncodeRecord(const std::vector<FieldValue>& values, int64_t record) const {
  const size_t count = columns_.size();
  std::string bytes(2 + fixed_size_, '\0');
  PutLittleEndian(bytes, 0, static_cast<uint16_t>(count));
  // One bit per column, rounded up to whole bytes: 9 columns take 2.
  std::string null_mask((count + 7) / 8, '\0');
  std::vector<uint16_t> var_starts;
  var_starts.reserve(var_columns_);
  for (size_t i = 0; i < count; ++i) {
    const JetColumn& column = columns_[i];
    const FieldValue& value = values[i];
    const bool empty = std::holds_alternative<std::monostate>(value);
    bool present = !empty;
    // The start is noted for an empty value too, since readers find values by slot; an empty one
    // has the same start as the slot after it, or as the end.
    if (!IsFixed(column.type)) var_starts.push_back(static_cast<uint16_t>(bytes.size()));
    if (column.type == JetType::kBoolean) {
      if (empty)
        throw AccessWriteError(Refusal(record, column, "is empty, which a Yes/No field cannot be"));
      const bool* flag = std::get_if<bool>(&value);
      if (flag == nullptr) throw WrongType(record, column);
      // For Yes/No the mask bit is the value. A clear bit means No, which leaves no way to store
      // an empty one, hence the refusal above.
      present = *flag;
    } else if (empty) {
      // Nothing stored: the null mask says so.
    } else if (IsFixed(column.type)) {
      if (!PutFixed(value, column.type, bytes, 2 + places_[i].fixed_offset)) {
        throw WrongType(record, column);
      }
    } else {
      const std::string* text = std::get_if<std::string>(&value);
      // A Binary or OLE column gets past this point only when empty; a string given for one is
      // refused as the wrong type.
      if (text == nullptr || !IsText(column.type)) throw WrongType(record, column);
      AppendText(bytes, column, *text, record);
    }
    // A set bit means a value is present. Column 9 is bit 1 of byte 1.
    if (present) null_mask[i / 8] = static_cast<char>(null_mask[i / 8] | 1 << (i % 8));
  }
  if (var_columns_ > 0) {
    AppendLittleEndian(bytes, static_cast<uint16_t>(bytes.size()));  // where the values end
    // The starts go in reverse, last slot first, after the end offset, so a reader can work back
    // from the end of the record.
    for (size_t slot = var_starts.size(); slot-- > 0;) AppendLittleEndian(bytes, var_starts[slot]);
    AppendLittleEndian(bytes, var_columns_);
  }
  bytes += null_mask;
  // Checked once the record is complete, as the offsets and the mask count too. It also covers the
  // 16-bit offsets above: a record long enough to wrap them is refused here.
  if (bytes.size() > JetDataPage::MaxRecordSize()) {
    throw AccessWriteError("Record " + std::to_string(record) + " cannot be written: its " +
                           std::to_string(bytes.size()) +
                           " bytes are more than an Access data page holds.");
  }
  return bytes;
}

// Builds the page in the order the format reads it: header, column descriptions, names, the maps
// of the long values, end mark. The free space and the length are filled in last, when the size is
// known.
std::string JetTable::Definition(uint32_t records, const TableMaps& maps) const {
  std::string bytes(kDefinitionHeader, '\0');
  bytes[0] = 0x02;  // a table definition page
  bytes[1] = 0x01;
  PutLittleEndian(bytes, 16, records);
  bytes[24] = 0x01;  // autonumbers work (there are none)
  bytes[40] = static_cast<char>(system_ ? kSystemTable : kUserTable);
  const auto count = static_cast<uint16_t>(columns_.size());
  PutLittleEndian(bytes, 41, count);  // the most columns a record has
  PutLittleEndian(bytes, 43, var_columns_);
  PutLittleEndian(bytes, 45, count);
  // 47 and 51: no logical and no physical indexes.
  PutLittleEndian(bytes, 55, maps.used_pages);
  PutLittleEndian(bytes, 59, maps.free_pages);

  for (size_t i = 0; i < columns_.size(); ++i) {
    const JetColumn& column = columns_[i];
    std::string description(kColumnDescription, '\0');
    description[0] = static_cast<char>(column.type);
    PutLittleEndian(description, 5, static_cast<uint16_t>(i));
    // The slot counts variable columns alone, unlike the column number beside it: a Text after two
    // Longs is column 2 but slot 0.
    PutLittleEndian(description, 7, IsFixed(column.type) ? uint16_t{0} : places_[i].var_slot);
    PutLittleEndian(description, 9, static_cast<uint16_t>(i));
    if (IsText(column.type)) {
      PutLittleEndian(description, 11, kGeneralSortOrder);
      description[16] = static_cast<char>(kCompressedUnicode);
    }
    // Gives 3 for a fixed column and 2 for a variable one. Yes/No is marked as one that may be
    // null as well, though EncodeRecord refuses it empty.
    description[15] =
        static_cast<char>(kMayBeNull | (IsFixed(column.type) ? kFixedLength : uint8_t{0}));
    PutLittleEndian(description, 21, places_[i].fixed_offset);
    PutLittleEndian(description, 23, DefinedLength(column));
    bytes += description;
  }
  // Names carry no column number, so they must come in the same order as the descriptions.
  for (const JetColumn& column : columns_) AppendName(bytes, column.name);
  size_t long_value = 0;
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (!IsLongValue(columns_[i].type)) continue;
    AppendLittleEndian(bytes, static_cast<uint16_t>(i));
    // The pairs are matched to the memo and OLE columns by order, not by column number. The caller
    // must supply LongValueColumns() of them; with fewer, at() throws std::out_of_range.
    AppendLittleEndian(bytes, maps.long_values.at(long_value).first);
    AppendLittleEndian(bytes, maps.long_values.at(long_value).second);
    ++long_value;
  }
  AppendLittleEndian(bytes, kEndOfList);

  // The page's free space is stated less 8 bytes.
  constexpr size_t kFreeSpaceAllowance = 8;
  // A definition has to fit in one page; nothing is continued on another. A single Long named "Id"
  // takes 63 + 25 + 6 + 2 = 96 bytes and leaves 4096 - 96 - 8 = 3992 stated as free.
  if (bytes.size() + kFreeSpaceAllowance > kJetPageSize) {
    throw AccessWriteError("The table's " + std::to_string(columns_.size()) +
                           " fields and their names do not fit in one table definition page.");
  }
  PutLittleEndian(bytes, 2,
                  static_cast<uint16_t>(kJetPageSize - bytes.size() - kFreeSpaceAllowance));
  // The length must be taken before the padding below, or it would be the whole page.
  PutLittleEndian(bytes, 8, static_cast<uint32_t>(bytes.size()));
  bytes.resize(kJetPageSize, '\0');
  return bytes;
}

}  // namespace clientes

// One table of a Jet 4 file: its columns laid out as its records store them, the bytes of
// each record, and the table definition page (TDEF) that describes it.
//
// A JetTable numbers its columns in the order given, places each fixed-length column in the
// record's fixed area (a Yes/No column takes no room there: its value is its bit of the null
// mask) and gives each variable-length column (Text, Memo, Binary, OLE) its slot in the
// record's offset table. EncodeRecord lays one record out as a data page holds it: the column
// count, the fixed values, the variable values, the offset of their end, their start offsets
// from the last to the first, their count, and the null mask (bit n for column n, 1 = a
// value). Text is stored as Jet text (jet_text_writer.h); a memo is stored whole inside the
// record behind its 12-byte header. Definition() writes the TDEF page of a table without
// indexes whose usage maps the caller has placed.
//
// A value of the wrong type for its column, an empty Yes/No value (Jet has none), a text
// longer than its column and a record longer than a data page holds are refused with an
// AccessWriteError naming the record (and the field).
#ifndef CLIENTES_PLATFORM_JET_JET_TABLE_H_
#define CLIENTES_PLATFORM_JET_JET_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/data/field_value.h"

namespace clientes {

// Why an Access file cannot be written, as a sentence for the user.
class AccessWriteError : public std::runtime_error {
 public:
  explicit AccessWriteError(const std::string& reason) : std::runtime_error(reason) {}
};

// The column types of a Jet 4 table definition. A value of each is given as the FieldValue
// alternative noted; Binary and OLE columns can only be empty.
enum class JetType : uint8_t {
  kBoolean = 0x01,   // bool
  kByte = 0x02,      // uint8_t
  kInteger = 0x03,   // int16_t
  kLong = 0x04,      // int32_t
  kCurrency = 0x05,  // Currency
  kDouble = 0x07,    // double
  kDateTime = 0x08,  // DateTime
  kBinary = 0x09,
  kText = 0x0A,  // std::string (UTF-8)
  kOle = 0x0B,
  kMemo = 0x0C,  // std::string (UTF-8)
};

struct JetColumn {
  std::string name;  // UTF-8
  JetType type = JetType::kLong;
  int length = 0;  // kText: characters, kBinary: bytes, each 1..255; otherwise unused
};

// Where a record is: its page number shifted left by 8, or-ed with its row on the page.
using RecordPointer = uint32_t;

inline RecordPointer PointerTo(uint32_t page, uint32_t row) { return page << 8 | row; }

// The usage maps a table definition points to: the pages the table owns, the pages with
// room left, and the same two for the long-value pages of each memo or OLE column.
struct TableMaps {
  RecordPointer used_pages = 0;
  RecordPointer free_pages = 0;
  std::vector<std::pair<RecordPointer, RecordPointer>> long_values;  // in column order
};

// Throws AccessWriteError unless `name` can name a table or a field: 1 to 64 characters.
void CheckJetName(const std::string& name);

class JetTable {
 public:
  // A user table, or a system table (MSys...) when `system`. Throws AccessWriteError when the
  // columns cannot make a table: none, more than 255, or a name CheckJetName refuses.
  // REQUIRES Text and Binary lengths of 1..255.
  JetTable(std::vector<JetColumn> columns, bool system);

  const std::vector<JetColumn>& columns() const { return columns_; }
  // How many memo and OLE columns there are: TableMaps::long_values needs one pair each.
  size_t LongValueColumns() const;

  // The bytes of one record, at most JetDataPage::MaxRecordSize(). REQUIRES values.size() ==
  // columns().size(); `record` is the record's number (from 1) for the error's sentence.
  std::string EncodeRecord(const std::vector<FieldValue>& values, int64_t record) const;

  // The TDEF page, kJetPageSize bytes (jet_data_page.h), for a table of `records` records. Throws
  // AccessWriteError when the definition does not fit in one page.
  std::string Definition(uint32_t records, const TableMaps& maps) const;

 private:
  struct Place {
    uint16_t fixed_offset = 0;  // fixed columns: where the value starts in the fixed area
    uint16_t var_slot = 0;      // variable columns: the entry in the offset table
  };

  std::vector<JetColumn> columns_;
  std::vector<Place> places_;
  bool system_;
  uint16_t fixed_size_ = 0;
  uint16_t var_columns_ = 0;
};

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_JET_JET_TABLE_H_

// JetDataPage: one Jet 4 data page being filled with records.
//
// The page starts with its header (type 0x01, free space, the owning table's definition
// page, the record count) and the records' offsets, one per record in order; the records
// themselves are stored from the end of the page downwards, so record n runs from its offset
// to the byte before record n - 1's. bytes() is a complete page after every Add.
#ifndef CLIENTES_PLATFORM_JET_JET_DATA_PAGE_H_
#define CLIENTES_PLATFORM_JET_JET_DATA_PAGE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace clientes {

// Every page of a Jet 4 file, of data or not, is this long.
inline constexpr size_t kJetPageSize = 4096;

class JetDataPage {
 public:
  // The most records a page takes: a record pointer gives the row in one byte.
  static constexpr size_t kMaxRecords = 256;
  // The longest record an empty page takes.
  static size_t MaxRecordSize();

  // An empty page of the table whose definition is on `table_page` (0: of no table).
  explicit JetDataPage(uint32_t table_page);

  // Adds the record when there is room for it and its offset; false, changing nothing,
  // otherwise.
  bool Add(std::string_view record);

  size_t records() const { return records_; }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
  size_t records_ = 0;
  size_t lowest_ = 0;  // where the last record added starts
};

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_JET_JET_DATA_PAGE_H_

#include "platform/access/access_checks.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace clientes {
namespace {

constexpr unsigned char kDataPage = 1;
// The second byte of every page but the first (HACKING.md: "always 1").
constexpr unsigned char kPageMark = 1;
constexpr size_t kFreeSpaceOffset = 2;
constexpr size_t kOwnerOffset = 4;
// The kinds of table a definition names.
constexpr unsigned char kUserTable = 0x4e;
constexpr unsigned char kSystemTable = 0x53;

uint16_t Int16At(std::span<const unsigned char> page, size_t at) {
  return static_cast<uint16_t>(page[at] | (page[at + 1] << 8));
}

uint32_t Int32At(std::span<const unsigned char> page, size_t at) {
  return static_cast<uint32_t>(page[at]) | (static_cast<uint32_t>(page[at + 1]) << 8) |
         (static_cast<uint32_t>(page[at + 2]) << 16) | (static_cast<uint32_t>(page[at + 3]) << 24);
}

// The size a column of this kind has in every table; none for the kinds whose size the
// definition gives, or a kind libmdb does not know.
std::optional<int> SizeOfKind(int type) {
  switch (type) {
    case MDB_BOOL:  // kept in the record's null mask
      return 0;
    case MDB_BYTE:
      return 1;
    case MDB_INT:
      return 2;
    case MDB_LONGINT:
    case MDB_FLOAT:
    case MDB_COMPLEX:
      return 4;
    case MDB_MONEY:
    case MDB_DOUBLE:
    case MDB_DATETIME:
      return 8;
    case MDB_REPID:
      return 16;
    default:
      return std::nullopt;
  }
}

bool KnownKind(int type) {
  switch (type) {
    case MDB_BOOL:
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
    case MDB_MONEY:
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_DATETIME:
    case MDB_BINARY:
    case MDB_TEXT:
    case MDB_OLE:
    case MDB_MEMO:
    case MDB_REPID:
    case MDB_NUMERIC:
    case MDB_COMPLEX:
      return true;
    default:
      return false;
  }
}

bool SoundSize(const MdbColumn& column, bool jet3) {
  if (const std::optional<int> size = SizeOfKind(column.col_type)) return column.col_size == *size;
  switch (column.col_type) {
    case MDB_TEXT:
    case MDB_BINARY:
      // 255 characters at most, two bytes each in Jet 4.
      return column.col_size > 0 && column.col_size <= (jet3 ? 255 : 510);
    case MDB_MEMO:
    case MDB_OLE:
      return column.col_size == 0;
    default:  // a decimal: 17 bytes, or 9 in the older form
      return column.col_size == 9 || column.col_size == 17;
  }
}

}  // namespace

std::optional<uint32_t> DataPageSlots(std::span<const unsigned char> page, size_t row_count_offset,
                                      uint32_t owner) {
  if (page.size() < row_count_offset + 2 || page[0] != kDataPage || page[1] != kPageMark ||
      Int32At(page, kOwnerOffset) != owner) {
    return std::nullopt;
  }
  const uint32_t slots = Int16At(page, row_count_offset);
  const size_t table_end = row_count_offset + 2 + 2 * static_cast<size_t>(slots);
  if (table_end > page.size()) return std::nullopt;
  size_t end = page.size();  // where the row before ends
  for (uint32_t row = 0; row < slots; ++row) {
    const uint16_t slot = RowSlot(page, row_count_offset, row);
    const size_t start = slot & kRowOffset;
    if (start < table_end || start > end) return std::nullopt;
    if ((slot & kNoRecord) == 0 && start == end) return std::nullopt;
    end = start;
  }
  if (Int16At(page, kFreeSpaceOffset) != end - table_end) return std::nullopt;
  return slots;
}

uint16_t RowSlot(std::span<const unsigned char> page, size_t row_count_offset, uint32_t row) {
  return Int16At(page, row_count_offset + 2 + 2 * static_cast<size_t>(row));
}

bool SoundColumns(const MdbTableDef& table, std::span<const unsigned char> definition,
                  const MdbFormatConstants& fmt, bool jet3) {
  // Before the count of columns: the kind of table, the most columns and the variable ones.
  const size_t columns_at = fmt.tab_num_cols_offset;
  if (columns_at < 5 || columns_at + 2 > definition.size()) return false;
  const unsigned char kind = definition[columns_at - 5];
  const int most_columns = Int16At(definition, columns_at - 4);
  if ((kind != kUserTable && kind != kSystemTable) || table.columns == nullptr ||
      table.num_cols == 0 || table.num_cols > MDB_MAX_COLS ||
      table.columns->len != table.num_cols) {
    return false;
  }
  std::set<int> numbers;
  std::vector<std::pair<int, int>> fixed;  // start and end in the record's fixed part
  std::set<unsigned> variable;
  for (unsigned i = 0; i < table.num_cols; ++i) {
    const auto& column = *static_cast<const MdbColumn*>(g_ptr_array_index(table.columns, i));
    if (!KnownKind(column.col_type) || !SoundSize(column, jet3) || column.name[0] == '\0' ||
        column.col_num < 0 || column.col_num >= most_columns ||
        !numbers.insert(column.col_num).second) {
      return false;
    }
    if (!column.is_fixed) {
      if (column.var_col_num >= table.num_var_cols || !variable.insert(column.var_col_num).second)
        return false;
    } else if (column.col_size > 0) {
      if (column.fixed_offset < 0) return false;
      fixed.emplace_back(column.fixed_offset, column.fixed_offset + column.col_size);
    }
  }
  std::sort(fixed.begin(), fixed.end());
  for (size_t i = 1; i < fixed.size(); ++i) {
    if (fixed[i].first < fixed[i - 1].second) return false;
  }
  return true;
}

}  // namespace clientes

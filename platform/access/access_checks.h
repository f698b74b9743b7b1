// What an Access file says about itself, checked against what is read: a damaged page or
// table definition must never read as a table with records missing or moved.
//
// A data page holds its type (1) and a byte 1, the free space it has left (16 bits at 2), the
// page of its table's definition (32 bits at 4), the number of its row slots (16 bits at the
// format's row count offset: 8 in Jet 3, 12 in Jet 4) and one 16-bit slot per row after it.
// Rows lie from the end of the page towards its start: the first row runs from its offset
// to the end of the page, each next one from its offset to the offset of the row before it.
// A slot's bit 0x4000 marks a slot that holds no record: a deleted row, or the place a row
// moved from (it then starts with a 4-byte pointer to where the row went); bit 0x8000 a row
// that moved here from another page, read where it is as any other. For the reader process only
// (access_server.h).
#ifndef CLIENTES_PLATFORM_ADO_ACCESS_CHECKS_H_
#define CLIENTES_PLATFORM_ADO_ACCESS_CHECKS_H_

// glib first: mdbtools.h includes it inside extern "C", where its C++ parts cannot be.
#include <glib.h>
#include <mdbtools.h>

#include <cstdint>
#include <optional>
#include <span>

namespace clientes {

inline constexpr uint16_t kNoRecord = 0x4000;
inline constexpr uint16_t kRowOffset = 0x1fff;

// The number of row slots of `page` when it is a sound data page of the table whose
// definition is on page `owner`: its type, its second byte and its owner are those, its slot
// table fits the page, every row starts after the slot table and ends where the row before it
// starts (no row overlaps another or leaves the page), a slot that holds a record has bytes,
// and the free space the page states is the room between its slot table and its last row.
// None when any of that fails.
std::optional<uint32_t> DataPageSlots(std::span<const unsigned char> page, size_t row_count_offset,
                                      uint32_t owner);

// The slot of row `row` of a page DataPageSlots accepted.
uint16_t RowSlot(std::span<const unsigned char> page, size_t row_count_offset, uint32_t row);

// Whether the columns libmdb read of a table's definition agree with each other and with the
// definition, whose first page `definition` (the format's own `fmt`) holds: the kind of table
// (a user or a system one), the most columns a record has, as many columns as it states, each
// of a kind libmdb knows and of the size its kind has, numbered below that most and apart,
// the fixed ones in places that do not overlap, the variable ones numbered below the stated
// count of them and apart, and every column with a name.
bool SoundColumns(const MdbTableDef& table, std::span<const unsigned char> definition,
                  const MdbFormatConstants& fmt, bool jet3);

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_ADO_ACCESS_CHECKS_H_

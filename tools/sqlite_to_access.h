// Copies one table of an SQLite database into a new Access file (Jet 4), reading it the way
// the program's data-access layer does: each column's kind and each value come from
// platform/sqlite/sqlite_values.h, so the Access file gives back, through the same layer, the
// values the SQLite file gives.
//
// Kinds become Jet types: Yes/No, Byte, Integer (16-bit), Long Integer, Currency, Double and
// Date/Time as they are; a text of at most 255 characters is Text of its length, a longer
// or unsized one is Memo. Other kinds (decimals, binary data, no declared type) are refused.
// The records are copied in the order "SELECT * FROM table" gives them.
//
// Only a regular file is ever replaced (core/output_file.h): a target that is missing or a
// regular file of one link gets the whole file at once (it is written beside the target and
// renamed over it); a device or a FIFO is written to as it stands once the file is whole;
// anything else is refused. Throws AccessWriteError (jet_table.h) when the target is the
// source itself or is refused, the source cannot be read, a column or a value cannot be
// stored, or the target cannot be written. On failure the target is left as it was.
#ifndef CLIENTES_TOOLS_SQLITE_TO_ACCESS_H_
#define CLIENTES_TOOLS_SQLITE_TO_ACCESS_H_

#include <filesystem>
#include <string>

namespace clientes {

void CopySqliteTableToAccess(const std::filesystem::path& source, const std::string& table,
                             const std::filesystem::path& target);

}  // namespace clientes

#endif  // CLIENTES_TOOLS_SQLITE_TO_ACCESS_H_

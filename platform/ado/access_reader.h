// The Access reader: what runs in the short-lived child process that reads an Access file
// (Jet 3, Jet 4 or ACE) through libmdb and writes the result as frames (reader_frames.h).
//
// libmdb can loop forever or crash on a damaged file, so these functions are only ever
// called in a process of their own (see access_engine.h), which the program kills when it
// takes too long. They open the file read-only and write every failure as an error frame.
#ifndef CLIENTES_PLATFORM_ADO_ACCESS_READER_H_
#define CLIENTES_PLATFORM_ADO_ACCESS_READER_H_

#include <string>

namespace clientes {

// Writes the names of the file's user tables, then the end frame.
void WriteAccessTableNames(const std::string& path, int fd);

// Writes the columns and every record of the user table named `table` (matched exactly, as
// the catalogue gives it), then the end frame.
void WriteAccessTable(const std::string& path, const std::string& table, int fd);

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_ADO_ACCESS_READER_H_

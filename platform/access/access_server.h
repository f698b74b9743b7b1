// The Access reader: what runs in the reader process (reader_process.h) of one Access file
// (Jet 3, Jet 4 or ACE). It opens the file read-only through libmdb and answers the
// program's requests (reader_frames.h) until the request stream ends.
//
// libmdb can loop forever or crash on a damaged file, so this is only ever called in a
// process of its own, which the program kills when an answer is late. Records are read in
// the order of the table's data pages and of the records in each page, forward or backward
// from a record's position; deleted records are left out both ways, as libmdb leaves them
// out. Every failure is an error frame: a file that cannot be opened fails every request so,
// a damaged table the requests that meet its damage. What the file says of itself is checked
// against what is read (access_checks.h): the catalogue's table when the file opens, each
// table's definition when it opens, each data page and its row slots when it is read, and
// each record libmdb must be able to read. Whenever a read reaches a table's last record (a
// count, a read forward to the end or backward from it, a search that finds nothing) the
// records met through all its pages must be as many as its definition states. A request that
// needs a page past the end of the file (one cut short) fails with the damaged-file error
// too, so a record is never left out without a word.
#ifndef CLIENTES_PLATFORM_ACCESS_ACCESS_SERVER_H_
#define CLIENTES_PLATFORM_ACCESS_ACCESS_SERVER_H_

#include <string>

namespace clientes {

// Reads requests from `requests` and writes their answers to `answers`, returning when the
// program closes its end of the requests.
void ServeAccessFile(const std::string& path, int requests, int answers);

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_ACCESS_ACCESS_SERVER_H_

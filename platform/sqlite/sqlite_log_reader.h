// Reading a database kept with a write-ahead log whose log (-wal) is there without its index
// (-shm), as a copy of both files or a writer that stopped leaves them, where it is and
// making no file beside it. SQLite reads such a log through an index it keeps in the
// connection's own memory when the shared index cannot be relied on (the way it reads a log
// on read-only media); this SQLite VFS, over the system's own, gives it exactly that case:
// the log is opened read-only and never created, the shared index is reported as one that
// cannot be relied on and never made, no lock above a shared one is taken (so nothing is
// ever checkpointed) and no file is deleted. Its connections must be read-only.
//
// What is read is the log as it was when a read began; a writer that comes later makes the
// index and the log change, which the reader of the file (sqlite_file.h) notices and opens
// the file again for.
#ifndef CLIENTES_PLATFORM_ADO_SQLITE_LOG_READER_H_
#define CLIENTES_PLATFORM_ADO_SQLITE_LOG_READER_H_

namespace clientes {

// The VFS's name, for sqlite3_open_v2; it is registered (not as the default) the first time.
// nullptr when SQLite has no VFS of its own to build on.
const char* LogWithoutIndexVfs();

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_ADO_SQLITE_LOG_READER_H_

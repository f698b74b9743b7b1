#include "platform/sqlite/sqlite_log_reader.h"

#include <sqlite3.h>

#include <atomic>
#include <mutex>

namespace clientes {
namespace {

constexpr const char* kName = "clientes-log-without-index";

sqlite3_vfs* g_system = nullptr;  // the VFS this one is built on

// A file of the system's VFS, whose own object follows this one in the memory SQLite gives.
struct ReaderFile {
  sqlite3_file base;
  sqlite3_file* real;
};

sqlite3_file* Real(sqlite3_file* file) { return reinterpret_cast<ReaderFile*>(file)->real; }
const sqlite3_io_methods& Methods(sqlite3_file* file) { return *Real(file)->pMethods; }

int Close(sqlite3_file* file) { return Methods(file).xClose(Real(file)); }
int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  return Methods(file).xRead(Real(file), buffer, amount, offset);
}
int Write(sqlite3_file*, const void*, int, sqlite3_int64) { return SQLITE_READONLY; }
int Truncate(sqlite3_file*, sqlite3_int64) { return SQLITE_READONLY; }
int Sync(sqlite3_file*, int) { return SQLITE_OK; }
int FileSize(sqlite3_file* file, sqlite3_int64* size) {
  return Methods(file).xFileSize(Real(file), size);
}
// A shared lock keeps writers from rewriting the file while it is read; nothing more is
// ever taken, so no checkpoint runs and no log is deleted from here.
int Lock(sqlite3_file* file, int level) {
  if (level > SQLITE_LOCK_SHARED) return SQLITE_BUSY;
  return Methods(file).xLock(Real(file), level);
}
int Unlock(sqlite3_file* file, int level) { return Methods(file).xUnlock(Real(file), level); }
int CheckReservedLock(sqlite3_file* file, int* reserved) {
  return Methods(file).xCheckReservedLock(Real(file), reserved);
}
int FileControl(sqlite3_file* file, int op, void* argument) {
  return Methods(file).xFileControl(Real(file), op, argument);
}
int SectorSize(sqlite3_file* file) { return Methods(file).xSectorSize(Real(file)); }
int DeviceCharacteristics(sqlite3_file* file) {
  return Methods(file).xDeviceCharacteristics(Real(file));
}
// The shared index cannot be relied on: SQLite keeps one of its own in memory, made from the
// log, and takes no lock in a shared one.
int ShmMap(sqlite3_file*, int, int, int, void volatile** region) {
  *region = nullptr;
  return SQLITE_READONLY_CANTINIT;
}
int ShmLock(sqlite3_file*, int, int, int) { return SQLITE_OK; }
void ShmBarrier(sqlite3_file*) { std::atomic_thread_fence(std::memory_order_seq_cst); }
int ShmUnmap(sqlite3_file*, int) { return SQLITE_OK; }
int Fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** pages) {
  return Methods(file).xFetch(Real(file), offset, amount, pages);
}
int Unfetch(sqlite3_file* file, sqlite3_int64 offset, void* pages) {
  return Methods(file).xUnfetch(Real(file), offset, pages);
}

constexpr sqlite3_io_methods kMethods = {3,
                                         Close,
                                         Read,
                                         Write,
                                         Truncate,
                                         Sync,
                                         FileSize,
                                         Lock,
                                         Unlock,
                                         CheckReservedLock,
                                         FileControl,
                                         SectorSize,
                                         DeviceCharacteristics,
                                         ShmMap,
                                         ShmLock,
                                         ShmBarrier,
                                         ShmUnmap,
                                         Fetch,
                                         Unfetch};

int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* out_flags) {
  auto* reader = reinterpret_cast<ReaderFile*>(file);
  reader->base.pMethods = nullptr;
  reader->real = reinterpret_cast<sqlite3_file*>(reader + 1);
  // The log is only ever read, and only when it is there.
  if ((flags & SQLITE_OPEN_WAL) != 0) {
    flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
  }
  const int code = g_system->xOpen(g_system, name, reader->real, flags, out_flags);
  if (reader->real->pMethods != nullptr) reader->base.pMethods = &kMethods;
  return code;
}

int Delete(sqlite3_vfs*, const char*, int) { return SQLITE_OK; }

int Access(sqlite3_vfs*, const char* name, int flags, int* result) {
  return g_system->xAccess(g_system, name, flags, result);
}

int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
  return g_system->xFullPathname(g_system, name, size, out);
}

sqlite3_vfs g_reader{};

}  // namespace

const char* LogWithoutIndexVfs() {
  static std::once_flag registered;
  std::call_once(registered, [] {
    g_system = sqlite3_vfs_find(nullptr);
    if (g_system == nullptr) return;
    g_reader = *g_system;
    g_reader.szOsFile = static_cast<int>(sizeof(ReaderFile)) + g_system->szOsFile;
    g_reader.pNext = nullptr;
    g_reader.zName = kName;
    g_reader.xOpen = Open;
    g_reader.xDelete = Delete;
    g_reader.xAccess = Access;
    g_reader.xFullPathname = FullPathname;
    sqlite3_vfs_register(&g_reader, 0);
  });
  return g_system != nullptr ? kName : nullptr;
}

}  // namespace clientes

/*
 * Puts a thin layer between SQLite and its default file system that can refuse certain operations.
 * FaultyDisk registers a copy of the default VFS with its own Open; files opened through it carry
 * kMethods, which hand each call to the real file unless a fault applies. The fault bits are one
 * global shared by all these files: the read-only and no-new-files faults act when a file is
 * opened, the full-disk fault on each write, even to files already open. WriteLock is separate and
 * uses a plain second connection.
 */
#include "support/store_faults.h"

#include <sqlite3.h>
#include <unistd.h>

#include <stdexcept>

namespace korvo::testing {

namespace {

sqlite3_vfs* real = nullptr;
sqlite3_vfs faulty;
unsigned faults = 0;

// Each file is the real one behind a header whose methods pass everything on.
struct File {
  // Must stay the first member: SQLite passes a pointer to it, which is cast back to File.
  sqlite3_file base;
  sqlite3_file* inner;
  bool wal;
};

sqlite3_file* Inner(sqlite3_file* f) { return reinterpret_cast<File*>(f)->inner; }

int Close(sqlite3_file* f) { return Inner(f)->pMethods->xClose(Inner(f)); }
int Read(sqlite3_file* f, void* p, int n, sqlite3_int64 at) { return Inner(f)->pMethods->xRead(Inner(f), p, n, at); }
int Write(sqlite3_file* f, const void* p, int n, sqlite3_int64 at) {
  // Only the WAL is refused, so writes to the main database file still go through.
  if ((faults & FaultyDisk::kFullDisk) && reinterpret_cast<File*>(f)->wal) return SQLITE_FULL;
  return Inner(f)->pMethods->xWrite(Inner(f), p, n, at);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) { return Inner(f)->pMethods->xTruncate(Inner(f), size); }
int Sync(sqlite3_file* f, int flags) { return Inner(f)->pMethods->xSync(Inner(f), flags); }
int FileSize(sqlite3_file* f, sqlite3_int64* size) { return Inner(f)->pMethods->xFileSize(Inner(f), size); }
int Lock(sqlite3_file* f, int level) { return Inner(f)->pMethods->xLock(Inner(f), level); }
int Unlock(sqlite3_file* f, int level) { return Inner(f)->pMethods->xUnlock(Inner(f), level); }
int CheckReservedLock(sqlite3_file* f, int* out) { return Inner(f)->pMethods->xCheckReservedLock(Inner(f), out); }
int FileControl(sqlite3_file* f, int op, void* arg) { return Inner(f)->pMethods->xFileControl(Inner(f), op, arg); }
int SectorSize(sqlite3_file* f) { return Inner(f)->pMethods->xSectorSize(Inner(f)); }
int DeviceCharacteristics(sqlite3_file* f) { return Inner(f)->pMethods->xDeviceCharacteristics(Inner(f)); }
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** p) {
  return Inner(f)->pMethods->xShmMap(Inner(f), region, size, extend, p);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return Inner(f)->pMethods->xShmLock(Inner(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) { Inner(f)->pMethods->xShmBarrier(Inner(f)); }
int ShmUnmap(sqlite3_file* f, int remove) { return Inner(f)->pMethods->xShmUnmap(Inner(f), remove); }
int Fetch(sqlite3_file* f, sqlite3_int64 at, int n, void** p) { return Inner(f)->pMethods->xFetch(Inner(f), at, n, p); }
int Unfetch(sqlite3_file* f, sqlite3_int64 at, void* p) { return Inner(f)->pMethods->xUnfetch(Inner(f), at, p); }

// The entries follow the field order of sqlite3_io_methods. Version 3 tells SQLite that the
// shared-memory methods and Fetch and Unfetch are present.
const sqlite3_io_methods kMethods = {
    3,        Close,       Read,     Write,   Truncate, Sync,      FileSize,
    Lock,     Unlock,      CheckReservedLock, FileControl, SectorSize, DeviceCharacteristics,
    ShmMap,   ShmLock,     ShmBarrier,        ShmUnmap,    Fetch,      Unfetch,
};

int Open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  File* file = reinterpret_cast<File*>(f);
  // The real file's structure sits directly behind this header, in the extra room szOsFile asks
  // for.
  file->inner = reinterpret_cast<sqlite3_file*>(file + 1);
  file->wal = flags & SQLITE_OPEN_WAL;
  // A null pMethods tells SQLite that there is nothing to close, which matters for the early
  // return below.
  file->base.pMethods = nullptr;
  // An existing file still opens with the create flag set; only one that is absent is refused. A
  // null name, as for temporary files, passes.
  if ((faults & FaultyDisk::kNoNewFiles) && (flags & SQLITE_OPEN_CREATE) && name && access(name, F_OK) != 0) {
    return SQLITE_CANTOPEN;
  }
  if ((faults & FaultyDisk::kReadOnlyFiles) && (flags & SQLITE_OPEN_MAIN_DB)) {
    // Create goes too, since SQLite allows it only together with read-write. The real open then
    // reports the read-only mode through outFlags.
    flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
  }
  const int rc = real->xOpen(real, name, file->inner, flags, outFlags);
  // Follows the real file even when the open failed: if it set its methods, SQLite will call
  // xClose, and that has to reach it.
  if (file->inner->pMethods) file->base.pMethods = &kMethods;
  return rc;
}

}  // namespace

FaultyDisk::FaultyDisk() {
  real = sqlite3_vfs_find(nullptr);
  if (!real || real == &faulty) throw std::runtime_error("no file system to stand in for");
  // Copying keeps the real functions and their data for everything but opening. SQLite allocates
  // szOsFile bytes per file, so the size must cover header and real file together.
  faulty = *real;
  faulty.zName = "korvo-faulty";
  faulty.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
  faulty.xOpen = Open;
  faults = 0;
  // The 1 makes it the default, so connections opened from here on without naming a VFS use it;
  // earlier ones keep theirs.
  sqlite3_vfs_register(&faulty, 1);
}

FaultyDisk::~FaultyDisk() {
  sqlite3_vfs_unregister(&faulty);
  // SQLite may choose any remaining VFS as default after an unregister, so the real one is made
  // default again explicitly.
  sqlite3_vfs_register(real, 1);
  faults = 0;
}

void FaultyDisk::Set(unsigned newFaults) { faults = newFaults; }

WriteLock::WriteLock(const std::string& path) {
  // BEGIN IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the first
  // write. If another connection holds the lock, held_ stays false.
  held_ = sqlite3_open(path.c_str(), &db_) == SQLITE_OK &&
          sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
}

WriteLock::~WriteLock() { sqlite3_close(db_); }  // closing rolls the transaction back

}  // namespace korvo::testing

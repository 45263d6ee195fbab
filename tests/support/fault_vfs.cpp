/*
 * Puts a counting layer between SQLite and its default file system. Opening a file places a small
 * header in front of the base file and points SQLite at the wrapper methods, which ask fault()
 * first and then pass the call to the base file. All counters and settings sit in one global
 * state, so a single FaultVfs can be alive at a time, and nothing here locks that state. Arming
 * restarts the count; disarming stops it but keeps the totals readable.
 */
#include "support/fault_vfs.h"

#include <signal.h>
#include <sqlite3.h>

#include <cstddef>
#include <cstdlib>

namespace gallop::test {
namespace {

struct State {
  sqlite3_vfs* base = nullptr;
  unsigned ops = 0;
  int nth = 0;
  int code = SQLITE_OK;
  bool persistent = false;
  int seen = 0;
  int failed = 0;
};
State g;

// Counts one operation; the result code to return instead of doing it, or SQLITE_OK.
int fault(unsigned op) {
  // Kinds that are not armed return before counting, so a position found in one run only fits
  // another run armed with the same mask.
  if (!(g.ops & op)) return SQLITE_OK;
  ++g.seen;
  // With nth 3 and persistent set, five writes give two passes and three failures: seen 5, failed
  // 3. Without persistent only the third fails. An nth of 0 never matches, because seen is already
  // 1 here.
  if (g.seen == g.nth || (g.persistent && g.nth > 0 && g.seen > g.nth)) {
    ++g.failed;
    // SIGKILL cannot be caught, so the process ends here and the real operation is never started.
    if (g.code == kFaultKill) ::raise(SIGKILL);
    return g.code;
  }
  return SQLITE_OK;
}

// Our file: the base file follows the header in the same allocation.
struct File {
  sqlite3_file header;
  sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(this) + kRealOffset); }
  // Rounds the header up to a multiple of 16 to keep the base file aligned: a header of 8 bytes
  // gives (8 + 15) / 16 * 16 = 16.
  static constexpr std::size_t kRealOffset = (sizeof(sqlite3_file) + 15) / 16 * 16;
};

sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real(); }

int xClose(sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); }
int xRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 at) {
  if (int rc = fault(kFaultRead)) return rc;
  return real(f)->pMethods->xRead(real(f), buf, n, at);
}
int xWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 at) {
  if (int rc = fault(kFaultWrite)) return rc;
  return real(f)->pMethods->xWrite(real(f), buf, n, at);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
  if (int rc = fault(kFaultTruncate)) return rc;
  return real(f)->pMethods->xTruncate(real(f), size);
}
int xSync(sqlite3_file* f, int) {
  if (int rc = fault(kFaultSync)) return rc;
  (void)f;
  // Data already written stays with the operating system when just the process dies, so a killed
  // run can still be read back without real syncs.
  return SQLITE_OK;  // the order of syncs is what is tested, not the disk
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); }
int xLock(sqlite3_file* f, int level) { return real(f)->pMethods->xLock(real(f), level); }
int xUnlock(sqlite3_file* f, int level) { return real(f)->pMethods->xUnlock(real(f), level); }
int xCheckReservedLock(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
int xFileControl(sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
int xSectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int xDeviceCharacteristics(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int xShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
  return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void xShmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
int xShmUnmap(sqlite3_file* f, int deleteFlag) { return real(f)->pMethods->xShmUnmap(real(f), deleteFlag); }
int xFetch(sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
  return real(f)->pMethods->xFetch(real(f), at, n, out);
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 at, void* p) { return real(f)->pMethods->xUnfetch(real(f), at, p); }

const sqlite3_io_methods kMethods = {
    3,         xClose,     xRead,        xWrite,        xTruncate, xSync,     xFileSize,
    xLock,     xUnlock,    xCheckReservedLock, xFileControl, xSectorSize, xDeviceCharacteristics,
    xShmMap,   xShmLock,   xShmBarrier,  xShmUnmap,     xFetch,    xUnfetch,
};

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  // SQLite calls xClose on a file whose pMethods is set, even after a failed open. Null tells it
  // there is nothing to close when the fault below fires.
  f->pMethods = nullptr;
  if (int rc = fault(kFaultOpen)) return rc;
  sqlite3_file* r = reinterpret_cast<File*>(f)->real();
  const int rc = g.base->xOpen(g.base, name, r, flags, outFlags);
  // The wrapper methods go in only once the base file has methods of its own to forward to.
  if (rc == SQLITE_OK && r->pMethods) f->pMethods = &kMethods;
  return rc;
}

sqlite3_vfs g_vfs;

}  // namespace

FaultVfs::FaultVfs() {
  g = State{};
  g.base = sqlite3_vfs_find(nullptr);
  // Copying the base keeps its remaining entries, such as delete and access, working directly;
  // those calls are not counted.
  g_vfs = *g.base;
  g_vfs.zName = "gallop-test-fault";
  // SQLite allocates this many bytes per file, so it must cover the header and the whole base file
  // behind it.
  g_vfs.szOsFile = static_cast<int>(File::kRealOffset) + g.base->szOsFile;
  g_vfs.xOpen = xOpen;
  g_vfs.pNext = nullptr;
  if (g.base->iVersion >= 3) {
    // The base's own syscall table stays the base's.
    g_vfs.xSetSystemCall = nullptr;
    g_vfs.xGetSystemCall = nullptr;
    g_vfs.xNextSystemCall = nullptr;
  }
  if (sqlite3_vfs_register(&g_vfs, 1) != SQLITE_OK) std::abort();
}

// Close every connection opened through the shim before this runs: a later open on one would go
// through g.base, which is null from here on.
FaultVfs::~FaultVfs() {
  sqlite3_vfs_unregister(&g_vfs);
  if (g.base) sqlite3_vfs_register(g.base, 1);
  g = State{};
}

// A very large nth with SQLITE_OK merely counts, which tells how many positions a second, failing
// run can try.
void FaultVfs::arm(unsigned ops, int nth, int code, bool persistent) {
  g.ops = ops;
  g.nth = nth;
  g.code = code;
  g.persistent = persistent;
  g.seen = 0;
  g.failed = 0;
}

// Clearing the mask is enough, since fault() then matches no kind.
void FaultVfs::disarm() { g.ops = 0; }
int FaultVfs::seen() const { return g.seen; }
int FaultVfs::failed() const { return g.failed; }

std::string sqliteCodeName(int code) {
  switch (code) {
    case SQLITE_FULL: return "SQLITE_FULL";
    case SQLITE_IOERR: return "SQLITE_IOERR";
    case SQLITE_IOERR_READ: return "SQLITE_IOERR_READ";
    case SQLITE_IOERR_WRITE: return "SQLITE_IOERR_WRITE";
    case SQLITE_IOERR_FSYNC: return "SQLITE_IOERR_FSYNC";
    case SQLITE_IOERR_TRUNCATE: return "SQLITE_IOERR_TRUNCATE";
    case SQLITE_CANTOPEN: return "SQLITE_CANTOPEN";
    case SQLITE_PERM: return "SQLITE_PERM";
    // Codes without a name here print as numbers, so kFaultKill reads "code -9".
    default: return "code " + std::to_string(code);
  }
}

}  // namespace gallop::test

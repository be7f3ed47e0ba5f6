#pragma once
// A full disk under SQLite, for the tests of what a refused write says.
// While a FullDisk lives, a write that would make a file longer fails as it
// does on a full disk: the database, its journal and its log get SQLITE_FULL,
// as the unix VFS turns ENOSPC into; the log's index, which the unix VFS
// grows by writing into it, gets an I/O error with the system error ENOSPC.
// Writes inside a file's present length go through, as on a real full disk.
// The VFS is the default one from the first FullDisk on, and passes every
// call through untouched when no FullDisk lives.

#include <atomic>
#include <cerrno>
#include <sqlite3.h>

namespace testsupport {

class FullDisk {
public:
    FullDisk()
    {
        install();
        full() = true;
    }
    ~FullDisk() { full() = false; }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    struct File {
        sqlite3_file base;
        sqlite3_file* real; // the unix VFS's file, in the same allocation
    };

    static std::atomic<bool>& full()
    {
        static std::atomic<bool> f{false};
        return f;
    }
    static sqlite3_vfs*& under()
    {
        static sqlite3_vfs* u = nullptr;
        return u;
    }
    static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    static void install()
    {
        static const bool done = [] {
            sqlite3_initialize();
            static sqlite3_vfs shim;
            under() = sqlite3_vfs_find(nullptr);
            shim = *under();
            shim.zName = "fulldisk";
            shim.szOsFile = int(sizeof(File)) + under()->szOsFile;
            shim.xOpen = open;
            return sqlite3_vfs_register(&shim, 1) == SQLITE_OK;
        }();
        (void)done;
    }

    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
    {
        static const sqlite3_io_methods methods = {
            3,
            [](sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); },
            [](sqlite3_file* f, void* p, int n, sqlite3_int64 at) {
                return real(f)->pMethods->xRead(real(f), p, n, at);
            },
            write,
            [](sqlite3_file* f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); },
            [](sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); },
            [](sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); },
            [](sqlite3_file* f, int lock) { return real(f)->pMethods->xLock(real(f), lock); },
            [](sqlite3_file* f, int lock) { return real(f)->pMethods->xUnlock(real(f), lock); },
            [](sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); },
            [](sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); },
            [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); },
            [](sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); },
            shmMap,
            [](sqlite3_file* f, int at, int n, int flags) {
                return real(f)->pMethods->xShmLock(real(f), at, n, flags);
            },
            [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); },
            [](sqlite3_file* f, int drop) { return real(f)->pMethods->xShmUnmap(real(f), drop); },
            [](sqlite3_file* f, sqlite3_int64 at, int n, void** p) {
                return real(f)->pMethods->xFetch(real(f), at, n, p);
            },
            [](sqlite3_file* f, sqlite3_int64 at, void* p) { return real(f)->pMethods->xUnfetch(real(f), at, p); },
        };
        auto* mine = reinterpret_cast<File*>(f);
        mine->real = reinterpret_cast<sqlite3_file*>(mine + 1);
        const int rc = under()->xOpen(under(), name, mine->real, flags, outFlags);
        mine->base.pMethods = rc == SQLITE_OK && mine->real->pMethods ? &methods : nullptr;
        return rc;
    }

    static int write(sqlite3_file* f, const void* p, int n, sqlite3_int64 at)
    {
        sqlite3_int64 size = 0;
        if (full() && real(f)->pMethods->xFileSize(real(f), &size) == SQLITE_OK && at + n > size) {
            errno = ENOSPC;
            return SQLITE_FULL;
        }
        return real(f)->pMethods->xWrite(real(f), p, n, at);
    }

    static int shmMap(sqlite3_file* f, int region, int size, int extend, void volatile** p)
    {
        // The region is there already, or may not be made: as it is.
        const int rc = real(f)->pMethods->xShmMap(real(f), region, size, 0, p);
        if (rc != SQLITE_OK || *p || !extend)
            return rc;
        if (full()) {
            errno = ENOSPC;
            return SQLITE_IOERR_SHMSIZE;
        }
        return real(f)->pMethods->xShmMap(real(f), region, size, extend, p);
    }
};

} // namespace testsupport

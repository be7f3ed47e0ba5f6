#pragma once
// A disk whose writes fail one at a time, under SQLite, for the tests that
// fail every write of an operation in turn. While a FaultyDisk is armed it
// counts the calls that change a file (a write, a sync, a truncation) on
// every file SQLite opens, and the call whose number is failAt fails: with
// SQLITE_FULL as on a full disk, with the I/O error SQLite reports for that
// kind of call, or silently (Lost: the disk says done and does nothing, as
// a failing disk may). Every other call goes through untouched. The VFS is
// the default one from the first FaultyDisk on, and passes every call
// through untouched when none is armed, but for syncs, which it counts and
// answers without waiting for the disk.

#include <atomic>
#include <cerrno>
#include <sqlite3.h>

namespace testsupport {

class FaultyDisk {
public:
    enum class Failure { Full, IoError, Lost };

    // Counts from now on; fails call number failAt (0: none).
    explicit FaultyDisk(int failAt = 0, Failure failure = Failure::Full)
    {
        install();
        state().failure = failure;
        state().failAt = failAt;
        state().calls = 0;
        state().failed = false;
        state().armed = true;
    }
    ~FaultyDisk() { state().armed = false; }
    FaultyDisk(const FaultyDisk&) = delete;
    FaultyDisk& operator=(const FaultyDisk&) = delete;

    // Calls counted so far, and whether the chosen one has failed.
    int calls() const { return state().calls; }
    bool failed() const { return state().failed; }
    // Counting and failing stop: what follows goes through.
    void disarm() { state().armed = false; }

private:
    enum class Kind { Write, Sync, Truncate };
    struct State {
        std::atomic<bool> armed{false};
        std::atomic<int> calls{0};
        std::atomic<int> failAt{0};
        std::atomic<bool> failed{false};
        Failure failure = Failure::Full;
    };
    struct File {
        sqlite3_file base;
        sqlite3_file* real; // the underlying VFS's file, in the same allocation
    };

    static State& state()
    {
        static State s;
        return s;
    }
    static sqlite3_vfs*& under()
    {
        static sqlite3_vfs* u = nullptr;
        return u;
    }
    static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    static constexpr int kLost = -1; // not an SQLite code: done as far as SQLite can tell
    static int ok(int rc) { return rc == kLost ? SQLITE_OK : rc; }

    // SQLITE_OK when the call may go through, kLost when it is to be
    // skipped, else the error it fails with.
    static int fault(Kind kind)
    {
        State& s = state();
        if (!s.armed)
            return SQLITE_OK;
        const int n = ++s.calls;
        if (n != s.failAt)
            return SQLITE_OK;
        s.failed = true;
        if (s.failure == Failure::Lost)
            return kLost;
        if (s.failure == Failure::Full) {
            errno = ENOSPC;
            return SQLITE_FULL;
        }
        errno = EIO;
        switch (kind) {
        case Kind::Write:
            return SQLITE_IOERR_WRITE;
        case Kind::Sync:
            return SQLITE_IOERR_FSYNC;
        case Kind::Truncate:
            return SQLITE_IOERR_TRUNCATE;
        }
        return SQLITE_IOERR;
    }

    static void install()
    {
        static const bool done = [] {
            sqlite3_initialize();
            static sqlite3_vfs shim;
            under() = sqlite3_vfs_find(nullptr);
            shim = *under();
            shim.zName = "faultydisk";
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
            [](sqlite3_file* f, const void* p, int n, sqlite3_int64 at) {
                const int rc = fault(Kind::Write);
                return rc != SQLITE_OK ? ok(rc) : real(f)->pMethods->xWrite(real(f), p, n, at);
            },
            [](sqlite3_file* f, sqlite3_int64 size) {
                const int rc = fault(Kind::Truncate);
                return rc != SQLITE_OK ? ok(rc) : real(f)->pMethods->xTruncate(real(f), size);
            },
            [](sqlite3_file* f, int flags) {
                // What is tested is what the program does with each
                // call's answer, not what reaches the disk's surface: the
                // sync itself is left out, which keeps a sweep quick.
                (void)flags;
                return ok(fault(Kind::Sync));
            },
            [](sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); },
            [](sqlite3_file* f, int lock) { return real(f)->pMethods->xLock(real(f), lock); },
            [](sqlite3_file* f, int lock) { return real(f)->pMethods->xUnlock(real(f), lock); },
            [](sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); },
            [](sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); },
            [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); },
            [](sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); },
            [](sqlite3_file* f, int region, int size, int extend, void volatile** p) {
                return real(f)->pMethods->xShmMap(real(f), region, size, extend, p);
            },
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
};

} // namespace testsupport

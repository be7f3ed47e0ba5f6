#pragma once
// A disk under SQLite that refuses writes on purpose, for the tests of what
// a refused write does. One lives at a time, in one of two ways:
//
// - TestDisk(TestDisk::noGrowth): a full disk. A write that would make a
//   file longer fails: the database, its journal and its log get
//   SQLITE_FULL, as the unix VFS turns ENOSPC into; the log's index, which
//   the unix VFS grows by writing into it, gets an I/O error with the
//   system error ENOSPC. Writes inside a file's present length go through,
//   as on a real full disk.
// - TestDisk(failAt, failure): the calls that change a file (a write, a
//   sync, a truncation) are counted on every file SQLite opens, and the one
//   whose number is failAt fails (0: none): with SQLITE_FULL as on a full
//   disk, with the I/O error SQLite reports for that kind of call, or
//   silently (Lost: the disk says done and does nothing, as a failing disk
//   may). The file calls the program makes outside SQLite for photos and
//   restores (store::fileFaultHook: a write, a sync, a rename) are counted
//   with them and fail alike, with ENOSPC or EIO (a Lost disk leaves them
//   uncounted). Every other call goes through. From the first such disk on, syncs
//   are counted and answered without waiting for the disk: what is tested
//   is what the program does with each call's answer, and a sweep stays
//   quick.
//
// The VFS is the default one from the first TestDisk on, and passes every
// call through untouched when none lives (but for the quick syncs).

#include "store/photofiles.h"

#include <atomic>
#include <cerrno>
#include <sqlite3.h>

namespace testsupport {

class TestDisk {
public:
    enum class Failure { Full, IoError, Lost };
    struct NoGrowth {};
    static constexpr NoGrowth noGrowth{};

    // A full disk while it lives.
    explicit TestDisk(NoGrowth)
    {
        install();
        state().mode = Mode::NoGrowth;
    }
    // Counts from now on; fails call number failAt (0: none).
    explicit TestDisk(int failAt = 0, Failure failure = Failure::Full)
    {
        install();
        State& s = state();
        s.quickSyncs = true;
        s.failure = failure;
        s.failAt = failAt;
        s.calls = 0;
        s.failed = false;
        s.failedOutside = false;
        s.mode = Mode::FailNth;
        if (failure != Failure::Lost)
            store::fileFaultHook = fileCall;
    }
    ~TestDisk() { disarm(); }
    TestDisk(const TestDisk&) = delete;
    TestDisk& operator=(const TestDisk&) = delete;

    // Calls counted so far, whether the chosen one has failed, and whether
    // it was a file call outside SQLite.
    int calls() const { return state().calls; }
    bool failed() const { return state().failed; }
    bool failedOutsideSqlite() const { return state().failedOutside; }
    // Counting and failing stop: what follows goes through.
    void disarm()
    {
        state().mode = Mode::Off;
        store::fileFaultHook = nullptr;
    }

private:
    enum class Mode { Off, NoGrowth, FailNth };
    enum class Kind { Write, Sync, Truncate };
    struct State {
        std::atomic<Mode> mode{Mode::Off};
        std::atomic<bool> quickSyncs{false};
        std::atomic<int> calls{0};
        std::atomic<int> failAt{0};
        std::atomic<bool> failed{false};
        std::atomic<bool> failedOutside{false};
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
        if (s.mode != Mode::FailNth)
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

    // A file call outside SQLite: 0, or the system error it fails with.
    static int fileCall(store::FileCall call)
    {
        if (fault(call == store::FileCall::Sync ? Kind::Sync : Kind::Write) == SQLITE_OK)
            return 0;
        state().failedOutside = true;
        return state().failure == Failure::Full ? ENOSPC : EIO;
    }

    static void install()
    {
        static const bool done = [] {
            sqlite3_initialize();
            static sqlite3_vfs shim;
            under() = sqlite3_vfs_find(nullptr);
            shim = *under();
            shim.zName = "testdisk";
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
            [](sqlite3_file* f, sqlite3_int64 size) {
                const int rc = fault(Kind::Truncate);
                return rc != SQLITE_OK ? ok(rc) : real(f)->pMethods->xTruncate(real(f), size);
            },
            [](sqlite3_file* f, int flags) {
                if (state().quickSyncs)
                    return ok(fault(Kind::Sync));
                return real(f)->pMethods->xSync(real(f), flags);
            },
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
        if (state().mode == Mode::NoGrowth && real(f)->pMethods->xFileSize(real(f), &size) == SQLITE_OK &&
            at + n > size) {
            errno = ENOSPC;
            return SQLITE_FULL;
        }
        const int rc = fault(Kind::Write);
        return rc != SQLITE_OK ? ok(rc) : real(f)->pMethods->xWrite(real(f), p, n, at);
    }

    static int shmMap(sqlite3_file* f, int region, int size, int extend, void volatile** p)
    {
        if (state().mode != Mode::NoGrowth)
            return real(f)->pMethods->xShmMap(real(f), region, size, extend, p);
        // The region is there already, or may not be made: as it is.
        const int rc = real(f)->pMethods->xShmMap(real(f), region, size, 0, p);
        if (rc != SQLITE_OK || *p || !extend)
            return rc;
        errno = ENOSPC;
        return SQLITE_IOERR_SHMSIZE;
    }
};

} // namespace testsupport

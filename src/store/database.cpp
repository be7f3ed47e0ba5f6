#include "store/database.h"

#include "store/storeerror.h"
#include "store/writable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QStringDecoder>
#include <QUrl>
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>

namespace store {

namespace {

QString fileProblem(const QString& path, const QString& what)
{
    return QStringLiteral("The collection file \"%1\" %2").arg(QDir::toNativeSeparators(path), what);
}

QString sortKey(const QString& s);

// The sort key of each letter up to the end of Latin Extended-B, where it is
// a single letter (the lower-case letter without its accents); 0 where it is
// not, as for ß, which folds to two letters.
constexpr char32_t kFoldedLetters = 0x250;
const std::array<char16_t, kFoldedLetters>& foldedLetters()
{
    static const std::array<char16_t, kFoldedLetters> table = [] {
        std::array<char16_t, kFoldedLetters> t{};
        for (char32_t c = 0; c < kFoldedLetters; ++c) {
            const QString key = sortKey(QString(QChar(char16_t(c))));
            t[c] = key.size() == 1 ? key[0].unicode() : 0;
        }
        return t;
    }();
    return table;
}

// The next letter of a UTF-8 text, or -1 at a byte that starts no letter or
// a letter of more than two bytes.
int nextLetter(const unsigned char* s, int n, int& i)
{
    const unsigned char b = s[i];
    if (b < 0x80) {
        ++i;
        return b;
    }
    if ((b & 0xE0) == 0xC0 && i + 1 < n && (s[i + 1] & 0xC0) == 0x80 && b >= 0xC2) {
        const int c = ((b & 0x1F) << 6) | (s[i + 1] & 0x3F);
        i += 2;
        return c;
    }
    return -1; // three and four byte letters are beyond the table anyway
}

// A stored text as it is. QString::fromUtf8 takes a byte order mark at the
// start for a marker and drops it; in a stored value it is one of the
// value's letters.
QString storedText(const char* p, int n)
{
    if (n < 3 || std::memcmp(p, "\xEF\xBB\xBF", 3) != 0)
        return QString::fromUtf8(p, n);
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder(QByteArrayView(p, n));
}

// Whether a database file keeps a write-ahead log, by its header.
bool keepsLog(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(20);
    return head.size() == 20 && head.startsWith(QByteArrayView("SQLite format 3", 16)) &&
           (head[18] == 2 || head[19] == 2);
}

std::atomic<unsigned> g_busyWaits{0};

// Waits for a file another connection holds, as SQLite's busy timeout does
// (the same steps, two seconds at most), and says at each step that it is
// waiting: a long write of ours that began after its first step still hears
// it at the next.
int waitWhileBusy(void*, int count)
{
    g_busyWaits.fetch_add(1);
    static constexpr int kSteps[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    static constexpr int kTotals[] = {0, 1, 3, 8, 18, 33, 53, 78, 103, 128, 178, 228};
    constexpr int kLast = int(std::size(kSteps)) - 1;
    constexpr int kTimeout = 2000;
    int delay = 0, prior = 0;
    if (count <= kLast) {
        delay = kSteps[count];
        prior = kTotals[count];
    } else {
        delay = kSteps[kLast];
        prior = kTotals[kLast] + delay * (count - kLast);
    }
    if (prior + delay > kTimeout) {
        delay = kTimeout - prior;
        if (delay <= 0)
            return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    return 1;
}

int collateText(void*, int n1, const void* v1, int n2, const void* v2)
{
    // Most texts are plain ASCII, and most of the rest Latin letters with
    // accents: compare those letter by letter by their sort keys, without
    // building a text. A pair that ties on the keys, or holds a letter the
    // table does not know, takes the full comparison.
    const auto* s1 = static_cast<const unsigned char*>(v1);
    const auto* s2 = static_cast<const unsigned char*>(v2);
    const auto& folded = foldedLetters();
    // Equal texts are what a sort meets most (many entries share a country
    // or a metal).
    if (n1 == n2 && std::memcmp(s1, s2, size_t(n1)) == 0)
        return 0;
    // The ASCII beginning next, byte by byte, folding case.
    const int n = n1 < n2 ? n1 : n2;
    int i = 0;
    for (; i < n; ++i) {
        unsigned char a = s1[i], b = s2[i];
        if ((a | b) & 0x80)
            break;
        if (a >= 'A' && a <= 'Z')
            a += 32;
        if (b >= 'A' && b <= 'Z')
            b += 32;
        if (a != b)
            return a < b ? -1 : 1;
    }
    int j = i;
    bool ascii = true;
    bool known = true; // every letter read so far has a key in the table
    while (known && i < n1 && j < n2) {
        const int a = nextLetter(s1, n1, i);
        const int b = nextLetter(s2, n2, j);
        known = a >= 0 && b >= 0 && a < int(kFoldedLetters) && b < int(kFoldedLetters) && folded[size_t(a)] != 0 &&
                folded[size_t(b)] != 0;
        if (!known)
            break;
        ascii = ascii && a < 0x80 && b < 0x80;
        const char16_t ka = folded[size_t(a)];
        const char16_t kb = folded[size_t(b)];
        if (ka != kb)
            return ka < kb ? -1 : 1;
    }
    if (known && i == n1 && j == n2) {
        if (ascii) {
            // Equal but for case: the exact bytes decide, as in the full
            // comparison. Both are as long, one byte a letter.
            const int c = std::memcmp(s1, s2, size_t(n1));
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
    } else if (known) {
        // One text ended. If the other goes on with a letter that keeps its
        // key, the shorter one's key is a beginning of the other's.
        const bool firstEnded = i == n1;
        int k = firstEnded ? j : i;
        const int c = nextLetter(firstEnded ? s2 : s1, firstEnded ? n2 : n1, k);
        if (c >= 0 && c < int(kFoldedLetters) && folded[size_t(c)] != 0)
            return firstEnded ? -1 : 1;
    }
    const QString a = QString::fromUtf8(static_cast<const char*>(v1), n1);
    const QString b = QString::fromUtf8(static_cast<const char*>(v2), n2);
    return Database::compareText(a, b);
}

} // namespace

bool diskFull(const QString& path, int err)
{
    if (err == ENOSPC || err == EDQUOT)
        return true;
    // SQLite reports some writes that found no room as plain I/O errors, by
    // which time the system's error may be gone: the room left says it.
    const QStorageInfo disk(QFileInfo(path).absolutePath());
    return disk.isValid() && disk.isReady() && disk.bytesAvailable() < 1024 * 1024;
}

bool failedForRoom(sqlite3* db)
{
    if (!db)
        return false;
    const int rc = sqlite3_errcode(db);
    if (rc == SQLITE_FULL)
        return true;
    if (rc != SQLITE_IOERR)
        return false;
    const char* file = sqlite3_db_filename(db, "main");
    return diskFull(file && *file ? QString::fromUtf8(file) : QDir::currentPath() + u"/.", sqlite3_system_errno(db));
}

QString quotedName(const QString& name)
{
    QString q = name;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

QString failureReason(sqlite3* db)
{
    if (!db)
        return QStringLiteral("out of memory");
    if (failedForRoom(db))
        return QStringLiteral("the disk is full");
    return QString::fromUtf8(sqlite3_errmsg(db));
}

QString blockedFolder(const QString& path)
{
    struct stat st;
    QString at = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (::stat(QFile::encodeName(at).constData(), &st) == 0 || errno != EACCES)
        return {};
    // The nearest folder above that can be seen is the one that may not be
    // entered.
    while (true) {
        const QString up = QFileInfo(at).path();
        if (up == at)
            return {};
        at = up;
        if (::stat(QFile::encodeName(at).constData(), &st) == 0)
            return at;
        if (errno != EACCES)
            return {};
    }
}

Statement::Statement(sqlite3* db, const QString& sql) : m_db(db)
{
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_stmt, nullptr) != SQLITE_OK)
        throw StoreError(QStringLiteral("The collection could not be read: %1").arg(failureReason(db)));
}

Statement::~Statement() { sqlite3_finalize(m_stmt); }

void Statement::reset()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

void Statement::bind(int index, const QVariant& value)
{
    int rc = SQLITE_OK;
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
            break;
        case QMetaType::Double:
            rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = value.toByteArray();
            rc = sqlite3_bind_blob64(m_stmt, index, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray s = value.toString().toUtf8();
            rc = sqlite3_bind_text64(m_stmt, index, s.constData(), sqlite3_uint64(s.size()), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
        }
        }
    }
    if (rc != SQLITE_OK)
        throw StoreError(
            QStringLiteral("The collection could not be read: %1").arg(QString::fromUtf8(sqlite3_errmsg(m_db))));
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    const QString msg = QString::fromUtf8(sqlite3_errmsg(m_db));
    const bool noRoom = failedForRoom(m_db);
    const int extended = sqlite3_extended_errcode(m_db);
    const bool failedWriting = extended == SQLITE_IOERR_WRITE || extended == SQLITE_IOERR_FSYNC ||
                               extended == SQLITE_IOERR_DIR_FSYNC || extended == SQLITE_IOERR_TRUNCATE ||
                               extended == SQLITE_IOERR_DELETE;
    sqlite3_reset(m_stmt);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        throw StoreError(QStringLiteral("The collection is locked by another program: %1").arg(msg));
    // A write the disk refused fails whatever changed: a save, an added or
    // deleted entry, imported rows. The message says that nothing of it
    // counts as saved, and why.
    if (noRoom)
        throw StoreError(QStringLiteral("The change could not be saved: the disk is full (%1).").arg(msg));
    if (rc == SQLITE_READONLY)
        throw StoreError(
            QStringLiteral("The entry could not be saved: the collection file cannot be written (%1).").arg(msg));
    if (failedWriting)
        throw StoreError(
            QStringLiteral("The change could not be saved: the collection file could not be written (%1).").arg(msg));
    throw StoreError(QStringLiteral("The collection could not be read or written: %1").arg(msg));
}

void Statement::exec()
{
    while (step()) {
    }
    sqlite3_reset(m_stmt);
}

QVariant Statement::column(int index) const
{
    switch (sqlite3_column_type(m_stmt, index)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(m_stmt, index)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, index));
    case SQLITE_BLOB: {
        const void* p = sqlite3_column_blob(m_stmt, index);
        return QVariant(QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(m_stmt, index)));
    }
    default: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, index));
        return QVariant(storedText(p, sqlite3_column_bytes(m_stmt, index)));
    }
    }
}

qint64 Statement::columnInt64(int index) const { return sqlite3_column_int64(m_stmt, index); }

bool Statement::columnIsNull(int index) const { return sqlite3_column_type(m_stmt, index) == SQLITE_NULL; }

Database::Database(sqlite3* db, QString path) : m_db(db), m_path(std::move(path)) {}

Database::~Database() { sqlite3_close_v2(m_db); }

QString foldedText(const QString& s)
{
    if (std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x80; }))
        return s.toCaseFolded();
    const QString d = s.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(d.size());
    for (QChar c : d)
        if (!c.isMark())
            out += c;
    return out.toCaseFolded();
}

namespace {

// collateText compares by the same keys letter by letter.
QString sortKey(const QString& s) { return foldedText(s); }

int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

} // namespace

int Database::collateUtf8(const char* a, int na, const char* b, int nb) { return collateText(nullptr, na, a, nb, b); }

unsigned busyWaitSteps() { return g_busyWaits.load(); }

ReadTogether::ReadTogether(sqlite3* db)
    : m_db(db), m_own(sqlite3_get_autocommit(db) && sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK)
{}

ReadTogether::~ReadTogether()
{
    if (m_own)
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
}

int Database::compareText(const QString& a, const QString& b)
{
    // Empty sorts first; then the letters, accents and case ignored; then
    // case ignored; then the exact text, so that the order is total.
    if (const int k = sign(sortKey(a).compare(sortKey(b))))
        return k;
    if (const int c = sign(a.compare(b, Qt::CaseInsensitive)))
        return c;
    return sign(a.compare(b, Qt::CaseSensitive));
}

void Database::configure(Journal journal)
{
    sqlite3_busy_handler(m_db, waitWhileBusy, nullptr);
    sqlite3_create_collation_v2(m_db, "TOLVANE", SQLITE_UTF8, nullptr, collateText, nullptr);
    // A committed save survives a killed process and a power cut: the write-ahead
    // log (or the journal) is synced at every commit.
    const QString mode = journal == Journal::WriteAheadLog ? QStringLiteral("wal") : QStringLiteral("delete");
    Statement st(m_db, u"PRAGMA journal_mode=" + mode);
    // The log is asked for; where the file system cannot give it, SQLite
    // keeps a journal, which is as safe. A file that must stand alone has to
    // get its journal.
    const QString got = st.step() ? st.column(0).toString() : QString();
    if (journal == Journal::Rollback && got.compare(mode, Qt::CaseInsensitive) != 0)
        throw StoreError(QStringLiteral("The collection file \"%1\" cannot be set to its journal mode \"%2\".")
                             .arg(QDir::toNativeSeparators(m_path), mode));
    exec(QStringLiteral("PRAGMA synchronous=FULL"));
}

void Database::checkPlainFile(const QString& path, bool writable)
{
    const QFileInfo info(path);
    if (const QString blocked = blockedFolder(path); !blocked.isEmpty())
        throw StoreError(QStringLiteral("The folder \"%1\" cannot be opened (permission denied), so the collection "
                                        "file \"%2\" cannot be read.")
                             .arg(QDir::toNativeSeparators(blocked), QDir::toNativeSeparators(path)));
    if (!info.exists())
        throw StoreError(fileProblem(path, QStringLiteral("is missing.")));
    // A pipe or a device would hang or feed the program whatever it gives;
    // only a plain file is a collection.
    if (!info.isFile())
        throw StoreError(
            fileProblem(path, QStringLiteral("is not a plain file (it is a folder, a device or a pipe).")));
    if (!info.isReadable())
        throw StoreError(fileProblem(path, QStringLiteral("cannot be read.")));
    if (writable && !mayWrite(path))
        throw StoreError(fileProblem(path, QStringLiteral("is read-only; the collection must be writable.")));
}

void Database::checkContents(const QString& requiredTable, const QStringList& requiredColumns)
{
    try {
        // Reading the schema is the first thing that notices a file that is
        // not a database or is damaged.
        exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (const StoreError& e) {
        // A file that cannot be read for want of room (its log cannot be
        // made) is not damaged.
        if (failedForRoom(m_db))
            throw StoreError(fileProblem(m_path, QStringLiteral("cannot be opened: the disk is full.")));
        throw StoreError(
            fileProblem(m_path, QStringLiteral("is damaged or is not a collection file (%1).").arg(e.message())));
    }
    if (requiredTable.isEmpty())
        return;
    const QStringList cols = columns(requiredTable);
    if (cols.isEmpty())
        throw StoreError(fileProblem(m_path, QStringLiteral("has no table \"%1\".").arg(requiredTable)));
    for (const QString& c : requiredColumns) {
        if (!cols.contains(c, Qt::CaseInsensitive))
            throw StoreError(
                fileProblem(m_path, QStringLiteral("has no field \"%1\" in table \"%2\".").arg(c, requiredTable)));
    }
}

std::shared_ptr<Database> Database::open(const QString& path, const QString& requiredTable,
                                         const QStringList& requiredColumns)
{
    checkPlainFile(path, true);
    QString why;
    std::shared_ptr<Database> db = connect(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, why);
    if (!db)
        throw StoreError(fileProblem(path, QStringLiteral("cannot be opened: %1").arg(why)));
    // What the file holds is checked before any setting of it changes, so
    // that a file we refuse is left byte for byte as it was.
    db->checkContents(requiredTable, requiredColumns);
    try {
        db->configure();
    } catch (const StoreError& e) {
        if (failedForRoom(db->handle()))
            throw StoreError(fileProblem(path, QStringLiteral("cannot be opened: the disk is full.")));
        throw StoreError(
            fileProblem(path, QStringLiteral("is damaged or is not a collection file (%1).").arg(e.message())));
    }
    return db;
}

std::shared_ptr<Database> Database::openToRead(const QString& path, const QString& requiredTable,
                                               const QStringList& requiredColumns)
{
    checkPlainFile(path, false);
    // A file that keeps a write-ahead log cannot be read without the log and
    // its index beside it. A read-only connection makes both when they are
    // not there, and cannot remove them when it ends (that takes the file
    // for writing), nor make them in a read-only folder, where it fails.
    // With neither there, the file holds every save by itself and no
    // connection has it open: it is read as it is, without locks (SQLite's
    // immutable mode), which makes nothing beside it. Since a program could
    // open and write it meanwhile, how the file looked is kept, and
    // checkUnchanged() refuses what was read once the file was written.
    // (A program writes into the file itself only when it folds its log in;
    // saves before that go to the log and leave the file's pages alone. The
    // file's times tell such a write unless it comes within the same tick
    // of the file system's clock, a few milliseconds, as the last write
    // before the reading began.)
    // With a log there, the file is in use or was left by a program that
    // ended abruptly: a read-only connection joins the log that is there.
    // SQLite keeps the log beside the file a link leads to.
    const QString real = QFileInfo(path).canonicalFilePath();
    QString name = path;
    int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX;
    std::optional<Stamp> stamp;
    if (keepsLog(real) && !QFileInfo::exists(real + QStringLiteral("-wal")) &&
        !QFileInfo::exists(real + QStringLiteral("-shm"))) {
        stamp = stampOf(real);
        name = QStringLiteral("file:") + QString::fromLatin1(QUrl::toPercentEncoding(real, "/")) +
               QStringLiteral("?immutable=1");
        flags |= SQLITE_OPEN_URI;
    }
    QString why;
    std::shared_ptr<Database> db = connect(name, flags, why);
    if (!db)
        throw StoreError(fileProblem(path, QStringLiteral("cannot be opened: %1").arg(why)));
    db->m_path = path;
    db->m_unlocked = stamp;
    db->checkContents(requiredTable, requiredColumns);
    sqlite3_busy_handler(db->m_db, waitWhileBusy, nullptr);
    sqlite3_create_collation_v2(db->m_db, "TOLVANE", SQLITE_UTF8, nullptr, collateText, nullptr);
    return db;
}

std::optional<Database::Stamp> Database::stampOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    const auto ns = [](const timespec& t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; };
    return Stamp{quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size), ns(st.st_mtim), ns(st.st_ctim)};
}

void Database::checkUnchanged() const
{
    if (m_unlocked && stampOf(m_path) != m_unlocked)
        throw StoreError(fileProblem(m_path, QStringLiteral("was written by another program while it was read; "
                                                            "what was read is not used. Try again.")));
}

std::shared_ptr<Database> Database::connect(const QString& path, int flags, QString& why)
{
    sqlite3* raw = nullptr;
    const QByteArray p = path.toUtf8();
    const int rc = sqlite3_open_v2(p.constData(), &raw, flags, nullptr);
    std::shared_ptr<Database> db(new Database(raw, path)); // closes the handle in every case
    if (rc == SQLITE_OK)
        return db;
    why = failureReason(raw);
    return {};
}

bool Database::settle(const QString& path, QString* why)
{
    if (!QFileInfo(path).isFile())
        return false;
    QString failed;
    int rc = SQLITE_ERROR;
    if (const std::shared_ptr<Database> db = connect(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, failed)) {
        sqlite3_busy_handler(db->handle(), waitWhileBusy, nullptr);
        // The checkpoint copies every page of the log into the file and
        // empties the log; the last connection to close (this one, as it
        // goes) then removes both companions.
        rc = sqlite3_exec(db->handle(), "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
        // A refusal of the disk is no other connection's doing.
        if (rc != SQLITE_OK && rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
            failed = failureReason(db->handle());
    }
    if (why)
        *why = failed;
    return rc == SQLITE_OK && !QFileInfo::exists(path + QStringLiteral("-wal"));
}

QString Database::checkWhole(const QString& path, const QString& table, qint64 rows)
{
    if (!QFileInfo(path).isFile())
        return QStringLiteral("the file is not there.");
    for (const char* companion : {"-wal", "-journal"})
        if (QFileInfo::exists(path + QLatin1String(companion)))
            return QStringLiteral("\"%1\" lies beside it: the file does not hold everything by itself.")
                .arg(QFileInfo(path).fileName() + QLatin1String(companion));
    QString why;
    const std::shared_ptr<Database> db = connect(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, why);
    if (!db)
        return QStringLiteral("it cannot be opened: %1").arg(why);
    sqlite3* raw = db->handle();
    try {
        Statement integrity(raw, QStringLiteral("PRAGMA integrity_check"));
        const QString verdict = integrity.step() ? integrity.column(0).toString() : QString();
        if (verdict != u"ok")
            return QStringLiteral("it is damaged (%1).").arg(verdict);
        Statement mode(raw, QStringLiteral("PRAGMA journal_mode"));
        if (mode.step() && mode.column(0).toString().compare(u"wal", Qt::CaseInsensitive) == 0)
            return QStringLiteral("it needs a log beside it.");
        Statement count(raw, u"SELECT count(*) FROM " + quotedName(table));
        const qint64 held = count.step() ? count.columnInt64(0) : -1;
        if (held != rows)
            return QStringLiteral("it holds %1 rows of the %2 that were read.").arg(held).arg(rows);
    } catch (const StoreError& e) {
        return e.message();
    }
    return {};
}

std::shared_ptr<Database> Database::create(const QString& path, Journal journal)
{
    QString why;
    std::shared_ptr<Database> db = connect(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, why);
    if (!db)
        throw StoreError(fileProblem(path, QStringLiteral("cannot be created: %1").arg(why)));
    db->configure(journal);
    return db;
}

void Database::exec(const QString& sql)
{
    Statement st(m_db, sql);
    st.exec();
}

bool Database::readOnly() const { return sqlite3_db_readonly(m_db, "main") == 1; }

qint64 Database::dataVersion() const
{
    Statement st(m_db, QStringLiteral("PRAGMA data_version"));
    return st.step() ? st.columnInt64(0) : -1;
}

QStringList Database::columns(const QString& table) const
{
    QStringList out;
    Statement st(m_db, QStringLiteral("SELECT name FROM pragma_table_info(?1)"));
    st.bind(1, table);
    while (st.step())
        out << st.column(0).toString();
    return out;
}

QString Database::errorText() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }

} // namespace store
